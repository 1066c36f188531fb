// The settings file "systemConfig.ini" and the option slots of the system configuration page.
#include "mainwindow/MainWindow.h"

#include "common/FileStatus.h"
#include "common/Global_Constants.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_InputsSetting.h"
#include "dialogs/Dialog_OthersSetting.h"
#include "dialogs/Dialog_SampleTask.h"
#include "mainwindow/Form_StationInfo.h"
#include "mainwindow/Form_SystemInfo.h"
#include "mainwindow/HardwareGains.h"
#include "mainwindow/RecentProjects.h"
#include "mainwindow/SettingsFileCopy.h"
#include "mainwindow/StoredTasks.h"
#include "mainwindow/SystemConfigFile.h"
#include "shell/OperatorPrompt.h"
#include "shell/chrome/QtMaterialSnackbar.h"
#include "views/Form_ProcessDataViewSet.h"
#include "views/Form_TimeSeriesViewSet.h"

#include <QDebug>
#include <QDir>

#include <utility>

namespace {

QString recentKey(int slot)
{
    return QStringLiteral("RecentOpenProjectPath%1").arg(slot);
}

QString systemKey(const char *name)
{
    return QStringLiteral("SystemConfig/") + QLatin1String(name);
}

// A project file there, or one whose status read failed (a stick or share that does not answer
// now): only a path known to name no file leaves the recent projects.
bool mayBeProjectFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const FileStatus status = FileStatus::of(path);
    return status.isFile() || status.failed();
}

struct InputKey
{
    const char *key;
    QString ChannelInputsConfig::*name;
};

const InputKey inputKeys[] = {
    {"HxInputNum", &ChannelInputsConfig::HxInputNum}, {"HyInputNum", &ChannelInputsConfig::HyInputNum},
    {"E0InputNum", &ChannelInputsConfig::E0InputNum}, {"E1InputNum", &ChannelInputsConfig::E1InputNum},
    {"E2InputNum", &ChannelInputsConfig::E2InputNum},
};

// The stored value of the key, or, when it is absent, the current one written back.
QVariant readOrWriteBack(SettingsValues &settings, const QString &key, const QVariant &current)
{
    if (settings.contains(key))
        return settings.value(key);
    settings.setValue(key, current);
    return current;
}

} // namespace

void MainWindow::loadSystemConfig()
{
    QString unreadable;
    systemConfig = SystemConfigFile::open(appDirPath + QStringLiteral("/systemConfig.ini"), &unreadable);
    QStringList refused{unreadable};
    loadRecentProjects();
    refused << loadMachineAddress();
    loadWatchMachineMode();
    loadChannelInputs();
    loadStationStep();
    loadSampleOnLine();
    loadHardwareVersion();
    refused << loadTasks();
    refused << writeChangedSystemConfig();
    refused.removeAll(QString());
    if (!refused.isEmpty())
        OperatorPrompt::warning(nullptr, tr("提示"), refused.join(QLatin1Char('\n')));
}

// A slot that is empty, names no file or repeats an earlier one is blanked in place.
void MainWindow::loadRecentProjects()
{
    SettingsValues &settings = systemConfig->settings();
    recentProjects.clear();
    for (int slot = 1; slot <= maxRecentProjects; ++slot) {
        const QString path = settings.value(recentKey(slot)).toString();
        if (!settings.contains(recentKey(slot)) || !mayBeProjectFile(path) || recentProjects.contains(path)) {
            settings.setValue(recentKey(slot), QString());
            continue;
        }
        recentProjects.append(path);
    }
}

// An address that is refused stays in the file as the operator typed it; the default one is used.
QString MainWindow::loadMachineAddress()
{
    SettingsValues &settings = systemConfig->settings();
    const QString ip = readOrWriteBack(settings, systemKey("IPAddress"), machineAddress.IP).toString();
    const QString port = readOrWriteBack(settings, systemKey("PortNumber"), machineAddress.port).toString();
    const QString refusal = SystemConfigFile::addressRefusal(ip, port);
    if (!refusal.isEmpty())
        return refusal + tr("仍使用地址%1，端口%2。").arg(machineAddress.IP).arg(machineAddress.port);
    machineAddress.IP = ip;
    machineAddress.port = quint16(port.trimmed().toInt());
    return QString();
}

void MainWindow::loadWatchMachineMode()
{
    const QString key = readOrWriteBack(systemConfig->settings(), systemKey("WatchMachineMode"),
                                        watchMachineModeList.value(watchMachineType))
                            .toString();
    const int mode = watchMachineModeList.indexOf(key);
    if (mode >= 0)
        watchMachineType = mode;
    formSystemInfo->setWatchMachineType(watchMachineType);
}

void MainWindow::loadChannelInputs()
{
    SettingsValues &settings = systemConfig->settings();
    ChannelInputsConfig inputs = channelInputsConfig;
    for (const InputKey &entry : inputKeys)
        inputs.*entry.name = readOrWriteBack(settings, systemKey(entry.key), inputs.*entry.name).toString();
    dialogInputsSetting->setChannelInputsConfig(inputs);
    formSystemInfo->setChannelInputsConfig(inputs);
}

void MainWindow::loadStationStep()
{
    SettingsValues &settings = systemConfig->settings();
    StationNumAutoConfig step = stationNumAutoConfig;
    step.StationNumAutoEnable =
        readOrWriteBack(settings, systemKey("StationNumAutoEnable"), step.StationNumAutoEnable).toBool();
    step.StationNumAutoStepSize =
        readOrWriteBack(settings, systemKey("StationNumAutoStepSize"), step.StationNumAutoStepSize).toDouble();
    dialogOthersSetting->setStationNumAutoConfig(step);
}

