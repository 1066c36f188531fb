// Connection to the instrument, status polling and the error word.
#include "mainwindow/MainWindow.h"

#include "common/Global_Variables.h"
#include "dialogs/Dialog_SampleTask.h"
#include "link/LibCom.h"
#include "mainwindow/ErrorWordRules.h"
#include "mainwindow/Form_StatusBar.h"
#include "mainwindow/InstrumentVersionRules.h"
#include "mainwindow/RunStateRules.h"
#include "mainwindow/RunTransferRules.h"
#include "mainwindow/SettingsFileCopy.h"
#include "mainwindow/WorkState.h"
#include "projectdata/DataModel_Index.h"
#include "shell/OperatorPrompt.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QTimer>

#include <cstring>
#include <utility>

namespace {
const QString hardwareVersionKey = QStringLiteral("SystemConfig/HardwareVer");
constexpr int busyWorkStatus = 1;
} // namespace

// A second click while connected or while the connection is being made does nothing.
void MainWindow::connnectNetwork()
{
    if (connected || connecting)
        return;
    libCom->openControlCom(machineAddress);
    if (!libCom->connectCom(COM_SELECT_CONTROL)) {
        OperatorPrompt::critical(this, tr("网络错误"), tr("控制通信端口连接失败"));
        return;
    }
    connecting = true;
    connectWatch->start(connectWaitMs);
}

// An instrument still starting refuses at once; an address that answers nothing is given up
// after the wait. Either way the next click tries again.
void MainWindow::onConnectFailed()
{
    if (!connecting)
        return;
    connecting = false;
    connectWatch->stop();
    libCom->abortControlCom();
    OperatorPrompt::critical(this, tr("网络错误"), connectFailedText());
}

void MainWindow::setConnectWaitInterval(int ms)
{
    connectWaitMs = ms;
}

void MainWindow::setSilentLinkInterval(int ms)
{
    silentLinkMs = ms;
}

void MainWindow::disconnectNetwork()
{
    if (runPhase.startHeld()) {
        OperatorPrompt::information(nullptr, tr("提醒"), tr("仪器正在等待协同采集的开始时间，请先停止采集再断开网络！"));
        return;
    }
    if (runPhase.starting()) {
        OperatorPrompt::information(nullptr, tr("提醒"), RunPhase::startingText());
        return;
    }
    if (const auto refusal = disconnectRefusal(runPhase.workState())) {
        OperatorPrompt::information(nullptr, tr("提醒"), *refusal);
        return;
    }
    userDisconnect = true;
    libCom->disconnectCom(COM_SELECT_ALL);
}

void MainWindow::onSlotNetWorkConnected()
{
    connecting = false;
    connectWatch->stop();
    unansweredPolls = 0;
    // A station of an over-water run cut off with the connection samples on by itself: it is
    // not offered to be stopped as a stranger's run (a start clicked meanwhile still offers it).
    foreignRunAsked = std::exchange(overWaterStationLeft, false);
    poweringOff = false;
    libCom->sendGetSystemInfo();
    setNetworkUiState(true);
    userDisconnect = false;
    if (runPhase.workState() == WORK_IDLE)
        libCom->sendAdjustTime();
    else
        libCom->sendGetMachineStatus();
    startStatusPoll();
}

// Nothing the instrument would send can come any more: the answer to a deletion or a format, an
// online run's groups and a read-back's. An online run ends with what it has received, and a
// read-back ends; both with the connection's box alone.
void MainWindow::onSlotNetWorkDisconnected()
{
    connecting = false;
    connectWatch->stop();
    leftRunStopping = false;
    setNetworkUiState(false);
    endStartOnLostConnection();
    endMaintenanceWaits();
    if (runPhase.phase() == RunPhase::OverWater)
        leaveOverWaterStation();
    if (userDisconnect) {
        endRunOnLostConnection();
        return;
    }
    libCom->forceDisconnectCom(COM_SELECT_ALL);
    endRunOnLostConnection();
    QString lost = tr("网络断开！请确认网线接好后重新连接！");
    if (runPhase.phase() == RunPhase::ReadBack)
        lost = breakOffReadBack(lost);
    if (std::exchange(poweringOff, false))
        OperatorPrompt::information(nullptr, tr("提醒"), tr("仪器已关机！"));
    else
        OperatorPrompt::critical(nullptr, tr("出错"), lost);
}

