// Saving the temporary recordings of a run into the project, all or nothing.
#include "projectdata/DataModel_Index.h"

#include "common/FileStatus.h"
#include "projectdata/CheckedFileCopy.h"
#include "projectdata/DiskSpace.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/RunSaveJournal.h"
#include "projectdata/StationConfigFile.h"
#include "projectdata/RunSplitter.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"
#include "store/LibHORM.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

bool refuse(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
    return false;
}

QString configFileOf(const QString &folder)
{
    return folder + QStringLiteral("/config.ini");
}

// The numbers of the station's stored recordings other than the one being added.
QStringList storedNumbers(HORM_Collection<Data_SampleData> *recordings, const Data_SampleData *adding)
{
    QStringList numbers;
    for (int i = 0; i < recordings->count(); ++i) {
        const Data_SampleData *recording = recordings->at(i).object;
        if (recording && recording != adding)
            numbers << QString::number(recording->getSampleDataNum());
    }
    return numbers;
}

// A station file the medium failed to read or write.
QString fileMediumText(const QString &path, const QString &error)
{
    return DataModel_Index::tr("%1读写出错（%2）：可能是工程所在的介质或网络共享没有正常应答，请等它恢复正常后再点“保存”。")
        .arg(QDir::toNativeSeparators(path), error);
}

// Why the row numbered `number` cannot be added to the station's "config.ini": another row
// carries that number already, or the file could not be read. Empty when it can be added without
// touching the rows there.
QString configRowRefusal(const QString &path, const QStringList &stored, int number)
{
    QList<QStringList> rows;
    QString error;
    if (!StationConfigFile::recordingRows(path, rows, &error))
        return fileMediumText(path, error);
    QStringList inFile;
    for (const QStringList &cells : qAsConst(rows))
        inFile << cells.first();
    if (!inFile.contains(QString::number(number)))
        return QString();
    QStringList unlisted, lost;
    for (const QString &n : qAsConst(inFile)) {
        if (!stored.contains(n))
            unlisted << n;
    }
    for (const QString &n : stored) {
        if (!inFile.contains(n))
            lost << n;
    }
    const QString none = DataModel_Index::tr("无");
    return DataModel_Index::tr("%1中的记录与工程数据库不一致，新记录的编号%2已被文件中的一行占用。\n"
                               "数据库中没有的行：%3\n文件中缺少的行：%4\n"
                               "请把数据库中没有的行从该文件中移走（例如从别处复制来的测点文件夹），然后再保存。")
        .arg(path)
        .arg(number)
        .arg(unlisted.isEmpty() ? none : unlisted.join(QStringLiteral("、")),
             lost.isEmpty() ? none : lost.join(QStringLiteral("、")));
}

// What a save writes besides the copies, per piece: the database rows and the pages its own
// journal keeps, the station's row and the project journal's lines.
const qint64 bytesPerPiece = 64 * 1024;

// The bytes the save writes. False, failed naming the file and error the system's error, when the
// length of one could not be read: it is never taken for 0.
bool bytesToSave(const QList<RunPiece> &pieces, qint64 *bytes, QString *failed, QString *error)
{
    *bytes = 0;
    for (const RunPiece &piece : pieces) {
        *bytes += bytesPerPiece;
        for (const QFile *file : piece.info.channelFiles) {
            const FileStatus status = file ? FileStatus::of(file->fileName()) : FileStatus();
            if (status.failed()) {
                *failed = file->fileName();
                *error = qt_error_string(status.error());
                return false;
            }
            *bytes += status.size();
        }
    }
    return true;
}

QString describe(const SampleInfo &recording)
{
    QStringList names;
    for (const QFile *file : recording.channelFiles)
        names << QFileInfo(file->fileName()).fileName();
    return QStringLiteral("%1Hz: %2").arg(recording.ctrlParam.SampleRate).arg(names.join(QStringLiteral(", ")));
}

} // namespace