void MainWindow::loadSampleOnLine()
{
    sampleOnLine =
        readOrWriteBack(systemConfig->settings(), systemKey("SampleOnLineSelect"), sampleOnLine ? 1 : 0).toBool();
    dialogSampleTask->setSampleOnLineSelect(sampleOnLine ? 1 : 0);
}

// Only the connection writes the version; without one the current gain lists apply.
void MainWindow::loadHardwareVersion()
{
    followHardwareVersion(hardwareVersionForGains(systemConfig->settings().value(systemKey("HardwareVer"))));
}

void MainWindow::followHardwareVersion(double version)
{
    if (selectGainListsForHardware(version))
        dialogSampleTask->updateGainListAndPresetTasks();
}

QStringList MainWindow::loadTasks()
{
    QStringList dropped;
    taskList = readStoredTasks(systemConfig->settings(), &dropped);
    dialogSampleTask->setTaskList(taskList);
    return dropped;
}

void MainWindow::saveSystemConfig()
{
    saveRecentProjects();
    saveSystemGroup();
    saveTasks();
    tellSystemConfigFailure(writeSystemConfig());
}

// The file is replaced only by a whole new one. A failure keeps it as it was and is told once
// until a write succeeds again: a close after a start that could not write tells nothing new. It
// is also logged, for a close that nobody attends.
QString MainWindow::writeSystemConfig()
{
    QString error;
    if (systemConfig->save(&error)) {
        systemConfigFailureTold = false;
        return QString();
    }
    if (std::exchange(systemConfigFailureTold, true))
        return QString();
    // Settings the start could not read are not written in this run at all.
    const QString then = systemConfig->readFailed()
                             ? tr("文件未改动。磁盘恢复正常后，重新启动程序即可读入并保存设置。")
                             : tr("文件中仍是上次保存的设置。磁盘恢复正常（如腾出空间）后，"
                                  "再次保存设置（确认采集任务或关闭程序）即可写入。");
    const QString failure =
        tr("设置无法保存到文件：\n%1\n（%2）\n").arg(QDir::toNativeSeparators(systemConfig->fileName()), error) + then;
    qWarning().noquote() << failure;
    return failure;
}

// A start that only read the settings writes nothing.
QString MainWindow::writeChangedSystemConfig()
{
    return systemConfig->changed() ? writeSystemConfig() : QString();
}

void MainWindow::tellSystemConfigFailure(const QString &failure)
{
    if (!failure.isEmpty())
        OperatorPrompt::warning(nullptr, tr("提示"), failure);
}

// Slots beyond the list keep a path that still exists; the next load blanks it as a repeat.
void MainWindow::saveRecentProjects()
{
    SettingsValues &settings = systemConfig->settings();
    for (int slot = 1; slot <= maxRecentProjects; ++slot) {
        if (slot <= recentProjects.size()) {
            const QString path = recentProjects.at(slot - 1);
            settings.setValue(recentKey(slot), mayBeProjectFile(path) ? path : QString());
        } else if (!mayBeProjectFile(settings.value(recentKey(slot)).toString())) {
            settings.setValue(recentKey(slot), QString());
        }
    }
}

// The address is the operator's: the program writes it only when it is missing at load.
void MainWindow::saveSystemGroup()
{
    SettingsValues &settings = systemConfig->settings();
    settings.setValue(systemKey("WatchMachineMode"), watchMachineModeList.value(watchMachineType));
    for (const InputKey &entry : inputKeys)
        settings.setValue(systemKey(entry.key), channelInputsConfig.*entry.name);
    settings.setValue(systemKey("StationNumAutoEnable"), stationNumAutoConfig.StationNumAutoEnable);
    settings.setValue(systemKey("StationNumAutoStepSize"), stationNumAutoConfig.StationNumAutoStepSize);
    sampleOnLine = dialogSampleTask->getSampleOnLineSelect();
    settings.setValue(systemKey("SampleOnLineSelect"), sampleOnLine ? 1 : 0);
}

void MainWindow::saveTasks()
{
    removeStoredTasks(systemConfig->settings());
    taskList = dialogSampleTask->getTaskList();
    writeStoredTasks(systemConfig->settings(), taskList);
}

void MainWindow::onSlotInputChannelConfigAction()
{
    dialogInputsSetting->inputsSettingDialogShow();
}

void MainWindow::onSlotChannelInputsConfig(ChannelInputsConfig config)
{
    channelInputsConfig = config;
    formSystemInfo->setChannelInputsConfig(channelInputsConfig);
}

void MainWindow::onSlotOthersSettingAction()
{
    dialogOthersSetting->othersSettingDialogShow();
}

void MainWindow::onSlotSetStationNumAutoConfig(StationNumAutoConfig config)
{
    stationNumAutoConfig = config;
    formSystemInfo->setStationNumAutoConfig(stationNumAutoConfig);
}

// Another mode needs other tasks: the custom list goes.
// A run keeps the mode it started in; the tool bar disables the chooser meanwhile.
void MainWindow::onSlotSetWatchMachineType(int machineType)
{
    if (machineType != watchMachineType && refuseIn(RunPhase::ObservationMode))
        return;
    watchMachineType = machineType;
    formStationInfo->showWatchMachineType(machineType);
    dialogSampleTask->setWatchMachineType(machineType);
    formTimeSeriesViewSet->setWatchMachineType(machineType);
    formProcessDataViewSet->setWatchMachineType(machineType);
    clearDataViews();
    if (taskList.isEmpty())
        return;
    taskList.clear();
    dialogSampleTask->clearTaskList();
    snackbar->addMessage(tr("自定义采集任务列表已经删除！"));
}