void MainWindow::startStatusPoll()
{
    unansweredPolls = 0;
    statusPollTimer->start(pollIntervalMs);
}

void MainWindow::onSlotAdjustTimeOver()
{
    startStatusPoll();
    libCom->sendGetMachineStatus();
}

// The bits are handled on a copy of the new sticky bits, stored before the first box, so a word
// that arrives while a box is open finds them set. A group the word ends is told after its boxes,
// with the word's reason.
void MainWindow::onSlotErrorCode(uint32_t errorCode)
{
    const int notStarted = takeStartRefusal(errorCode);
    handlingErrorWord = true;
    handleErrorWord(errorCode);
    handlingErrorWord = false;
    if (notStarted > 0)
        tellGroupNotStarted(notStarted);
}

void MainWindow::handleErrorWord(uint32_t errorCode)
{
    const ErrorWordReaction reaction =
        errorWordReaction(errorCode, stickyErrorBits, connected, lastMachineStatus.gpsStatus);
    stickyErrorBits = reaction.stickyBits;
    if (reaction.disableStart)
        ui->tbtnStartSample->setEnabled(false);
    for (const ErrorReactionStep &step : reaction.steps) {
        bool restart = step.followUp == ErrorFollowUp::Restart;
        if (step.showsBox && step.kind == ErrorBoxKind::RestartQuestion)
            restart = OperatorPrompt::question(nullptr, step.title, step.text, DefaultAnswer::No);
        else if (step.showsBox && step.kind == ErrorBoxKind::Warning)
            OperatorPrompt::warning(nullptr, step.title, step.text);
        else if (step.showsBox)
            OperatorPrompt::critical(nullptr, step.title, step.text);
        if (restart)
            libCom->sendRestart();
        else if (step.followUp == ErrorFollowUp::ClearFlags || step.followUp == ErrorFollowUp::RestartOrClear)
            libCom->sendErrorFlagClear();
    }
}

// No further request goes out while a word is being handled.
void MainWindow::requestErrorWord()
{
    if (!handlingErrorWord)
        libCom->sendGetErrorCode();
}

void MainWindow::onSlotSystemInfo(SystemInfo info)
{
    if (!firmwareAccepted(info.firmwareVersion)) {
        if (libCom->isNetWorkConnected())
            disconnectNetwork();
        ui->tbtnConnectNetwork->setEnabled(false);
        OperatorPrompt::critical(nullptr, tr("仪器固件版本"), firmwareRefusalText(info.firmwareVersion));
    }
    checkHardwareVersion(info.hardwareVersion);
}

void MainWindow::checkHardwareVersion(float reported)
{
    SettingsValues &settings = systemConfig->settings();
    const HardwareVersionOutcome outcome = hardwareVersionOutcome(reported, settings.value(hardwareVersionKey));
    if (outcome.oldGainLists) {
        useOldHardwareGainLists();
        dialogSampleTask->updateGainListAndPresetTasks();
    }
    settings.setValue(hardwareVersionKey, outcome.storedText);
    if (!outcome.closeProgram) {
        tellSystemConfigFailure(writeChangedSystemConfig());
        return;
    }
    taskList.clear();
    dialogSampleTask->clearTaskList();
    saveSystemConfig();
    OperatorPrompt::critical(nullptr, tr("软件即将关闭"), outcome.closeText);
    closeConfirmed = true;
    close();
}

void MainWindow::onSlotProjectConfiged()
{
    projectConfigured = true;
}