bool DataModel_Index::saveStationTempSampleData(StationSampleInfo &record, StationNumAutoConfig step, int dropTasks,
                                                QString *reason)
{
    if (!checkSaveable(record, reason) || !checkProjectFileAtPlace(reason))
        return false;
    const QString unsettled = settleLeftChange();
    if (!unsettled.isEmpty())
        return refuse(reason, unsettled);
    if (tempSampleList.isEmpty()) {
        clearTempSampleData();
        return refuse(reason, tr("没有需要保存的采样数据"));
    }
    record.sampleInfoList = record.sampleInfoList.mid(qBound(0, dropTasks, record.sampleInfoList.size()));
    const QList<SampleInfo> recordings = tempSampleList.recordings();
    QList<RunPiece> pieces;
    QList<SampleInfo> saved, unsaved;
    for (int i = 0; i < recordings.size(); ++i) {
        SampleInfo recording = recordings.at(i);
        if (i < record.sampleInfoList.size())
            recording.SampleStartTime = record.sampleInfoList.at(i).SampleStartTime;
        const QList<RunPiece> split = RunSplitter::split(recording, record, step.StationNumAutoStepSize);
        (split.isEmpty() ? unsaved : saved).append(recordings.at(i));
        pieces += split;
    }
    if (!checkPieceStations(record, pieces, reason) || !keepReadablePieces(pieces, reason))
        return false;
    if (!saveTempSamplesToLine(record, pieces, reason))
        return false;
    removeTempFiles(saved);
    askAboutUnsavedSamples(unsaved);
    dropTempSamples();
    return true;
}

// A run is saved only into an open project, with no curve still being computed, and only when
// every temporary recording belongs to the record's line and station.
bool DataModel_Index::checkSaveable(const StationSampleInfo &record, QString *reason)
{
    if (!store || !projectCollection)
        return refuse(reason, tr("没有打开的工程"));
    if (!readOnlyReason.isEmpty())
        return refuse(reason, readOnlyReason);
    if (tempSampleList.pendingCount() > 0)
        return refuse(reason, tr("阻抗图仍在计算，请计算完成后再保存"));
    for (int i = 0; i < tempSampleList.size(); ++i) {
        const SampleInfo &entry = tempSampleList.at(i);
        if (entry.LineNum != record.LineNum || entry.StationNum != record.StationNum)
            return refuse(reason, tr("临时数据属于测线%1测点%2，与当前测点不符")
                                      .arg(entry.LineNum)
                                      .arg(StationNumberText::text(entry.StationNum)));
    }
    return true;
}

bool DataModel_Index::saveTempSamplesToLine(StationSampleInfo &record, const QList<RunPiece> &pieces,
                                            QString *reason)
{
    qint64 bytes = 0;
    QString failed, error;
    if (!bytesToSave(pieces, &bytes, &failed, &error))
        return refuse(reason, tr("保存失败，临时数据已保留：%1").arg(tempFileMediumText(failed, error)));
    const QString shortage = DiskSpace::shortage(projectDir, bytes);
    if (!shortage.isEmpty())
        return refuse(reason, shortage);
    RunSaveJournal journal(projectDir);
    QString failure;
    if (!prepareRun(record, pieces, journal, &failure)) {
        journal.undo();
        return refuseSave(reason, failure);
    }
    if (!store->transaction()) {
        journal.undo();
        return refuseSave(reason, tr("工程数据库无法开始保存"));
    }
    QTreeWidgetItem *lineItem = nullptr;
    Data_Line *line = findOrAddLine(projectWithId(record.ProjectId), record.LineNum, &lineItem);
    bool ok = line != nullptr;
    for (int i = 0; ok && i < pieces.size(); ++i)
        ok = saveSampleToStation(lineItem, line->getREF_Data_Station(), pieces.at(i), record, journal, &failure);
    ok = ok && journal.sync(&failure);
    if (ok) {
        projectIdentity.renew(*store->database());
        ok = store->commit();
    }
    if (ok) {
        projectIdentity.confirm();
        journal.finish();
        emit signalModelChange();
        return true;
    }
    if (failure.isEmpty())
        failure = tr("工程数据库写入失败：%1").arg(store->engineError());
    store->rollback();
    // A commit a database tool kept waiting says which program to close.
    const bool held = store->inUseByAnother();
    journal.undo();
    reloadTree();
    return refuseSave(reason, held ? inUseSaveText() : tr("保存失败，临时数据已保留：%1").arg(failure));
}

