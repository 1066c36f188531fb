// Read-back of data stored on the instrument.
#include "mainwindow/MainWindow.h"

#include "common/DeviceProjectInfo.h"
#include "common/Global_Constants.h"
#include "common/Global_Variables.h"
#include "common/PreSampleLineNum.h"
#include "common/WholeFileWriter.h"
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "dialogs/Dialog_ExportData.h"
#include "link/LibCom.h"
#include "mainwindow/BusyDialog.h"
#include "mainwindow/Form_StationInfo.h"
#include "mainwindow/ReadBackGroups.h"
#include "mainwindow/RunStateRules.h"
#include "mainwindow/StationConfigText.h"
#include "mainwindow/StationTextCopy.h"
#include "mainwindow/TransferWatchdog.h"
#include "mainwindow/WorkState.h"
#include "projectdata/DataModel_Index.h"
#include "shell/OperatorPrompt.h"
#include "shell/chrome/QtMaterialSnackbar.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <limits>
#include <utility>

namespace {

constexpr int noListing = 0;
constexpr int listingForStorage = 3;
constexpr int listingForReadBack = 4;
constexpr int everyLine = std::numeric_limits<int>::max();
constexpr double everyStation = 2147483647.0;
enum ExportMode { OneStation = 0, EveryLine = 1, OneLine = 2 };

const DeviceProjectInfo *findProject(const QList<DeviceProjectInfo> &projects, const QString &name,
                                     const QString &id, bool byNameToo)
{
    for (const DeviceProjectInfo &project : projects) {
        if (project.projectId == id && (!byNameToo || project.projectName == name))
            return &project;
    }
    return nullptr;
}

// The entry of the line: the last one of that number, the first entry when none has it.
const DeviceLineInfo &chosenLine(const QList<DeviceLineInfo> &lines, int lineNum)
{
    for (int i = lines.size() - 1; i >= 0; --i) {
        if (lines.at(i).lineNum == lineNum)
            return lines.at(i);
    }
    return lines.first();
}

int firstLineWithStations(const QList<DeviceLineInfo> &lines, int from)
{
    for (int i = from; i < lines.size(); ++i) {
        if (!lines.at(i).stations.isEmpty())
            return i;
    }
    return -1;
}

bool hasFileNamedCaseless(const QString &dir, const QString &name)
{
    const QStringList files = QDir(dir).entryList(QDir::Files);
    for (const QString &file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void addStations(QList<ReadBackReport::Station> &stations, const DeviceLineInfo &line)
{
    for (double station : line.stations) {
        if (!stations.contains({line.lineNum, station}))
            stations.append({line.lineNum, station});
    }
}

} // namespace

void MainWindow::onSlotExportDataAction()
{
    if (refuseIn(RunPhase::ReadBackData))
        return;
    if (!projectOpened) {
        OperatorPrompt::critical(nullptr, tr("出错"),
                                 tr("请确认工程是否处于打开状态！请打开工程/新建工程后再进行操作！"));
        return;
    }
    if (refuseUnwritableProject())
        return;
    clearDataViews();
    dataModelIndex->clearTempSampleData();
    libCom->sendGetDiskSpaceFile();
    listingPurpose = listingForReadBack;
}

void MainWindow::onSlotDeviceProjectListReceived(QByteArray *text)
{
    if (!text || text->isEmpty())
        return;
    if (listingPurpose == listingForStorage)
        dialogDiskSpaceDelete->parseProjectNameList(text);
    else if (listingPurpose == listingForReadBack)
        dialogExportData->parseProjectNameList(text);
}

// The storage listing answers the request; a repeated or unasked one opens no dialog, an empty
// one says that the instrument holds no data. The storage management closes the project only
// once there is something to manage.
void MainWindow::onSlotDeviceDiskSpaceReceived(QByteArray *text)
{
    if (!text)
        return;
    const int purpose = listingPurpose;
    listingPurpose = noListing;
    if (purpose == noListing) {
        qWarning() << "ignored a storage listing nobody asked for";
        return;
    }
    if (text->trimmed().isEmpty()) {
        OperatorPrompt::information(nullptr, tr("提醒"), tr("仪器中没有数据！"));
        return;
    }
    if (purpose == listingForStorage) {
        if (projectOpened)
            ui->tbtnCloseProject->click();
        if (projectOpened)
            return;
        dialogDiskSpaceDelete->parseDeviceFileList(text);
        dialogDiskSpaceDelete->diskSpaceDeleteDialogShow();
    } else if (purpose == listingForReadBack) {
        dialogExportData->parseDeviceFileList(text);
        dialogExportData->exportDataDialogShow(projectConfig.ProjectName, projectConfig.ProjectId);
    }
}

void MainWindow::onSlotExportData(QString projectName, QString projectId, int lineNum, double stationNum)
{
    const QList<DeviceProjectInfo> projects = dialogExportData->getDeviceProjectList();
    const DeviceProjectInfo *project = findProject(projects, projectName, projectId, true);
    if (!project || project->lines.isEmpty())
        return;
    statusPollTimer->stop();
    readBackReport.start(chosenStations(projectName, projectId, lineNum, stationNum));
    buildHeldRecordings();
    exportProgress = showBusyDialog(tr("数据准备导出中..."), BusyDialogFrame::OwnFlagsWithClose);
    connect(exportProgress.get(), &QProgressDialog::canceled, this,
            [this] { abortReadBack(tr("数据导出已取消！")); });
    if (lineNum != everyLine && stationNum != everyStation) {
        exportMode = OneStation;
        requestStationExport(projectName, projectId, lineNum, stationNum);
        return;
    }
    if (lineNum != everyLine) {
        exportMode = OneLine;
        const DeviceLineInfo &line = chosenLine(project->lines, lineNum);
        if (line.stations.isEmpty()) {
            abortReadBack(tr("线%1没有测点！").arg(line.lineNum));
            return;
        }
        requestStationExport(projectName, projectId, line.lineNum, line.stations.first());
        return;
    }
    exportMode = EveryLine;
    const int first = firstLineWithStations(project->lines, 0);
    if (first < 0) {
        abortReadBack(tr("仪器工程中没有测点！"));
        return;
    }
    const DeviceLineInfo &line = project->lines.at(first);
    requestStationExport(projectName, projectId, line.lineNum, line.stations.first());
}

// Every station the choice covers, under every entry of the project and line the listing gives.
QList<ReadBackReport::Station> MainWindow::chosenStations(const QString &projectName, const QString &projectId,
                                                          int lineNum, double stationNum) const
{
    if (lineNum != everyLine && stationNum != everyStation)
        return {{lineNum, stationNum}};
    QList<ReadBackReport::Station> stations;
    const QList<DeviceProjectInfo> projects = dialogExportData->getDeviceProjectList();
    for (const DeviceProjectInfo &project : projects) {
        if (project.projectId != projectId || project.projectName != projectName || project.lines.isEmpty())
            continue;
        if (lineNum != everyLine) {
            addStations(stations, chosenLine(project.lines, lineNum));
            continue;
        }
        for (const DeviceLineInfo &line : project.lines)
            addStations(stations, line);
    }
    return stations;
}

void MainWindow::requestStationExport(QString projectName, QString projectId, int lineNum, double stationNum)
{
    if (projectId.isEmpty() || (lineNum == PreSampleLineNum && stationNum == 0.0))
        return;
    readBackStation = StationSampleInfo();
    readBackStation.ProjectName = projectName;
    readBackStation.ProjectId = projectId;
    readBackStation.LineNum = lineNum;
    readBackStation.StationNum = stationNum;
    readBackGroups.clear();
    stationOverAwaited = false;
    stationTextAwaited = true;
    QByteArray request = exportRequestText(projectId, lineNum, stationNum);
    libCom->sendExportData(&request);
    enterPhase(RunPhase::ReadBack);
    transferWatchdog->start();
}

// The instrument's copy of the project's configuration stands in for a file the project lacks; one
// already there, under any spelling of its name, is never written over.
void MainWindow::onSlotExportDataProjectConfigFile(QByteArray *text)
{
    if (!text || projectDir.isEmpty() || hasFileNamedCaseless(projectDir, QStringLiteral("projectConfig.ini")))
        return;
    WholeFileWriter file(projectDir + QStringLiteral("/projectConfig.ini"));
    if ((file.open() && file.write(*text) && file.commit(WholeFileWriter::Earlier::Keep)) || file.earlierInTheWay())
        return;
    snackbar->addMessage(tr("工程配置文件%1无法写入（%2）。").arg(QDir::toNativeSeparators(file.path()), file.errorString()));
}

// A text that comes when no read-back waits for it (one the operator has left), or a repeated one
// while the station's groups arrive, starts nothing.
void MainWindow::onSlotExportDataStationConfigFile(QByteArray *text)
{
    if (!text || text->isEmpty() || runPhase.phase() != RunPhase::ReadBack)
        return;
    if (!std::exchange(stationTextAwaited, false)) {
        qWarning() << "ignored a station text nobody waits for";
        return;
    }
    transferWatchdog->feed();
    // The station's folders are made by its save, only when something is stored into them.
    if (!QDir().mkpath(tempFolder->path())) {
        abortReadBack(tr("无法创建临时文件夹%1！").arg(QDir::toNativeSeparators(tempFolder->path())));
        return;
    }
    stationTextCopy = stationTextCopyPath(tempFolder->path(), readBackStation.LineNum, readBackStation.StationNum);
    QString error;
    const std::optional<QByteArray> stored = writeStationTextCopy(stationTextCopy, *text, &error);
    if (!stored) {
        abortReadBack(tr("无法写入测点配置临时文件！\n%1：%2").arg(QDir::toNativeSeparators(stationTextCopy), error));
        return;
    }
    const StationConfigText parsed = parseStationConfigText(*stored, currentGainTables());
    if (!parsed.matches(readBackStation.ProjectId, readBackStation.LineNum, readBackStation.StationNum)) {
        showReadBackMismatch();
        return;
    }
    removeStationTextCopy();
    const StationSampleInfo &station = parsed.station;
    readBackStation.MachineID = station.MachineID;
    readBackStation.GPS_Latitude = station.GPS_Latitude;
    readBackStation.GPS_Longtitude = station.GPS_Longtitude;
    readBackStation.GPS_Elevation = station.GPS_Elevation;
    readBackStation.sampleInfoList = station.sampleInfoList;
    const QList<SampleInfo> &groups = station.sampleInfoList;
    if (groups.isEmpty()) {
        abortReadBack(tr("%1的配置信息中没有频组！").arg(readBackStationText(station.LineNum, station.StationNum)));
        return;
    }
    const QString place = readBackStationText(station.LineNum, station.StationNum);
    if (!parsed.rejection.isEmpty()) {
        readBackReport.unread(station.LineNum, station.StationNum, tr("配置信息无效（%1）").arg(parsed.rejection));
        skipReadBackStation(tr("%1配置信息无效（%2），已跳过").arg(place, parsed.rejection));
        return;
    }
    if (!heldRecordings) {
        // The lookup is still being read: the instrument waits for the window meanwhile, which
        // is no stall of the transfer.
        matchAwaited = true;
        transferWatchdog->stop();
        return;
    }
    matchReadBackStation();
}

// Built once per read-back, off the window's thread: a station's match then costs the same in a
// project of any size.
void MainWindow::buildHeldRecordings()
{
    heldRecordings.reset();
    const quint64 request = ++heldRecordingsRequest;
    dataModelIndex->buildStoredRecordingIndex([this, request](const StoredRecordingIndex &index) {
        if (request != heldRecordingsRequest)
            return;
        heldRecordings = index;
        if (!std::exchange(matchAwaited, false))
            return;
        transferWatchdog->start();
        matchReadBackStation();
    });
}

// Every group of the station is asked for: one like a recording the project holds is compared
// with it by its samples once it has come.
void MainWindow::matchReadBackStation()
{
    readBackGroups.start(readBackStation.sampleInfoList, *heldRecordings);
    readBackRecording = readBackStation.sampleInfoList.first();
    connectDataCom(DATA_MODE_ALL_CHANNELS);
}

void MainWindow::removeStationTextCopy()
{
    if (!stationTextCopy.isEmpty())
        QFile::remove(stationTextCopy);
    stationTextCopy.clear();
}

void MainWindow::setExportProgressLabel(const QString &text)
{
    if (exportProgress)
        exportProgress->setLabelText(text);
}

void MainWindow::showDataComAttempt(bool started)
{
    setExportProgressLabel(started ? tr("数据传输端口连接中...") : tr("数据传输端口连接失败，正在重试..."));
}

// The station text answers another station: the operator leaves with "退出".
void MainWindow::showReadBackMismatch()
{
    const QString notice = tr("机器当前导出点config信息不匹配");
    if (!exportProgress) {
        abortReadBack(notice);
        return;
    }
    exportProgress->setLabelText(notice);
    showBusyProgress(*exportProgress, readBackGroups.position(), readBackStation.sampleInfoList.size());
    exportProgress->setCancelButtonText(tr("退出"));
    transferWatchdog->stop();
    disconnect(exportProgress.get(), &QProgressDialog::canceled, this, nullptr);
    connect(exportProgress.get(), &QProgressDialog::canceled, this, [this, notice] { abortReadBack(notice); });
}

// Nothing of the station is received; the instrument is told so and answers with its reply,
// which moves on to the next station.
void MainWindow::skipReadBackStation(const QString &notice)
{
    snackbar->addMessage(notice);
    exportLineNum = readBackStation.LineNum;
    exportStationNum = readBackStation.StationNum;
    stationOverAwaited = true;
    libCom->notifyExportDataEnd();
}

// Only the blocks of the group asked for count, each channel's once; a block cut short drops its
// group, which the end of the read-back reports.
void MainWindow::onSlotExportChannelDataEnd(int channel, SampleDataControlParam *param, char *data)
{
    if (!param || channel < 0 || channel > 4 || !ofReadBackStation(*param))
        return;
    const ReadBackGroups::Block block =
        readBackGroups.take(channel, param->dataIndexNum, data, data ? param->dataLength : 0);
    if (block == ReadBackGroups::Block::Ignored)
        return;
    setExportProgressLabel(tr("通道%2导出完成").arg(channel));
    if (block == ReadBackGroups::Block::Keep)
        keepReadBackBlock(channel, *param, data);
    else if (block == ReadBackGroups::Block::Cut)
        dataModelIndex->discardCurrentTempSample();
    // The link's group end may have been spent on a repeated frame of the group before.
    completeReadBackGroup(*param);
}

bool MainWindow::ofReadBackStation(const SampleDataControlParam &param) const
{
    return runPhase.phase() == RunPhase::ReadBack && param.machineID == readBackStation.MachineID
           && param.lineNum == readBackStation.LineNum && double(param.stationNum) == readBackStation.StationNum;
}

void MainWindow::keepReadBackBlock(int channel, const SampleDataControlParam &param, const char *data)
{
    SampleInfo block = readBackRecording;
    block.MachineID = param.machineID;
    block.LineNum = param.lineNum;
    block.StationNum = double(param.stationNum);
    dataModelIndex->saveTempChannelData(block, param.dataIndexNum, channelNameList.at(channel), data,
                                        unsigned(param.dataLength));
    transferWatchdog->feed();
}

void MainWindow::onSlotExportDataFreqGroupEnd(SampleDataControlParam *param)
{
    if (param && ofReadBackStation(*param) && param->dataIndexNum == readBackGroups.groupIndex())
        completeReadBackGroup(*param);
}

// Once every block of the group asked for is in, the next group is asked for, or the station saved.
void MainWindow::completeReadBackGroup(const SampleDataControlParam &param)
{
    if (!readBackGroups.whole())
        return;
    if (readBackGroups.wanted() && heldRecordings && readBackGroups.settle(*heldRecordings))
        dataModelIndex->discardCurrentTempSample();
    else if (readBackGroups.wanted())
        dataModelIndex->finishCurrentTempSample(readBackRecording.LineNum, readBackRecording.StationNum);
    const bool more = readBackGroups.next();
    if (exportProgress) {
        exportProgress->setLabelText(
            tr("%1线%2点任务%3导出中...").arg(param.lineNum).arg(param.stationNum).arg(param.dataIndexNum));
        showBusyProgress(*exportProgress, readBackGroups.position(), readBackGroups.count());
    }
    if (more) {
        readBackRecording = readBackStation.sampleInfoList.at(readBackGroups.position());
        askForNextReadBackGroup();
        return;
    }
    saveReadBackStation();
}

// Only the groups the project lacks that came whole are saved. A station that cannot be saved is
// reported at the end; its temporary recordings go, and the read-back carries on with the next
// station.
void MainWindow::saveReadBackStation()
{
    exportLineNum = readBackStation.LineNum;
    exportStationNum = readBackStation.StationNum;
    const int line = readBackStation.LineNum;
    const double station = readBackStation.StationNum;
    const QStringList cut = readBackGroups.cutGroupNames();
    readBackReport.cutGroups(line, station, cut);
    tellHeldGroups(cut.isEmpty());
    StationSampleInfo kept = readBackStation;
    kept.sampleInfoList = readBackGroups.keptGroups();
    QString reason;
    if (kept.sampleInfoList.isEmpty()) {
        readBackReport.held(line, station);
        dataModelIndex->clearTempSampleData();
    } else if (dataModelIndex->saveStationTempSampleData(kept, stationNumAutoConfig, 0, &reason)) {
        readBackReport.saved(line, station, kept.sampleInfoList.size());
        readBackReport.doubtfulGroups(line, station, readBackGroups.doubtfulGroupNames());
        noteStoredGroups(readBackGroups.keptRecordings());
        dataModelIndex->showStationProcessData(readBackRecording.LineNum, readBackRecording.StationNum, -1);
        formStationInfo->setStation(readBackRecording.MachineID, readBackRecording.LineNum,
                                    readBackRecording.StationNum);
    } else {
        readBackReport.unsaved(line, station, reason);
        dataModelIndex->clearTempSampleData();
    }
    // The station is done before its connections close: their closing no longer cuts a group.
    readBackGroups.clear();
    stationOverAwaited = true;
    libCom->disconnectCom(COM_SELECT_DATA);
    resetSampleRun();
    // The save took its time; the watch goes on for the instrument's reply.
    transferWatchdog->feed();
}

// The groups the project holds are named, where it holds them; a station of none other says so,
// unless some came cut.
void MainWindow::tellHeldGroups(bool noneCut)
{
    const QString place = readBackStationText(readBackStation.LineNum, readBackStation.StationNum);
    const QStringList held = readBackGroups.heldGroupNames();
    if (held.isEmpty())
        return;
    snackbar->addMessage(tr("%1：工程中已有%2，不再保存").arg(place, held.join(QStringLiteral("、"))));
    if (noneCut && held.size() == readBackGroups.count())
        snackbar->addMessage(tr("%1无新增数据").arg(place));
}

// What the read-back stored is held from now on: a station met again stores nothing twice.
void MainWindow::noteStoredGroups(const QList<StoredRecording> &stored)
{
    if (heldRecordings)
        heldRecordings->add(stored);
}

// A read-back that ends within a station keeps the station's groups that came whole before; the
// report names those cut and, when the station was saved in part, those not read.
void MainWindow::saveReadBackGroupsSoFar()
{
    const int line = readBackStation.LineNum;
    const double station = readBackStation.StationNum;
    readBackReport.cutGroups(line, station, readBackGroups.cutGroupNames());
    StationSampleInfo kept = readBackStation;
    kept.sampleInfoList = readBackGroups.keptGroupsSoFar();
    if (kept.sampleInfoList.isEmpty())
        return;
    dataModelIndex->discardCurrentTempSample();
    readBackReport.unreadGroups(line, station, readBackGroups.unreadGroupNames());
    QString reason;
    if (dataModelIndex->saveStationTempSampleData(kept, stationNumAutoConfig, 0, &reason)) {
        readBackReport.saved(line, station, kept.sampleInfoList.size());
        readBackReport.doubtfulGroups(line, station, readBackGroups.doubtfulGroupNames());
    } else {
        readBackReport.unsaved(line, station, reason);
    }
}

// The data connections went while the station's groups came (a connection reset): the group asked
// for is cut, as in a run. The instrument sends the next group over the data connections it holds
// when told, and takes an end notice with them closed for the end of the station: the connections
// are made anew first, and the next group is asked for once they are up. After the last group the
// end notice ends the station with its reply.
void MainWindow::cutReadBackGroup()
{
    dataModelIndex->discardCurrentTempSample();
    readBackGroups.cutCurrent();
    const QString station = readBackStationText(readBackStation.LineNum, readBackStation.StationNum);
    snackbar->addMessage(tr("%1第%2组数据传输中断").arg(station).arg(readBackGroups.groupIndex()));
    if (!readBackGroups.next()) {
        saveReadBackStation();
        libCom->notifyExportDataEnd();
        return;
    }
    readBackRecording = readBackStation.sampleInfoList.at(readBackGroups.position());
    nextGroupOnConnect = true;
    connectDataCom(DATA_MODE_ALL_CHANNELS);
}

void MainWindow::askForNextReadBackGroup()
{
    stationOverAwaited = true;
    libCom->notifyExportDataEnd();
}

void MainWindow::onSlotNewLineStationExportData()
{
    if (runPhase.phase() != RunPhase::ReadBack || !std::exchange(stationOverAwaited, false)) {
        qWarning() << "ignored a station-over reply nobody waits for";
        return;
    }
    if (exportMode == OneStation)
        finishReadBack();
    else
        requestNextStation();
}

void MainWindow::requestNextStation()
{
    const QString name = dialogExportData->getProjectName();
    const QString id = dialogExportData->getProjectId();
    const QList<DeviceProjectInfo> projects = dialogExportData->getDeviceProjectList();
    const DeviceProjectInfo *project = findProject(projects, name, id, false);
    int lineIndex = -1;
    for (int i = 0; project && i < project->lines.size() && lineIndex < 0; ++i) {
        if (project->lines.at(i).lineNum == exportLineNum)
            lineIndex = i;
    }
    const int stationIndex = lineIndex < 0 ? -1 : project->lines.at(lineIndex).stations.indexOf(exportStationNum);
    if (stationIndex < 0) {
        abortReadBack(tr("仪器中找不到%1！").arg(readBackStationText(exportLineNum, exportStationNum)));
        return;
    }
    const DeviceLineInfo &line = project->lines.at(lineIndex);
    if (stationIndex + 1 < line.stations.size()) {
        requestStationExport(name, id, line.lineNum, line.stations.at(stationIndex + 1));
        return;
    }
    const int next = exportMode == EveryLine ? firstLineWithStations(project->lines, lineIndex + 1) : -1;
    if (next < 0) {
        finishReadBack();
        return;
    }
    const DeviceLineInfo &nextLine = project->lines.at(next);
    requestStationExport(name, id, nextLine.lineNum, nextLine.stations.first());
}

void MainWindow::closeExportProgress()
{
    dismissBusyDialog(exportProgress);
}

void MainWindow::endReadBack()
{
    stationOverAwaited = false;
    stationTextAwaited = false;
    nextGroupOnConnect = false;
    matchAwaited = false;
    heldRecordings.reset();
    ++heldRecordingsRequest;
    transferWatchdog->stop();
    dataComTimer->stop();
    closeExportProgress();
    removeStationTextCopy();
    exportLineNum = 0;
    exportStationNum = 0.0;
    resetSampleRun();
    readBackGroups.clear();
    dialogExportData->clearExportSelection();
    startStatusPoll();
    enterRestingPhase();
}

void MainWindow::finishReadBack()
{
    endReadBack();
    const QString shortfall = readBackReport.shortfall();
    readBackReport.clear();
    if (shortfall.isEmpty()) {
        snackbar->addMessage(tr("数据导出成功！"));
        return;
    }
    OperatorPrompt::warning(nullptr, tr("提醒"), shortfall);
}

// The instrument answers a station it holds no raw data for with the stop reply. A station chosen
// alone ends the read-back; in a line or every line the station is passed with the notice and the
// next one asked for. True when the read-back has ended here.
bool MainWindow::endReadBackWithoutRawData()
{
    const int line = readBackStation.LineNum;
    const double station = readBackStation.StationNum;
    const QString notice = noRawDataNotice(line, station);
    if (exportMode == OneStation) {
        dropReadBack();
        snackbar->addMessage(notice);
        return true;
    }
    snackbar->addMessage(notice);
    readBackReport.unread(line, station, tr("不存在原始数据"));
    removeStationTextCopy();
    resetSampleRun();
    readBackGroups.clear();
    exportLineNum = line;
    exportStationNum = station;
    requestNextStation();
    return false;
}

// Every dead end of a read-back ends here: no connection, view or temporary recording is left
// behind and the window is idle again.
void MainWindow::abortReadBack(const QString &reason)
{
    OperatorPrompt::warning(nullptr, tr("提醒"), dropReadBackWithReport(reason));
}

// A read-back cut off (no progress, or the link lost) keeps the groups that came whole. The text
// for the operator: the reason, then what was saved and what was not read.
QString MainWindow::breakOffReadBack(const QString &reason)
{
    saveReadBackGroupsSoFar();
    return dropReadBackWithReport(reason);
}

QString MainWindow::dropReadBackWithReport(const QString &reason)
{
    const QString text = readBackReport.endedEarly(reason);
    dropReadBack();
    return text;
}

void MainWindow::dropReadBack()
{
    // The read-back is over before its data connections close: their closing cuts no group (a
    // cut would connect them anew for the next one).
    readBackGroups.clear();
    libCom->disconnectCom(COM_SELECT_DATA);
    dataModelIndex->discardCurrentTempSample();
    dataModelIndex->clearTempSampleData();
    clearDataViews();
    readBackReport.clear();
    endReadBack();
}
