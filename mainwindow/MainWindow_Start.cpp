// The watch of a run's start: from the click to the instrument's start notification of a group.
#include "mainwindow/MainWindow.h"

#include "common/Clock.h"
#include "common/Global_Variables.h"
#include "link/LibCom.h"
#include "mainwindow/ErrorWordRules.h"
#include "mainwindow/RunStateRules.h"
#include "mainwindow/RunTransferRules.h"
#include "mainwindow/StartWatch.h"
#include "mainwindow/ToolBarClickGuard.h"
#include "mainwindow/ToolBarStateMachine.h"
#include "mainwindow/WorkState.h"
#include "projectdata/DataModel_Index.h"
#include "shell/OperatorPrompt.h"

#include <QDebug>
#include <QTimer>

#include <utility>

namespace {

constexpr int idleWorkStatus = 0;
constexpr int busyWorkStatus = 1;
constexpr int errorWorkStatus = 2;

QString groupNotStartedText(int group, const QString &reason)
{
    if (reason.isEmpty())
        return QObject::tr("仪器没有开始第%1组采集！").arg(group);
    return QObject::tr("仪器没有开始第%1组采集：%2！").arg(group).arg(reason);
}

} // namespace

void MainWindow::setStartWatchInterval(int ms)
{
    startWatch->setInterval(ms);
}

// The group's start notification is awaited past its planned start; until that moment the
// instrument holds the start, and the operator may stop it.
void MainWindow::watchGroupStart()
{
    if (!taskIndexInRun())
        return;
    const CtrlParam &task = stationSampleInfo.sampleInfoList.at(taskIndex).ctrlParam;
    const qint64 now = Clock::currentSecsSinceEpoch();
    startRefusalReason.clear();
    startErrorAwaited = false;
    startWatch->arm(startWatchMs(task, now, machineTimeOffset, startWatch->interval()));
    if (plannedStartAhead(task, now, machineTimeOffset))
        runPhase.holdStart();
    showStartHeld();
}

void MainWindow::showStartHeld()
{
    if (toolBarStates->showStartHeld(runPhase.startHeld()))
        toolBarClickGuard->arm();
}

// The start sent got no notification: the instrument's status says whether it started. A status
// or groups request left unanswered means no start was sent: it is dropped.
void MainWindow::onStartNotificationOverdue()
{
    if (runPhase.groupStep() == RunPhase::StartSent && taskIndexInRun()) {
        qWarning().noquote() << "no start notification of group" << taskIndex + 1 << "in time: the status is asked";
        startWatch->awaitStatus();
        libCom->sendGetMachineStatus();
        return;
    }
    if (!runPhase.startRequested())
        return;
    tellGroupNotStarted(endUnstartedGroup());
}

// Not even the status came: the instrument may be sampling without a word, so the operator may
// stop it. An instrument that answered with its error state samples nothing: only its word did
// not come.
void MainWindow::onStartStatusOverdue()
{
    if (runPhase.groupStep() != RunPhase::StartSent || !taskIndexInRun())
        return;
    const bool errorState = startErrorAwaited;
    const int group = endUnstartedGroup();
    if (errorState) {
        tellGroupNotStarted(group);
        return;
    }
    if (askYesNo(tr("温馨提示"), tr("仪器没有回应第%1组的开始采集，是否停止仪器采集?").arg(group),
                 DefaultAnswer::No)
            != QMessageBox::Yes
        || !libCom->isNetWorkConnected())
        return;
    leftRunStopping = true;
    libCom->sendSampleStop();
}

