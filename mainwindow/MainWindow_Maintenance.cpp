// Instrument maintenance (storage, update, format, log, power) and the developer mode.
#include "mainwindow/MainWindow.h"

#include "common/Global_Variables.h"
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "link/LibCom.h"
#include "mainwindow/BusyDialog.h"
#include "mainwindow/DeveloperPassword.h"
#include "mainwindow/Form_SystemInfo.h"
#include "shell/OperatorPrompt.h"
#include "shell/chrome/QtMaterialSnackbar.h"
#include "ui_MainWindow.h"

#include <QTimer>

namespace {

constexpr int listingForStorage = 3;
constexpr int clicksForPassword = 7;
// How long an answer is awaited without a sign of the instrument, as a transfer is; formatting
// the card may take longer.
constexpr int maintenanceWaitMs = TransferWatchdog::intervalMs;
constexpr int formatWaitMs = 3 * TransferWatchdog::intervalMs;
int logoClickCount = 0; // program-wide, as the logo is

// Refuses an instrument operation while there is no link; true when refused.
bool refuseUnconnected(bool connected)
{
    if (!connected)
        OperatorPrompt::warning(nullptr, QObject::tr("提醒"), QObject::tr("请先连接网络！"));
    return !connected;
}

const QString &formatConfirmLabel()
{
    static const QString label = QObject::tr(
        "<p>该行为 <strong>无法</strong> 被撤回。这将永久删除机器内 <strong>所有工程文件</strong> 包括离线文件。</p>"
        "<p>请勿在野外进行该操作，恢复过程中仪器会进行多次重启，请勿断电！</p>"
        "<p>请输入 <font color=\"red\">恢复</font> 以确认。</p>");
    return label;
}

} // namespace

void MainWindow::createMaintenanceWaits()
{
    const auto nothing = [] { return qint64(0); };
    deletionWait = new MaintenanceWait(maintenanceWaitMs, nothing, this);
    formatWait = new MaintenanceWait(formatWaitMs, nothing, this);
    logWait = new MaintenanceWait(maintenanceWaitMs, [this] { return libCom->logBytesArrived(); }, this);
    connect(deletionWait, &MaintenanceWait::ended, this, &MainWindow::onDeletionWaitEnded);
    connect(formatWait, &MaintenanceWait::ended, this, &MainWindow::onFormatWaitEnded);
    connect(logWait, &MaintenanceWait::ended, this, &MainWindow::onLogWaitEnded);
}

void MainWindow::setMaintenanceWatchInterval(int ms)
{
    for (MaintenanceWait *wait : {deletionWait, formatWait, logWait})
        wait->setInterval(ms);
}

// Maintenance ends with the last wait of a deletion or a format; the status poll, stopped for a
// format or a log, runs again once nothing waits.
void MainWindow::restAfterMaintenanceWait()
{
    if (deletionWait->waiting() || formatWait->waiting() || logWait->waiting())
        return;
    if (runPhase.phase() == RunPhase::Maintenance)
        enterRestingPhase();
    if (connected)
        startStatusPoll();
}

// Nothing the instrument would answer can come over a lost link.
void MainWindow::endMaintenanceWaits()
{
    for (MaintenanceWait *wait : {deletionWait, formatWait, logWait})
        wait->end(MaintenanceWait::NoLink);
}

void MainWindow::onSlotMachineSettingAction()
{
    if (refuseUnconnected(connected) || refuseIn(RunPhase::StorageManagement))
        return;
    if (askYesNo(tr("温馨提示"), tr("请确认是否进入仪器内存管理操作?"), DefaultAnswer::Yes) != QMessageBox::Yes
        || !answerStillApplies(RunPhase::StorageManagement))
        return;
    libCom->sendGetDiskSpaceFile();
    listingPurpose = listingForStorage;
}

// The deletion is sent, and maintenance entered, only while the instrument can still be reached.
void MainWindow::onSlotInstrumentDiskSpaceDelete(QByteArray *request)
{
    if (!libCom || !request || request->isEmpty() || !answerStillApplies(RunPhase::StorageManagement))
        return;
    libCom->sendDataDelete(request);
    enterPhase(RunPhase::Maintenance);
    dialogDiskSpaceDelete->clearProjectTree();
    dialogDiskSpaceDelete->mayClose = true;
    dialogDiskSpaceDelete->close();
    deletionWait->begin();
    deletionWait->showBusy(tr("内存删除过程正在进行中..."), BusyDialogFrame::OwnFlagsWithClose);
}

void MainWindow::onSlotInstrumentDiskSpaceDeleteCancel()
{
    resetSampleRun();
}

void MainWindow::onSlotSystemUpdateAction()
{
    refuseUnconnected(connected);
}

void MainWindow::onSlotSDCardFormatAction()
{
    if (refuseUnconnected(connected) || refuseIn(RunPhase::Format))
        return;
    bool ok = false;
    const QString typed =
        OperatorPrompt::getText(this, tr("你真的确定吗？"), formatConfirmLabel(), tr("请认真阅读上方文字"), &ok);
    if (!ok || typed != tr("恢复") || !answerStillApplies(RunPhase::Format))
        return;
    if (projectOpened)
        ui->tbtnCloseProject->click();
    statusPollTimer->stop();
    libCom->sendSDCardFormat();
    enterPhase(RunPhase::Maintenance);
    formatWait->begin();
}

