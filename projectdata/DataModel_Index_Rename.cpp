// Tree menus, renaming of lines and stations, and the line's curve direction conversion.
#include "projectdata/DataModel_Index.h"

#include "projectdata/DiskSpace.h"
#include "projectdata/ProjectJournal.h"
#include "projectdata/StationFileRenamer.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"
#include "store/LibHORM.h"

#include <QCursor>
#include <QDir>
#include <QMenu>
#include <QSqlDatabase>

#include <cmath>

namespace {

// Menus live as long as the tree; their actions belong to the tree.
void addMenuAction(QMenu *menu, const QString &text, DataModel_Index *tree, void (DataModel_Index::*slot)())
{
    // The action is parented to the tree, so the tree owns and deletes it; the menu only lists it.
    QAction *action = new QAction(text, tree);
    QObject::connect(action, &QAction::triggered, tree, slot);
    menu->addAction(action);
}

} // namespace

void DataModel_Index::initContextMenu()
{
    // With the custom policy, a right click emits customContextMenuRequested instead of showing a
    // default menu, and that signal goes to onRightClicked.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, SIGNAL(customContextMenuRequested(QPoint)), this, SLOT(onRightClicked(QPoint)));
    // Each menu is built once. "Rename" sits in both menus; openRenameEditor tells a station from
    // a line by selectedStationRow.
    stationMenu = std::make_unique<QMenu>();
    addMenuAction(stationMenu.get(), tr("导出浮点数"), this, &DataModel_Index::getStationRawDataToFloatData);
    addMenuAction(stationMenu.get(), tr("重新计算阻抗图"), this, &DataModel_Index::reCalcStationImpedanceData);
    addMenuAction(stationMenu.get(), tr("点号重命名"), this, &DataModel_Index::openRenameEditor);
    lineMenu = std::make_unique<QMenu>();
    addMenuAction(lineMenu.get(), tr("阻抗图Y方向转X方向"), this, &DataModel_Index::convertDirectionYToX);
    addMenuAction(lineMenu.get(), tr("线号重命名"), this, &DataModel_Index::openRenameEditor);
    // -1 marks that no line or station row is remembered.
    selectedLineRow = -1;
    selectedStationRow = -1;
}

// Picks the menu by the depth of the clicked index. A recording under a station gets no menu. A
// station at row 3 under line row 1 gets the station menu, with selectedLineRow 1 and
// selectedStationRow 3. A line gets the line menu; so does empty space, with selectedLineRow -1.
QMenu *DataModel_Index::rememberItemAt(const QPoint &pos)
{
    // Everything remembered is cleared first, so a click on a recording or on empty space keeps
    // nothing from an earlier click.
    selectedLineRow = -1;
    selectedStationRow = -1;
    clickedItem = nullptr;
    const QModelIndex index = indexAt(pos);
    if (index.parent().isValid() && index.parent().parent().isValid())
        return nullptr;
    clickedItem = itemAt(pos);
    if (index.parent().isValid()) {
        selectedLineRow = index.parent().row();
        selectedStationRow = index.row();
        return stationMenu.get();
    }
    selectedLineRow = index.isValid() ? index.row() : -1;
    return lineMenu.get();
}

void DataModel_Index::onRightClicked(const QPoint &pos)
{
    // QMenu::exec is synchronous, so the chosen action's slot works with the rows just remembered.
    if (QMenu *menu = rememberItemAt(pos))
        menu->exec(QCursor::pos());
}

void DataModel_Index::openRenameEditor()
{
    // Null after a click on empty space, or after an earlier rename or refusal cleared it.
    if (!clickedItem)
        return;
    // Refused before a number is asked for.
    const QString refusal = changeRefusal();
    // The item is forgotten on refusal, so the same action cannot be repeated against a stale
    // selection.
    if (!refusal.isEmpty()) {
        clickedItem = nullptr;
        refuseRename(nullptr, QString(), tr("提醒"), refusal);
        return;
    }
    const bool station = selectedStationRow >= 0;
    const QString kind = station ? tr("点") : tr("线");
    const QString title = tr("修改%1号").arg(kind);
    const QString label = tr("切勿打开当前工程的文件(夹)\n请输入新的%1号:").arg(kind);
    bool ok = false;
    double n = 0;
    // Stations take free text and are range-checked later. Lines use getInt, which bounds the
    // entry to minimumNumber..maximumNumber and starts from the item's text; a text that is not an
    // integer starts it at 0.
    if (station) {
        // A station number may have a fraction (512.5): the box starts from the station's own text.
        const QString entered = OperatorPrompt::getText(this, title, label, clickedItem->text(0), &ok);
        if (!ok)
            return;
        // The text is trimmed and parsed as a number, so " 512.5 " gives 512.5, while "abc" sets
        // ok to false and is refused.
        n = entered.trimmed().toDouble(&ok);
        if (!ok) {
            clickedItem = nullptr;
            refuseRename(nullptr, QString(), tr("提醒"), tr("点号“%1”不是数字！").arg(entered));
            return;
        }
    } else {
        n = OperatorPrompt::getInt(this, title, label, clickedItem->text(0).toInt(), minimumNumber, maximumNumber, &ok);
        if (!ok)
            return;
    }
    // The result is not needed: every failure is already told to the operator inside the rename.
    renameLineOrStation(n);
    clickedItem = nullptr;
}