void MainWindow::onSlotMachineStatus(void *status)
{
    std::memcpy(&lastMachineStatus, status, sizeof(MachineStatus));
    lastStatusOfOwnWork = runPhase.explainsBusyInstrument();
    unansweredPolls = 0;
    const StatusErrorBits bits = statusErrorBits(stickyErrorBits, lastMachineStatus);
    stickyErrorBits = bits.stickyBits;
    ui->tbtnStartSample->setEnabled(bits.startEnabled);
    formStatusBar->setMachineStatus(lastMachineStatus);
    if (stopRunLeftOnInstrument(lastMachineStatus.workStatus) || decideOverdueStart(lastMachineStatus.workStatus)
        || offerStopOfForeignRun(lastMachineStatus.workStatus))
        return;
    switch (statusReportAction(lastMachineStatus.workStatus, runPhase.startWaits())) {
    case StatusReportAction::DropStart:
        dropWaitingStart();
        OperatorPrompt::critical(nullptr, tr("仪器状态提醒"), busyStartText());
        return;
    case StatusReportAction::FetchErrorWord:
        requestErrorWord();
        return;
    case StatusReportAction::Nothing:
        return;
    case StatusReportAction::Idle:
        break;
    }
    // The poll stops for a read-back; a report to a request sent before it does not end it.
    if (runPhase.phase() == RunPhase::ReadBack)
        return;
    endRunOnIdleReport();
    handleIdleReport();
}

// A run ended here when the connection was lost; the instrument, reached again, may still be
// running it and would refuse every start. It is stopped and keeps the groups it holds. Until the
// stop is answered, busy reports (to requests sent before it) do not drop a start clicked meanwhile.
bool MainWindow::stopRunLeftOnInstrument(int workStatus)
{
    if (leftRunStopping) {
        leftRunStopping = workStatus == 1;
        return leftRunStopping;
    }
    if (!runLeftOnInstrument || runPhase.isRun())
        return false;
    runLeftOnInstrument = false;
    if (workStatus != 1)
        return false;
    leftRunStopping = true;
    libCom->sendSampleStop();
    return true;
}

// The instrument runs what this window did not start (a run of the program before it was closed
// or restarted, or one given up here) and refuses every start until it ends: the operator is told
// and may stop it, once while it stays busy. A start waiting for the status is dropped. The later
// groups of this window's offline run are its own until the instrument is idle.
bool MainWindow::offerStopOfForeignRun(int workStatus)
{
    if (workStatus != busyWorkStatus) {
        foreignRunAsked = false;
        offlineGroupsGoOn = false;
        return false;
    }
    if (runPhase.explainsBusyInstrument() || offlineGroupsGoOn || std::exchange(foreignRunAsked, true))
        return false;
    if (runPhase.startWaits())
        dropWaitingStart();
    askToStopForeignRun();
    return true;
}

// The stop keeps the groups the instrument has stored; busy reports are quiet until it is idle,
// and the idle report then goes on as usual (the project configuration first).
void MainWindow::askToStopForeignRun()
{
    if (askYesNo(tr("温馨提示"), foreignRunStopQuestion()) != QMessageBox::Yes || !libCom->isNetWorkConnected()
        || runPhase.explainsBusyInstrument())
        return;
    leftRunStopping = true;
    libCom->sendSampleStop();
}

// A start clicked while the instrument is known busy with such a run offers the stop again (a
// run ended here when the connection was lost is stopped without asking). Known busy means by a
// report that came after this window's own run ended; after a busy report of that run the start
// goes on, and the status it asks for decides.
bool MainWindow::offerStopBeforeStart()
{
    if (!connected || leftRunStopping || runLeftOnInstrument || offlineGroupsGoOn
        || lastMachineStatus.workStatus != busyWorkStatus || lastStatusOfOwnWork
        || runPhase.explainsBusyInstrument())
        return false;
    askToStopForeignRun();
    return true;
}