// A save cut off because the project's medium went away (a USB stick pulled), can no longer be
// written, or failed a read or write, says so, whatever step met it first and in whatever words;
// always false. The advice is one the save choice allows: the run stays to be saved again, after
// the database is opened again.
bool DataModel_Index::refuseSave(QString *reason, const QString &failure)
{
    // The tree read again after a failed change: a project that cannot be read is not there to save into.
    QString readMedium;
    const bool readable = store->takeReadFailure(&readMedium).isEmpty();
    const QString medium = readMedium.isEmpty() ? store->mediumError() : readMedium;
    const bool writable = mediumWritable();
    if (writable && readable && medium.isEmpty())
        return refuse(reason, failure);
    mediumLost = true;
    return refuse(reason, writable && !medium.isEmpty() ? mediumSaveText(medium) : mediumLostText());
}

// The project's folder and database are there and a file can be made beside them, or the disk is
// only full (which the save's own words say).
bool DataModel_Index::mediumWritable() const
{
    return QFileInfo(projectDir).isDir() && QFileInfo::exists(store->database()->databaseName())
           && (ProjectFolder::canWriteIn(projectDir) || !DiskSpace::shortage(projectDir, 0).isEmpty());
}

QString DataModel_Index::mediumLostText() const
{
    return tr("工程所在的介质（%1）无法写入，可能已被拔出、断开或设了写保护：数据没有保存，临时数据已保留。\n"
              "请接好介质（或取消写保护）后再点“保存”。")
        .arg(QDir::toNativeSeparators(projectDir));
}

// Every save first makes sure that the file at the project's place is the one opened and that no
// other program holds it: a backup copied over it or put in its folder's place, another medium,
// or a database tool reading it, is never written into. Another file there is found as after a
// pulled stick: the save re-attaches only to the very file opened.
bool DataModel_Index::checkProjectFileAtPlace(QString *reason)
{
    if (!projectIdentity.isFileAt(store->database()->databaseName()))
        mediumLost = true;
    if (mediumLost)
        return reattachMedium(reason);
    const QString refused = store->lockRefusal();
    if (!refused.isEmpty())
        return refuse(reason, unlockableSaveText(refused));
    if (store->inUseByAnother())
        return refuse(reason, inUseSaveText());
    const QString refusal = placeRefusal();
    return refusal.isEmpty() || refuse(reason, refusal);
}

// Why a save cannot go into the file at the project's place; empty when it is the project opened.
// A file that could not be read there is not known to be another: the medium is told.
QString DataModel_Index::placeRefusal() const
{
    ProjectIdentity::Access access = ProjectIdentity::Access::Read;
    const QString there = projectIdentity.differenceAt(store->database()->databaseName(), &access);
    switch (access) {
    case ProjectIdentity::Access::InUse:
        return inUseSaveText();
    case ProjectIdentity::Access::MediumError:
        return mediumSaveText(there);
    case ProjectIdentity::Access::Read:
        break;
    }
    return there.isEmpty() ? QString() : otherFileText(there);
}

QString DataModel_Index::mediumSaveText(const QString &error) const
{
    return tr("工程文件%1读写出错（%2）：工程所在的介质或网络共享没有正常应答。数据没有保存，临时数据已保留。\n"
              "请等它恢复正常后再点“保存”。")
        .arg(QDir::toNativeSeparators(store->database()->databaseName()), error);
}

QString DataModel_Index::unlockableSaveText(const QString &error) const
{
    return tr("工程所在的位置（%1）现在不能给文件加锁（%2）：数据没有保存，临时数据已保留。\n"
              "请等网络共享恢复正常后再点“保存”；若一直如此，请把工程文件夹复制到本机硬盘上，在那里打开工程，"
              "再用“数据导出”从仪器读回本站。")
        .arg(QDir::toNativeSeparators(projectDir), error);
}