// The remembered line and its tree item; null when the row names no line of the project.
Data_Line *DataModel_Index::selectedLine(QTreeWidgetItem **item)
{
    // Top-level tree rows follow the indices of the project's line collection. The out parameter
    // is written only after the range check, so callers start it at nullptr.
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    if (!lines || selectedLineRow < 0 || selectedLineRow >= lines->count())
        return nullptr;
    *item = topLevelItem(selectedLineRow);
    HORM_CollectionItem<Data_Line> line = lines->at(selectedLineRow);
    return *item && !line.isNull() ? line.object : nullptr;
}

bool DataModel_Index::renameLineOrStation(double newNumber)
{
    QTreeWidgetItem *item = nullptr;
    Data_Line *line = selectedLine(&item);
    if (!line)
        return false;
    const QString refusal = changeRefusal();
    if (!refusal.isEmpty())
        return refuseRename(nullptr, QString(), tr("提醒"), refusal);
    if (!qIsFinite(newNumber) || newNumber < minimumNumber || newNumber > maximumNumber)
        return refuseRename(nullptr, QString(), tr("提醒"),
                            tr("编号须在%1到%2之间！").arg(minimumNumber).arg(maximumNumber));
    if (selectedStationRow >= 0)
        return renameStation(line, newNumber);
    if (newNumber != std::trunc(newNumber))
        return refuseRename(nullptr, QString(), tr("提醒"), tr("线号须是整数！"));
    return renameLine(projectRow(), line, item, int(newNumber));
}

// Shows the item's old text again (when given) and tells the operator; always false.
bool DataModel_Index::refuseRename(QTreeWidgetItem *item, const QString &oldText, const QString &title,
                                   const QString &text)
{
    // With a null item, this only shows the message.
    if (item)
        item->setText(0, oldText);
    OperatorPrompt::critical(nullptr, title, text);
    return false;
}

// Moves the files, then saves the row; a failed save puts the files back. The caller has set the
// row's new number and restores it on false. The journal puts the files back after a crash. Only a
// move that fails may be a folder the operator holds open; a plan refused before anything moved
// (a folder that is there already) says its own reason alone.
bool DataModel_Index::commitRename(HORM_BaseObject *row, StationFileRenamer &renamer, const QString &failure)
{
    // The order is space check, journal, file moves, journal sync, then the database. Each failure
    // undoes what came before it: a failed move undoes the journal, and a failed save rolls back,
    // moves the files back and undoes the journal.
    QString why = DiskSpace::shortage(projectDir, renamer.bytesToWrite());
    if (!why.isEmpty()) {
        OperatorPrompt::information(nullptr, tr("通知"), failure + '\n' + why);
        return false;
    }
    ProjectJournal journal(projectDir);
    if (!beginRenameJournal(journal, row, renamer, &why)) {
        OperatorPrompt::information(nullptr, tr("通知"), failure + '\n' + DiskSpace::withReason(why, projectDir));
        return false;
    }
    if (!renamer.apply()) {
        journal.undo(nullptr);
        OperatorPrompt::information(nullptr, tr("通知"),
                                    failure + '\n' + tr("修改点线号时切勿打开当前数据文件夹") + '\n' + renamer.error());
        return false;
    }
    // The journal is synced before the database is touched; if the sync fails, the &&
    // short-circuits, and why keeps the sync's own reason instead of the engine error.
    const bool synced = journal.sync(&why);
    if (synced && store->transaction() && row->updateRow() && store->commit()) {
        // The journal is finished only after the commit, so any earlier stop leaves it able to put
        // the files back.
        journal.finish();
        return true;
    }
    if (synced)
        why = store->engineError();
    store->rollback();
    renamer.undo();
    journal.undo(nullptr);
    OperatorPrompt::information(nullptr, tr("通知"), tr("工程数据库无法保存，点线号未修改！") + '\n' + why);
    return false;
}