// One log export at a time.
void MainWindow::onSlotExportLogFileAction()
{
    if (refuseUnconnected(connected) || logWait->waiting())
        return;
    if (askYesNo(tr("温馨提示"), tr("请确认是否导出Log文件?"), DefaultAnswer::Yes) != QMessageBox::Yes
        || !connected || logWait->waiting())
        return;
    statusPollTimer->stop();
    logExport.begin(InstrumentLogExport::folderIn(appDirPath));
    libCom->sendExportLog();
    logWait->begin();
}

// The connection loss that follows is the instrument switching off.
void MainWindow::onSlotPowerOffAction()
{
    if (refuseIn(RunPhase::PowerOff))
        return;
    if (askYesNo(tr("温馨提示"), tr("请确认是否关闭仪器电源?"), DefaultAnswer::No) != QMessageBox::Yes
        || !answerStillApplies(RunPhase::PowerOff))
        return;
    statusPollTimer->stop();
    poweringOff = true;
    libCom->sendPowerOff();
}

// An answer that comes after its wait has ended changes nothing.
void MainWindow::onSlotDeviceSpaceDeleteOver()
{
    deletionWait->end(MaintenanceWait::Answered);
}

// The storage dialog comes back with the new listing after an answered deletion.
void MainWindow::onDeletionWaitEnded(MaintenanceWait::End how)
{
    restAfterMaintenanceWait();
    if (how == MaintenanceWait::TimedOut)
        OperatorPrompt::warning(nullptr, tr("提醒"), tr("仪器没有回应内存删除，删除的结果未知！"));
    if (how != MaintenanceWait::Answered)
        return;
    resetSampleRun();
    libCom->sendGetDiskSpaceFile();
    listingPurpose = listingForStorage;
}

void MainWindow::onSlotPrepareForSDCardFormat()
{
    if (formatWait->waiting())
        formatWait->showBusy(tr("仪器内存正在格式化中..."), BusyDialogFrame::CloseAndCustomizeOnly);
}

void MainWindow::onSlotSDCardFormatSucceed()
{
    formatWait->end(MaintenanceWait::Answered);
}

void MainWindow::onFormatWaitEnded(MaintenanceWait::End how)
{
    restAfterMaintenanceWait();
    if (how == MaintenanceWait::Answered)
        snackbar->addMessage(tr("仪器正在进行恢复出厂设置！"));
    else if (how == MaintenanceWait::TimedOut)
        OperatorPrompt::warning(nullptr, tr("提醒"), tr("仪器没有回应恢复出厂设置，请检查仪器的状态！"));
}

void MainWindow::onSlotExportLogComConnected() {}

void MainWindow::onSlotExportLogComDisconnected()
{
    if (logWait->waiting())
        logExport.connectionClosed();
    libCom->notifyExportLogEnd();
}

// A log connection that cannot be started is reported; no log comes then, nor the instrument's
// reply.
void MainWindow::onSlotPrepareForExportLog()
{
    if (!logWait->waiting())
        return;
    libCom->openExportLogCom(machineAddress);
    if (!libCom->connectCom(COM_SELECT_EXPORT_LOG)) {
        logWait->end(MaintenanceWait::NoLink);
        OperatorPrompt::critical(nullptr, tr("通讯出错"), tr("日志端口未成功连接！"));
        return;
    }
    logWait->showBusy(tr("正在导出Log文件..."), BusyDialogFrame::OwnFlagsWithClose);
}

// The log connection is closed on every path, so the instrument is never left waiting.
void MainWindow::onSlotExportLogFileData(char *data, int length)
{
    if (!data || length <= 0)
        return;
    if (logWait->waiting()) {
        logWait->feed();
        logExport.store(data, length);
    }
    libCom->disconnectCom(COM_SELECT_EXPORT_LOG);
}

void MainWindow::onSlotExportLogFileSucceed()
{
    logWait->end(MaintenanceWait::Answered);
}

// A log that arrived whole is stored, whatever ended the wait; else the operator is told why
// there is none.
void MainWindow::onLogWaitEnded(MaintenanceWait::End how)
{
    libCom->disconnectCom(COM_SELECT_EXPORT_LOG);
    restAfterMaintenanceWait();
    if (logExport.stored()) {
        snackbar->addMessage(logExport.storedText());
        return;
    }
    const QString failure = logExport.failureText(how);
    if (!failure.isEmpty())
        OperatorPrompt::warning(nullptr, tr("提醒"), failure);
}

// Each seventh click on the logo asks for the password; every other click leaves developer mode.
void MainWindow::onTryDeveloperMode()
{
    if (++logoClickCount < clicksForPassword) {
        developerMode = false;
        applyDeveloperMode(false);
        return;
    }
    logoClickCount = 0;
    askDeveloperPassword();
}

void MainWindow::askDeveloperPassword()
{
    bool ok = false;
    const QString typed = OperatorPrompt::getPassword(this, tr("密码验证"), tr("请输入开发者密码:"), &ok);
    if (!ok)
        return;
    developerMode = DeveloperPassword::installed().matches(typed);
    if (developerMode)
        snackbar->addMessage(tr("欢迎进入开发者模式！"));
    applyDeveloperMode(developerMode);
}

// The log export and the developer's observation modes are offered only in developer mode.
void MainWindow::applyDeveloperMode(bool enabled)
{
    ui->tbtnExportLog->setVisible(enabled);
    formSystemInfo->setDeveloperMode(enabled);
}