QString DataModel_Index::inUseSaveText() const
{
    return tr("工程文件%1正被另一个程序使用（例如数据库查看、压缩或备份工具）：数据没有保存，临时数据已保留。\n"
              "请关闭那个程序后再点“保存”。")
        .arg(QDir::toNativeSeparators(store->database()->databaseName()));
}

// The save after one the medium cut off, or after the file at the project's place was found to be
// another: once the medium is back and can be written, and the file there is the project opened
// (not a copy of it, nor another project), the lock is taken as an opening takes it, the database
// opened again and the cut-off change undone.
bool DataModel_Index::reattachMedium(QString *reason)
{
    const QString database = store->database()->databaseName();
    // A folder without the database is a medium of its own, said below.
    if (!QFileInfo(projectDir).isDir() || (QFileInfo::exists(database) && !mediumWritable()))
        return refuse(reason, mediumLostText());
    QString refusal = placeRefusal();
    if (!refusal.isEmpty())
        return refuse(reason, refusal);
    const ProjectLock::Result locked = projectLock.acquire(database, &refusal);
    if (locked == ProjectLock::Result::Held)
        return refuse(reason, tr("%1\n数据没有保存，临时数据已保留；那个程序关闭工程后，请再点“保存”。").arg(refusal));
    if (locked != ProjectLock::Result::Locked)
        return refuse(reason, refusal.isEmpty() ? mediumLostText() : refusal);
    if (!store->reopen()) {
        projectLock.release();
        return refuse(reason, tr("工程数据库无法重新打开：%1").arg(store->engineError()));
    }
    // Held by a database tool: nothing is undone or marked in it until the tool lets go.
    if (store->inUseByAnother()) {
        projectLock.release();
        return refuse(reason, inUseSaveText());
    }
    mediumLost = false;
    recoverInterruptedChange();
    reloadTree();
    takeIdentity();
    return true;
}

QString DataModel_Index::otherFileText(const QString &there) const
{
    return tr("工程所在的位置（%1）现在不是本程序打开的那个工程文件：%2\n"
              "为免把数据存进别的文件，数据没有保存，临时数据已保留。请把打开工程时的那个工程文件放回原处"
              "（或接上打开工程时的介质）后再点“保存”。\n"
              "若它已无法放回：本站数据仍保存在仪器中，请关闭程序，重新打开工程后用“数据导出”读回本站。")
        .arg(QDir::toNativeSeparators(projectDir), there);
}

// Everything that can be checked before the store is touched: the project, the folders, the files.
// The journal begins here, with the station folders the save writes into.
bool DataModel_Index::prepareRun(const StationSampleInfo &record, const QList<RunPiece> &pieces,
                                 RunSaveJournal &journal, QString *reason)
{
    if (!projectWithId(record.ProjectId))
        return refuse(reason, tr("工程编号%1不是当前工程").arg(record.ProjectId));
    QStringList stations{stationFolder(record.LineNum, record.StationNum)};
    for (const RunPiece &piece : pieces) {
        if (!stations.contains(stationFolder(record.LineNum, piece.info.StationNum)))
            stations << stationFolder(record.LineNum, piece.info.StationNum);
    }
    if (!journal.begin(*store->database(), stations, reason))
        return false;
    QString statusError;
    for (const QString &folder : QStringList{dataDir, QFileInfo(stations.first()).path()} + stations) {
        if (!journal.makeDir(folder, &statusError))
            return refuse(reason, statusError.isEmpty()
                                      ? DiskSpace::withReason(tr("无法创建文件夹%1").arg(folder), folder)
                                      : fileMediumText(folder, statusError));
    }
    for (const QString &folder : qAsConst(stations)) {
        const QString config = configFileOf(folder);
        if (!journal.noteAppended(config, &statusError))
            return refuse(reason, statusError.isEmpty() ? journalWriteFailure() : fileMediumText(config, statusError));
    }
    for (const RunPiece &piece : pieces) {
        for (QFile *file : piece.info.channelFiles) {
            const QString refusal = tempFileRefusal(file->fileName());
            if (!refusal.isEmpty())
                return refuse(reason, refusal);
        }
    }
    return true;
}