// The status asked about an overdue start: busy takes the group as started, idle ends it. The
// error state ends it too, once its word has said why (or the watch has run out waiting for it).
bool MainWindow::decideOverdueStart(int workStatus)
{
    if (!startWatch->awaitsStatus() || runPhase.groupStep() != RunPhase::StartSent || !taskIndexInRun())
        return false;
    if (workStatus == busyWorkStatus) {
        qWarning().noquote() << "group" << taskIndex + 1 << "taken as started on a busy report";
        takeGroupStarted();
        return true;
    }
    if (workStatus == errorWorkStatus) {
        if (!std::exchange(startErrorAwaited, true)) {
            startWatch->awaitStatus();
            requestErrorWord();
        }
        return true;
    }
    if (workStatus != idleWorkStatus)
        return false;
    tellGroupNotStarted(endUnstartedGroup());
    return true;
}

// An error word that comes while a group's start is awaited says why the instrument does not
// start it; the one the error state waited for ends the group. Returns that group (from 1), 0
// for none.
int MainWindow::takeStartRefusal(uint32_t errorWord)
{
    if (runPhase.groupStep() != RunPhase::StartSent || !taskIndexInRun())
        return 0;
    startRefusalReason = errorWordReason(errorWord);
    return startErrorAwaited ? endUnstartedGroup() : 0;
}

void MainWindow::tellGroupNotStarted(int group)
{
    OperatorPrompt::warning(nullptr, tr("提醒"), groupNotStartedText(group, startRefusalReason));
}

void MainWindow::takeGroupStarted()
{
    startWatch->stop();
    currentSampleInfo = stationSampleInfo.sampleInfoList.at(taskIndex);
    if (runOnLine)
        showOnlineRunStart();
    else
        showOfflineRunStart();
    runPhase.setGroupStep(RunPhase::GroupSampling);
    armSamplingWatch();
}

// The instrument did not start the group asked for, nor does it start the ones after it: an
// online run ends with the groups it has (the others told as not recorded), a start in flight is
// dropped. Returns the group's number (from 1).
int MainWindow::endUnstartedGroup()
{
    const int group = taskIndex + 1;
    startWatch->stop();
    startErrorAwaited = false;
    const RunPhase::Phase phase = runPhase.phase();
    if (phase != RunPhase::Sampling && phase != RunPhase::TrialRun) {
        dropWaitingStart();
        return group;
    }
    samplingWatch->stop();
    while (taskIndexInRun()) {
        finishGroupTransfer(TransferNotStarted);
        closeGroup();
    }
    finishRun();
    return group;
}

// A start in flight cannot be confirmed without the connection: it is dropped, and an instrument
// that got an online start is stopped once reached again (an offline run goes on by itself). The
// first station of an over-water run, whose start is in flight before the run's phase, is left to
// the instrument as the run's later stations are.
void MainWindow::endStartOnLostConnection()
{
    if (!runPhase.starting())
        return;
    const bool sent = runPhase.groupStep() == RunPhase::StartSent;
    runLeftOnInstrument = runOnLine && sent;
    if (sent && startedWorkState(runOnLine, watchMachineType) == WORK_OVERWATER_SAMPLING)
        leaveOverWaterStation();
    dropWaitingStart();
}

// The data connections are closed by the stop's own handling.
bool MainWindow::keepReceivedGroupsOnStop()
{
    if (realSample != 1 || !transferDoneFlags.contains(TransferReceived))
        return false;
    samplingWatch->stop();
    startWatch->stop();
    // A group whose blocks were arriving is not whole.
    if (taskIndexInRun() && transferDoneFlags.at(taskIndex) != TransferReceived)
        dataModelIndex->discardCurrentTempSample();
    for (int group = taskIndex; group < transferDoneFlags.size(); ++group)
        transferDoneFlags[group] = TransferGivenUp;
    taskIndex = transferDoneFlags.size();
    runPhase.setGroupStep(RunPhase::NoGroup);
    enterPhase(RunPhase::SaveChoice);
    showGroupButtons();
    updateSaveEnabled();
    return true;
}

bool MainWindow::answerStillApplies(RunPhase::Action action)
{
    return !refuseIn(action) && libCom->isNetWorkConnected();
}