bool DataModel_Index::renameStation(Data_Line *line, double newNumber)
{
    // Numbers are compared as doubles, so "512.50" and "512.5" collide. The station's own number
    // also matches, so renaming a station to itself is refused as a duplicate.
    const int lineName = line->getLineName();
    HORM_Collection<Data_Station> *stations = line->getREF_Data_Station();
    QTreeWidgetItem *lineItem = topLevelItem(selectedLineRow);
    QTreeWidgetItem *item = lineItem->child(selectedStationRow);
    if (!stations || !item || selectedStationRow >= stations->count() || stations->at(selectedStationRow).isNull())
        return false;
    Data_Station *station = stations->at(selectedStationRow).object;
    const double old = station->getStationNum();
    const QString oldText = StationNumberText::text(old);
    for (int i = 0; i < stations->count(); ++i) {
        if (!stations->at(i).isNull() && stations->at(i).object->getStationNum() == newNumber)
            return refuseRename(item, oldText, tr("提醒"), tr("该点号已存在！"));
    }
    QString refusal;
    // The guard lives to the end of the function, so the rename stays registered as running
    // through the commit. A non-empty refusal from begin stops the rename before anything is
    // planned.
    const StationOperations::Guard running(operations, operations.begin(StationOperations::Rename, lineName, old, &refusal));
    if (refusal.isEmpty())
        refusal = stationRenameRefusal(lineName, old, newNumber);
    if (!refusal.isEmpty())
        return refuseRename(item, oldText, tr("提醒"), refusal);
    const QString oldFolder = stationFolder(lineName, old);
    const QString newFolder = stationFolder(lineName, newNumber);
    StationFileRenamer renamer;
    // A refused plan is reported by commitRename.
    if (renamer.planStationFiles(oldFolder, newFolder, lineName, newNumber))
        renamer.planFolder(oldFolder, newFolder);
    // The new number is set on the entity before commitRename, because updateRow saves the
    // entity's current fields; on failure it is set back.
    station->setStationNum(newNumber);
    if (!commitRename(station, renamer, tr("点文件夹修改失败！"))) {
        station->setStationNum(old);
        item->setText(0, oldText);
        return false;
    }
    // In-memory recordings are pointed at the new folder only once the commit has succeeded.
    HORM_Collection<Data_SampleData> *recordings = station->getREF_Data_SampleData();
    for (int i = 0; recordings && i < recordings->count(); ++i) {
        if (!recordings->at(i).isNull())
            recordings->at(i).object->setSampleFolder(newFolder);
    }
    item->setText(0, StationNumberText::text(newNumber));
    emit signalClearDataViews();
    OperatorPrompt::information(nullptr, tr("通知"), tr("点号修改成功！"));
    return true;
}