Data_Project *DataModel_Index::projectWithId(const QString &projectId)
{
    for (int i = 0; projectCollection && i < projectCollection->count(); ++i) {
        HORM_CollectionItem<Data_Project> item = projectCollection->at(i);
        if (!item.isNull() && item.object->getProjectId() == projectId)
            return item.object;
    }
    return nullptr;
}

// The line of the number and its tree item, added when the project has none.
Data_Line *DataModel_Index::findOrAddLine(Data_Project *project, int lineNum, QTreeWidgetItem **item)
{
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    for (int i = 0; lines && i < lines->count(); ++i) {
        HORM_CollectionItem<Data_Line> line = lines->at(i);
        if (line.isNull() || line.object->getLineName() != lineNum)
            continue;
        *item = topLevelItem(i);
        return *item ? line.object : nullptr;
    }
    HORM_CollectionItem<Data_Line> line = lines ? lines->addNew() : HORM_CollectionItem<Data_Line>();
    if (line.isNull() || !line.object->hasRow())
        return nullptr;
    line.object->setLineName(lineNum);
    line.object->setUse(1);
    project->setLinesNumbers(project->getLinesNumbers() + 1);
    if (!line.object->updateRow() || !project->updateRow())
        return nullptr;
    *item = new QTreeWidgetItem(QStringList(QString::number(lineNum)));
    addTopLevelItem(*item);
    return line.object;
}

HORM_CollectionItem<Data_Station> DataModel_Index::findOrAddStation(QTreeWidgetItem *lineItem,
                                                                    HORM_Collection<Data_Station> *stations,
                                                                    const RunPiece &piece,
                                                                    const StationSampleInfo &record,
                                                                    QTreeWidgetItem **item)
{
    for (int j = 0; stations && j < stations->count(); ++j) {
        HORM_CollectionItem<Data_Station> station = stations->at(j);
        if (station.isNull() || station.object->getStationNum() != piece.info.StationNum)
            continue;
        *item = lineItem->child(j);
        return *item ? station : HORM_CollectionItem<Data_Station>();
    }
    HORM_CollectionItem<Data_Station> station = stations ? stations->addNew() : HORM_CollectionItem<Data_Station>();
    if (station.isNull() || !station.object->hasRow())
        return {};
    Data_Station *s = station.object;
    s->setStationNum(piece.info.StationNum);
    s->setUse(1);
    s->setGPS_Latitude(record.GPS_Latitude);
    s->setGPS_Longtitude(record.GPS_Longtitude);
    s->setGPS_Elevation(record.GPS_Elevation);
    s->setSampleNumbers(0);
    if (!s->updateRow())
        return {};
    *item = new QTreeWidgetItem(QStringList(StationNumberText::text(piece.info.StationNum)));
    lineItem->addChild(*item);
    return station;
}

// Clears the use flag of the station's recordings of the rate; the count of them names the copies.
static bool retireSameRate(HORM_Collection<Data_SampleData> *recordings, int rate, int *count)
{
    *count = 0;
    for (int i = 0; i < recordings->count(); ++i) {
        HORM_CollectionItem<Data_SampleData> recording = recordings->at(i);
        if (recording.isNull() || recording.object->getSampleRate() != rate)
            continue;
        ++*count;
        if (recording.object->getUse() != 1)
            continue;
        recording.object->setUse(0);
        if (!recording.object->updateRow())
            return false;
    }
    return true;
}