// An idle instrument makes no run: a run phase ends as its own end or the stop answer would.
// The over-water repetition is idle between its stations and goes on; idle while a station is
// sampled, it has sampled the station (its reply lost, or its later groups done).
void MainWindow::endRunOnIdleReport()
{
    switch (runPhase.phase()) {
    case RunPhase::OverWater:
        if (runPhase.groupStep() == RunPhase::GroupSampling && !stopSent)
            repeatOverWaterStation();
        return;
    case RunPhase::Offline:
        endOfflineRun();
        return;
    case RunPhase::TrialRun:
        endTrialRun();
        return;
    case RunPhase::Sampling:
        onSlotSampleStopped();
        return;
    default:
        return;
    }
}

void MainWindow::handleIdleReport()
{
    const IdleReportAction action = idleReportAction(projectConfigured, projectOpened, runPhase.startWaits());
    if (action == IdleReportAction::SendGroupsRequest) {
        QByteArray request =
            groupsRequestText(stationSampleInfo.ProjectId, stationSampleInfo.LineNum, stationSampleInfo.StationNum);
        runPhase.setGroupStep(RunPhase::GroupsAsked);
        libCom->sendGetSampleGroupsNum(&request);
    } else if (action == IdleReportAction::SendProjectConfig) {
        sendProjectConfig();
    }
}

// The project's configuration, sent until the instrument confirms it. One that cannot be read
// whole is not sent: the operator is told, once for each file and reason, and the polls try again.
void MainWindow::sendProjectConfig()
{
    const QString path = dataModelIndex->getProjectConfigFilePath();
    QString unread;
    if (libCom->sendProjectConfigFile(path, &unread) || unread.isEmpty()) {
        projectConfigUnreadTold.clear();
        return;
    }
    const QString text = tr("工程配置文件%1无法读取（%2），没有发给仪器：仪器确认工程配置之前不能采集。\n"
                            "可能是工程所在的介质或网络共享没有正常应答，请等它恢复正常，程序会再次发送。")
                             .arg(QDir::toNativeSeparators(path), unread);
    if (std::exchange(projectConfigUnreadTold, text) != text)
        OperatorPrompt::warning(nullptr, tr("提示"), text);
}

void MainWindow::onSlotDeviceErrorFlagClear()
{
    OperatorPrompt::critical(nullptr, tr("仪器状态提醒"), tr("仪器错误标志清除成功！"));
}

// A link that goes quiet without closing (a cut cable, a dead battery) closes nothing here: after
// a few status requests and the silence bound without any report it is taken as lost.
void MainWindow::onTimeOut()
{
    if (libCom->isNetWorkConnected()) {
        ++unansweredPolls;
        if (unansweredPolls > minUnansweredPolls && qint64(unansweredPolls - 1) * pollIntervalMs >= silentLinkMs) {
            dropSilentLink();
            return;
        }
        libCom->sendGetMachineStatus();
        connected = true;
        return;
    }
    statusPollTimer->stop();
    connected = false;
}

void MainWindow::dropSilentLink()
{
    qWarning().noquote() << unansweredPolls - 1 << "status requests unanswered: the connection is taken as lost";
    statusPollTimer->stop();
    // The link tells the loss, once, whatever connection closes with it.
    libCom->dropLink();
}

void MainWindow::refreshNetworkState()
{
    connected = libCom->isNetWorkConnected();
    setNetworkUiState(connected);
    switchDisplayView(0);
}

void MainWindow::setNetworkUiState(bool connectedNow)
{
    connected = connectedNow;
    ui->tbtnConnectNetwork->setVisible(!connectedNow);
    ui->tbtnDisconnectNetwork->setVisible(connectedNow);
    ui->tbtnPowerOff->setVisible(connectedNow);
    const QList<QWidget *> needConnection{ui->tbtnPreSampleData, ui->tbtnStartSample,   ui->tbtnStopSample,
                                          ui->tbtnExportData,    ui->tbtnMemoryManage,  ui->tbtnSDCardFormat,
                                          ui->lineEdit_LineNum,  ui->lineEdit_StationNum};
    for (QWidget *widget : needConnection)
        widget->setEnabled(connectedNow);
    formStatusBar->setNetworkConnected(connectedNow);
}
