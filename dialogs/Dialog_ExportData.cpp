/*
 * Lets the operator choose which recorded data of the open project to read back: a project, then
 * one line or all lines, then one station or all stations. parseProjectNameList fills
 * projectNameMap and projectIdList, and parseDeviceFileList turns the storage listing into
 * listedProjects and deviceProjectList and refills the project box. exportDataDialogShow then
 * selects the open project, which fills the line box through projIDChanged, and each line choice
 * fills the station box through selectLineChanged. In both boxes index 0 means all, indices 1..n
 * map to currentLines or that line's stations, and disabled unreadable entries follow.
 * onExportDara turns the indices into values and emits them, and the dialog closes only after
 * mayClose is set.
 */
#include "dialogs/Dialog_ExportData.h"

#include "ui_Dialog_ExportData.h"

#include "common/PreSampleLineNum.h"
#include "dialogs/ComboPopupViews.h"
#include "dialogs/DeviceListing.h"
#include "dialogs/DialogCloseGuard.h"
#include "dialogs/DialogEnterKey.h"
#include "shell/OperatorPrompt.h"

#include <QStandardItemModel>

#include <limits>

namespace {
// Marks lineNum and stationNum as not set. preselectLineStation falls back to the first entries
// when either one holds it.
const int noSelection = -PreSampleLineNum;
// Sent in place of a line number when the "all lines" entry (index 0) is chosen.
const int allLines = std::numeric_limits<int>::max();
// Sent in place of a station when index 0 of the station box is chosen. It is a double that holds
// the int maximum.
const double allStations = std::numeric_limits<int>::max();

// Chooses the item with this text, when there is one.
void chooseText(QComboBox *combo, const QString &text)
{
    // findText matches exactly and case-sensitively by default. When nothing matches, the current
    // index is left unchanged.
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

// Entries that cannot be read are shown after the others and cannot be chosen.
void addUnreadableItems(QComboBox *combo, const QStringList &labels)
{
    // The items are added after the readable ones, so indices 1..n still map to currentLines or
    // stations. They are disabled only when the box's model is a QStandardItemModel; otherwise
    // they are added enabled.
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    for (const QString &label : labels) {
        combo->addItem(label);
        if (model)
            model->item(combo->count() - 1)->setEnabled(false);
    }
}
} // namespace

Dialog_ExportData::Dialog_ExportData(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::Dialog_ExportData)
{
    ui->setupUi(this);
    installComboPopupViews(this);
    ui->comboBox_ProjectName->clear();
    ui->comboBox_SelectLine->clear();
    ui->comboBox_SelectStation->clear();
    // The project is fixed to the open one; showOpenProject disables the box again on every show.
    ui->comboBox_ProjectName->setEnabled(false);
    // Both start unset, so the first show picks the first entries unless setLineStation is called
    // before it.
    lineNum = noSelection;
    stationNum = noSelection;
    connect(ui->pushButton_ExportDara, &QPushButton::clicked, this, &Dialog_ExportData::onExportDara);
    connect(ui->pushButton_CancelExport, &QPushButton::clicked, this, &Dialog_ExportData::onCancelExport);
    letEnterConfirm(ui->pushButton_ExportDara);
    // Clearing or refilling the line box therefore rebuilds the station box. A clear gives index
    // -1, which selectLineChanged ignores.
    connect(ui->comboBox_SelectLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &Dialog_ExportData::selectLineChanged);
}

Dialog_ExportData::~Dialog_ExportData()
{
    delete ui;
}

void Dialog_ExportData::parseProjectNameList(QByteArray *text)
{
    // A null pointer is parsed as an empty array.
    const DeviceListing::ProjectNames names = DeviceListing::parseProjectNameList(text ? *text : QByteArray());
    projectNameMap = names.nameById;
    projectIdList = names.ids;
}

void Dialog_ExportData::parseDeviceFileList(QByteArray *text)
{
    // Keeps the shown line and station texts before the listing replaces the lists behind the
    // boxes.
    keepShownChoice();
    // projIDChanged later replaces a project name equal to "AMTNone" with the name from
    // projectNameMap.
    listedProjects = DeviceListing::parseStorageListing(text ? *text : QByteArray(), projectNameMap, "AMTNone");
    deviceProjectList = DeviceListing::toReadBackRecords(listedProjects);
    fillProjectCombo();
}

void Dialog_ExportData::fillProjectCombo()
{
    // An empty listing leaves all three boxes as they were.
    if (deviceProjectList.isEmpty())
        return;
    ui->comboBox_ProjectName->clear();
    ui->comboBox_SelectLine->clear();
    ui->comboBox_SelectStation->clear();
    // Items go in projectIdList order, so a combo index equals the index into projectIdList.
    // showOpenProject and onExportDara rely on this.
    for (int i = 0; i < projectIdList.size(); ++i)
        ui->comboBox_ProjectName->addItem(projectNameMap.value(projectIdList.at(i)), i);
}

void Dialog_ExportData::setLineList(const QList<DeviceLineInfo> &lines)
{
    // Line box index i+1 maps to currentLines[i].
    currentLines = lines;
    ui->comboBox_SelectLine->clear();
    ui->comboBox_SelectStation->clear();
    // With no lines both boxes stay empty, and onExportDara then emits nothing because the line
    // index is -1.
    if (lines.isEmpty())
        return;
    // Adding the first item makes index 0 current. The resulting currentIndexChanged runs
    // selectLineChanged(0), which leaves only the all-stations entry.
    ui->comboBox_SelectLine->addItem(tr("所有线"), 0);
    for (int i = 0; i < lines.size(); ++i)
        ui->comboBox_SelectLine->addItem(QString::number(lines.at(i).lineNum), i + 1);
}

void Dialog_ExportData::selectLineChanged(int index)
{
    // -1 comes from a clear.
    if (index < 0)
        return;
    ui->comboBox_SelectStation->clear();
    ui->comboBox_SelectStation->addItem(tr("所有点"), 0);
    // Index 0 (all lines) and unreadable line entries past currentLines get only the all-stations
    // entry. For example, with 3 lines, index 4 is the first unreadable line.
    if (index == 0 || index > currentLines.size())
        return;
    const DeviceLineInfo &line = currentLines.at(index - 1);
    for (int j = 0; j < line.stations.size(); ++j)
        ui->comboBox_SelectStation->addItem(DeviceListing::formatStationNumber(line.stations.at(j)), j + 1);
    // Unreadable stations are taken from the project whose lines the box shows, and only when the
    // listing holds a readable entry for it.
    if (const DeviceListing::ProjectEntry *listed = listedProject(linesProjectId))
        addUnreadableItems(ui->comboBox_SelectStation, DeviceListing::unreadableStationLabels(*listed, line.lineNum));
}

void Dialog_ExportData::projIDChanged(QString projID)
{
    // A reference, so a name filled in here stays in deviceProjectList and getDeviceProjectList
    // returns it. An id with no match leaves the boxes unchanged.
    for (DeviceProjectInfo &project : deviceProjectList) {
        if (project.projectId != projID)
            continue;
        if (project.projectName == "AMTNone")
            project.projectName = projectNameMap.value(projID);
        // Set before the line box is refilled, because selectLineChanged reads it for every later
        // line choice.
        linesProjectId = projID;
        setLineList(project.lines);
        if (const DeviceListing::ProjectEntry *listed = listedProject(projID))
            addUnreadableItems(ui->comboBox_SelectLine, DeviceListing::unreadableLineLabels(*listed));
        return;
    }
}

const DeviceListing::ProjectEntry *Dialog_ExportData::listedProject(const QString &id) const
{
    // The pointer points into listedProjects and stays valid only until parseDeviceFileList or
    // clearExportSelection replaces that list. The first readable entry with the id wins.
    for (const DeviceListing::ProjectEntry &project : listedProjects) {
        if (project.readable && project.id == id)
            return &project;
    }
    return nullptr;
}

int Dialog_ExportData::exportDataDialogShow(QString openProjectName, QString openProjectId)
{
    // A listing that arrives while the dialog is open only rebuilds its contents.
    if (isVisible()) {
        // The dialog is already running exec(), so it rebuilds the boxes, puts back the kept texts
        // by matching text, and returns 0 without opening a second loop.
        keepShownChoice();
        showOpenProject(openProjectName, openProjectId);
        restoreShownChoice();
        return 0;
    }
    showOpenProject(openProjectName, openProjectId);
    // showOpenProject inserts the open name for an unknown id, so the prompt appears only when the
    // instrument lists this id under a different name.
    const QString instrumentName = projectNameMap.value(openProjectId);
    if (instrumentName != openProjectName) {
        OperatorPrompt::information(nullptr, tr("提示"),
                                    tr("%1与工程%2的工程ID相同。\n请检查！").arg(openProjectName, instrumentName));
    }
    // Runs after the boxes are built, because it chooses entries by text.
    preselectLineStation();
    ui->pushButton_ExportDara->setFocus();
    return exec();
}

void Dialog_ExportData::showOpenProject(const QString &openProjectName, const QString &openProjectId)
{
    ui->comboBox_ProjectName->setEnabled(false);
    // An id the instrument does not know is appended, so the open project can always be selected.
    if (!projectNameMap.contains(openProjectId)) {
        projectNameMap.insert(openProjectId, openProjectName);
        projectIdList.append(openProjectId);
        fillProjectCombo();
    }
    // The combo index equals the index into projectIdList. An absent id gives -1, which leaves the
    // box without a choice.
    ui->comboBox_ProjectName->setCurrentIndex(projectIdList.indexOf(openProjectId));
    // Called directly, because the project box is not connected to projIDChanged in the
    // constructor.
    projIDChanged(openProjectId);
}

// Only while the dialog is open; boxes emptied by a listing keep what was kept before them.
void Dialog_ExportData::keepShownChoice()
{
    // While the dialog is hidden, the choice comes from preselectLineStation instead.
    if (!isVisible() || ui->comboBox_SelectLine->count() == 0)
        return;
    keptLine = ui->comboBox_SelectLine->currentText();
    keptStation = ui->comboBox_SelectStation->currentText();
}

void Dialog_ExportData::restoreShownChoice()
{
    // Matched by text because a new listing can shift the indices. The kept texts are cleared so a
    // later rebuild does not reuse them.
    chooseText(ui->comboBox_SelectLine, keptLine);
    chooseText(ui->comboBox_SelectStation, keptStation);
    keptLine.clear();
    keptStation.clear();
}

void Dialog_ExportData::preselectLineStation()
{
    // Either value unset picks index 0 of each box, or -1 when a box is empty.
    if (lineNum == noSelection || stationNum == noSelection) {
        ui->comboBox_SelectLine->setCurrentIndex(ui->comboBox_SelectLine->count() > 0 ? 0 : -1);
        ui->comboBox_SelectStation->setCurrentIndex(ui->comboBox_SelectStation->count() > 0 ? 0 : -1);
        return;
    }
    // The line is chosen first, because that refills the station box. The station text is then
    // made with formatStationNumber, as selectLineChanged makes it, so the two texts match.
    chooseText(ui->comboBox_SelectLine, QString::number(lineNum));
    chooseText(ui->comboBox_SelectStation, DeviceListing::formatStationNumber(stationNum));
}

void Dialog_ExportData::onExportDara()
{
    const int projectIndex = ui->comboBox_ProjectName->currentIndex();
    projectName = ui->comboBox_ProjectName->currentText();
    // A project index out of range gives an empty id.
    projectId = projectIndex >= 0 && projectIndex < projectIdList.size() ? projectIdList.at(projectIndex) : QString();
    const int lineIndex = ui->comboBox_SelectLine->currentIndex();
    // Nothing is emitted and the dialog stays open when the line box is empty or an unreadable
    // line is chosen.
    if (lineIndex < 0 || lineIndex > currentLines.size())
        return;
    int line = allLines;
    double station = allStations;
    if (lineIndex > 0) {
        const DeviceLineInfo &chosen = currentLines.at(lineIndex - 1);
        line = chosen.lineNum;
        const int stationIndex = ui->comboBox_SelectStation->currentIndex();
        if (stationIndex > chosen.stations.size())
            return; // an entry that cannot be read
        if (stationIndex > 0)
            station = chosen.stations.at(stationIndex - 1);
    }
    emit signalExportDataSelectLineStation(projectName, projectId, line, station);
    // The values are reset so the next show without setLineStation starts from the first entries.
    // mayClose is set before close() so closeEvent accepts.
    lineNum = noSelection;
    mayClose = true;
    stationNum = noSelection;
    close();
}

void Dialog_ExportData::onCancelExport()
{
    // The boxes and lists are cleared after closing, so the next listing starts from nothing.
    mayClose = true;
    close();
    clearExportSelection();
}

void Dialog_ExportData::realClose()
{
    mayClose = true;
    close();
}

void Dialog_ExportData::closeEvent(QCloseEvent *event)
{
    // Every close request, including the window's own, passes the mayClose flag to
    // acceptCloseOnlyIfAllowed.
    acceptCloseOnlyIfAllowed(mayClose, event);
}

QString Dialog_ExportData::getProjectName() const
{
    return projectName;
}

QString Dialog_ExportData::getProjectId() const
{
    return projectId;
}

QList<DeviceProjectInfo> Dialog_ExportData::getDeviceProjectList() const
{
    return deviceProjectList;
}

void Dialog_ExportData::setLineStation(ExportLineStation value)
{
    // Used by the next exportDataDialogShow to preselect by text.
    lineNum = value.lineNum;
    stationNum = value.stationNum;
}

void Dialog_ExportData::clearExportSelection()
{
    // Clearing the line box emits index -1, which selectLineChanged ignores.
    ui->comboBox_ProjectName->clear();
    ui->comboBox_SelectLine->clear();
    ui->comboBox_SelectStation->clear();
    deviceProjectList.clear();
    listedProjects.clear();
    currentLines.clear();
    linesProjectId.clear();
    lineNum = noSelection;
    stationNum = noSelection;
}