bool DataModel_Index::saveSampleToStation(QTreeWidgetItem *lineItem, HORM_Collection<Data_Station> *stations,
                                          const RunPiece &piece, const StationSampleInfo &record,
                                          RunSaveJournal &journal, QString *failure)
{
    QTreeWidgetItem *stationItem = nullptr;
    HORM_CollectionItem<Data_Station> station = findOrAddStation(lineItem, stations, piece, record, &stationItem);
    HORM_Collection<Data_SampleData> *recordings = station.isNull() ? nullptr : station.object->getREF_Data_SampleData();
    int earlier = 0;
    if (!recordings || !retireSameRate(recordings, piece.info.ctrlParam.SampleRate, &earlier))
        return false;
    HORM_CollectionItem<Data_SampleData> row = recordings->addNew();
    if (row.isNull() || !row.object->hasRow())
        return false;
    Data_SampleData *recording = row.object;
    recording->setSampleDataNum(recordings->count());
    recording->setSampleRate(piece.info.ctrlParam.SampleRate);
    recording->setSampleStartTime(piece.info.SampleStartTime);
    const QString refusal = configRowRefusal(configFileOf(stationFolder(record.LineNum, piece.info.StationNum)),
                                             storedNumbers(recordings, recording), recording->getSampleDataNum());
    if (!refusal.isEmpty()) {
        *failure = refusal;
        return false;
    }
    station.object->setSampleNumbers(station.object->getSampleNumbers() + 1);
    if (!station.object->updateRow())
        return false;
    recording->setSampleFolder(stationFolder(record.LineNum, piece.info.StationNum));
    recording->setChannelFileRegistry(&channelFiles);
    recording->setUse(1);
    SampleInfo info = piece.info;
    for (ChannelImpedance &curve : info.impedance)
        curve.channel = piece.rename ? 0 : curve.channel;
    QStringList paths;
    CopyFailure copyFailure;
    if (!recording->savedPaths(info, earlier, piece.rename, &paths, &copyFailure)) {
        *failure = copyFailureText(copyFailure);
        return false;
    }
    if (!journal.noteCreated(paths)) {
        *failure = journalWriteFailure();
        return false;
    }
    QList<QFile *> copies;
    const bool copied = recording->copyChannelFiles(info, paths, &copies, &copyFailure);
    ProjectJournal::step("copied");
    if (!copied) {
        *failure = copyFailureText(copyFailure);
        return false;
    }
    info.channelFiles = copies;
    recording->setSampleInfo(info);
    if (!info.impedance.isEmpty() && !recording->addProcessData(info.impedance))
        return false;
    if (!recording->updateRow())
        return false;
    stationItem->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("%1Hz").arg(info.ctrlParam.SampleRate))));
    const GPSPosition position{record.GPS_Latitude, record.GPS_Longtitude, record.GPS_Elevation};
    QString error;
    if (!writeStationConfigFile(record.MachineID, record.ProjectName, info, position, recording->getSampleDataNum(),
                                &error)) {
        const QString config = configFileOf(stationFolder(record.LineNum, info.StationNum));
        *failure = error.isEmpty() ? DiskSpace::withReason(tr("无法写入%1").arg(config), config)
                                   : fileMediumText(config, DiskSpace::withReason(error, config));
        return false;
    }
    return true;
}

// A copy the medium failed, on the temporary file or on the project's.
QString DataModel_Index::copyFailureText(const CopyFailure &failure) const
{
    return isListedTempFile(failure.path) ? tempFileMediumText(failure.path, failure.reason)
                                          : fileMediumText(failure.path, failure.reason);
}

QString DataModel_Index::journalWriteFailure() const
{
    const QString path = ProjectJournal::pathIn(projectDir);
    return DiskSpace::withReason(tr("无法写入%1").arg(path), path);
}

// Lists the recordings no rule saved; their files are deleted only when the operator agrees.
void DataModel_Index::askAboutUnsavedSamples(const QList<SampleInfo> &unsaved)
{
    if (unsaved.isEmpty())
        return;
    QStringList lines;
    for (const SampleInfo &recording : unsaved)
        lines << describe(recording);
    const QString text = tr("以下采样数据不符合保存规则，没有保存到工程：\n%1\n\n是否删除这些临时文件？选择“否”则保留在%2。")
                             .arg(lines.join(QLatin1Char('\n')), tempFileDir());
    if (OperatorPrompt::question(nullptr, tr("提示"), text, DefaultAnswer::No))
        removeTempFiles(unsaved);
}

// The rows remembered for the menus and the double click named items of the old order: they go.
void DataModel_Index::reloadTree()
{
    clear();
    clickedItem = nullptr;
    selectedLineRow = -1;
    selectedStationRow = -1;
    delete projectCollection;
    projectCollection = new HORM_Collection<Data_Project>(store);
    int lastLine = -1;
    double lastStation = -1.0;
    buildTreeItems(lastLine, lastStation);
}