bool DataModel_Index::renameLine(Data_Project *project, Data_Line *line, QTreeWidgetItem *item, int newNumber)
{
    const int old = line->getLineName();
    const QString oldText = QString::number(old);
    HORM_Collection<Data_Line> *lines = project->getREF_Data_Line();
    // The line being renamed is in this list too, so giving it its own number is refused.
    for (int i = 0; i < lines->count(); ++i) {
        if (!lines->at(i).isNull() && lines->at(i).object->getLineName() == newNumber)
            return refuseRename(item, oldText, tr("提醒"), tr("该线号已经存在！"));
    }
    QString refusal;
    const StationOperations::Guard running(operations, operations.beginLine(StationOperations::Rename, old, &refusal));
    if (refusal.isEmpty())
        refusal = lineRenameRefusal(line);
    if (!refusal.isEmpty())
        return refuseRename(item, oldText, tr("提醒"), refusal);
    const QString oldFolder = dataDir + QStringLiteral("/Line ") + oldText;
    const QString newFolder = dataDir + QStringLiteral("/Line ") + QString::number(newNumber);
    StationFileRenamer renamer;
    bool planned = true;
    // Only subfolders whose names parse as station numbers get their files planned. After the
    // first refused plan, the rest are skipped and the folder move is not planned, so commitRename
    // reports that refusal.
    for (const QString &name : QDir(oldFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        double station = 0;
        if (planned && StationFileRenamer::stationNumberOfFolder(name, &station))
            planned = renamer.planStationFiles(oldFolder + '/' + name, newFolder + '/' + name, newNumber, station);
    }
    if (planned)
        renamer.planFolder(oldFolder, newFolder);
    line->setLineName(newNumber);
    if (!commitRename(line, renamer, tr("线文件夹修改失败！"))) {
        line->setLineName(old);
        item->setText(0, oldText);
        return false;
    }
    HORM_Collection<Data_Station> *stations = line->getREF_Data_Station();
    for (int i = 0; stations && i < stations->count(); ++i) {
        // A null station gives null recordings, and the inner loop skips it.
        Data_Station *station = stations->at(i).object;
        HORM_Collection<Data_SampleData> *recordings = station ? station->getREF_Data_SampleData() : nullptr;
        for (int k = 0; recordings && k < recordings->count(); ++k) {
            if (!recordings->at(k).isNull())
                recordings->at(k).object->setSampleFolder(stationFolder(newNumber, station->getStationNum()));
        }
    }
    item->setText(0, QString::number(newNumber));
    emit signalClearDataViews();
    OperatorPrompt::information(nullptr, tr("通知"), tr("线号修改成功！"));
    return true;
}

void DataModel_Index::convertDirectionYToX()
{
    // -1 after a right click on empty space, where nothing is converted.
    if (selectedLineRow != -1)
        convertLineDirectionYToX(selectedLineRow);
}

bool DataModel_Index::convertLineDirectionYToX(int lineRow)
{
    int lineName = 0;
    // A null collection means the row names no line; lineName is filled for the messages.
    HORM_Collection<Data_Station> *stations = stationsOfLine(lineRow, &lineName);
    if (!stations)
        return false;
    QString refusal = changeRefusal();
    if (!refusal.isEmpty()) {
        OperatorPrompt::information(nullptr, tr("提示"), refusal);
        return false;
    }
    const StationOperations::Guard running(operations, operations.beginLine(StationOperations::Conversion, lineName, &refusal));
    if (!refusal.isEmpty()) {
        OperatorPrompt::information(nullptr, tr("提示"), refusal);
        return false;
    }
    int converted = 0;
    QStringList withoutCurves; // "点<station>第<k>条记录（<rate>Hz）"
    // All recordings are written in one transaction. A failed start or write sets writeFailed,
    // which ends both loops.
    bool writeFailed = !store->transaction();
    for (int i = 0; !writeFailed && i < stations->count(); ++i) {
        Data_Station *station = stations->at(i).object;
        HORM_Collection<Data_SampleData> *recordings = station ? station->getREF_Data_SampleData() : nullptr;
        for (int k = 0; !writeFailed && recordings && k < recordings->count(); ++k) {
            Data_SampleData *recording = recordings->at(k).object;
            // A false result from a recording that set writeFailed is a write failure, not a
            // missing curve, so it is not listed; a null recording is listed with rate 0.
            if (recording && recording->convertDirectionYToX(&writeFailed))
                ++converted;
            else if (!writeFailed)
                withoutCurves << tr("点%1第%2条记录（%3Hz）")
                                     .arg(StationNumberText::text(station->getStationNum()))
                                     .arg(k + 1)
                                     .arg(recording ? recording->getSampleRate() : 0);
        }
    }
    // Any write failure, or a failed commit, discards the whole conversion.
    if (writeFailed || !store->commit())
        return refuseConversion(lineName);
    reportConversion(lineName, converted, withoutCurves);
    // True only when every recording was converted.
    return withoutCurves.isEmpty();
}

// Recordings without stored curves are named; those converted are committed, so the report never
// says that all failed while some were converted.
void DataModel_Index::reportConversion(int lineName, int converted, const QStringList &withoutCurves)
{
    // For example, 5 converted and none missing gives success, and 0 converted with 3 missing
    // gives failure. A line with no recordings gives success. 5 converted and 2 missing gives the
    // warning listing the two.
    if (withoutCurves.isEmpty() || converted == 0) {
        OperatorPrompt::information(nullptr, tr("提示"), tr("%1线下所有Y转成X方向全部转换%2！")
                                                               .arg(lineName)
                                                               .arg(withoutCurves.isEmpty() ? tr("成功") : tr("失败")));
        return;
    }
    OperatorPrompt::warning(nullptr, tr("提示"),
                            tr("%1线下Y转成X方向部分完成：%2条记录已转换并保存；以下%3条记录没有阻抗数据，未转换：\n%4")
                                .arg(lineName)
                                .arg(converted)
                                .arg(withoutCurves.size())
                                .arg(withoutCurves.join(QLatin1Char('\n'))));
}

// Nothing of a conversion whose writes failed stays: the database rolls back and the tree's
// entities, some already relabelled, are read again.
bool DataModel_Index::refuseConversion(int lineName)
{
    // The engine's error is taken before the rollback, so the message names the write that failed.
    const QString why = store->engineError();
    store->rollback();
    // Reloading also clears the remembered rows and the clicked item, since they named items of
    // the old tree.
    reloadTree();
    OperatorPrompt::warning(nullptr, tr("提示"), tr("%1线下所有Y转成X方向转换失败，工程数据库无法写入，没有修改任何数据：\n%2")
                                                    .arg(lineName)
                                                    .arg(why));
    return false;
}
