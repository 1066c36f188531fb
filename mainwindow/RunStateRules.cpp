/*
 * Pure decisions and texts for the connection, the status poll and the start and stop of a run,
 * taken from a work state or a status report and shared with no widget. Each function only reads
 * its arguments, so the window can call them in any order. The texts come back as optional values
 * or as references to strings built once, and the window shows them in its own boxes.
 */
#include "mainwindow/RunStateRules.h"

#include "dialogs/SampleTaskRules.h"
#include "mainwindow/RunStartRules.h"
#include "mainwindow/WorkState.h"

#include <QCoreApplication>

namespace {

constexpr int overWaterMode = 5;

// Translated in the window's context, so these notices share its translations. %1 takes the line
// and %2 the station's text.
QString stationNotice(const char *text, int lineNum, double stationNum)
{
    return QCoreApplication::translate("MainWindow", text).arg(lineNum).arg(stationNumText(stationNum));
}

} // namespace

std::optional<QString> disconnectRefusal(int workState)
{
    // Only these three work states refuse a disconnect. Every other state, idle included, lets it
    // go on.
    switch (workState) {
    case WORK_ONLINE_SAMPLING:
        return QStringLiteral("当前正在采集数据过程中，不允许断开网络！");
    case WORK_EXPORTING:
        return QStringLiteral("当前正在导出数据过程中，不允许断开网络！");
    case WORK_OVERWATER_SAMPLING:
        return QStringLiteral("当前正在水上连续采集过程中，不允许断开网络！");
    default:
        return std::nullopt;
    }
}

StatusReportAction statusReportAction(int workStatus, bool startWaits)
{
    // Status 0 is idle, 1 busy and 2 error. A busy report drops a start only while that start
    // waits for an idle report; any other status leads to nothing.
    switch (workStatus) {
    case 0:
        return StatusReportAction::Idle;
    case 1:
        return startWaits ? StatusReportAction::DropStart : StatusReportAction::Nothing;
    case 2:
        return StatusReportAction::FetchErrorWord;
    default:
        return StatusReportAction::Nothing;
    }
}

const QString &busyStartText()
{
    // Built once on first use and handed out by reference, so callers may hold it.
    static const QString text = QStringLiteral("仪器正在忙碌中，请稍后再开始采集！");
    return text;
}

const QString &foreignRunStopQuestion()
{
    static const QString text =
        QStringLiteral("仪器正在采集，但不是本程序正在进行的采集（可能是程序关闭或重启前开始的采集），"
                       "采集结束前不能开始新的采集。\n是否停止仪器采集？停止后仪器中已采集的各组数据仍然保留，"
                       "可通过数据导出读回。");
    return text;
}

const QString &connectFailedText()
{
    static const QString text =
        QStringLiteral("控制通信端口连接失败！请确认仪器已开机、网线接好后重新连接。");
    return text;
}

IdleReportAction idleReportAction(bool projectConfigured, bool projectOpen, bool startWaits)
{
    // A configured project wins: it sends the groups request only while a start waits. Otherwise
    // the configuration is sent only when a project is open, whatever startWaits says.
    if (projectConfigured)
        return startWaits ? IdleReportAction::SendGroupsRequest : IdleReportAction::Nothing;
    return projectOpen ? IdleReportAction::SendProjectConfig : IdleReportAction::Nothing;
}

int startedWorkState(bool online, int observationMode)
{
    // An online run is online sampling whatever the observation mode. Offline, only mode 5 is the
    // over-water run.
    if (online)
        return WORK_ONLINE_SAMPLING;
    return observationMode == overWaterMode ? WORK_OVERWATER_SAMPLING : WORK_OFFLINE_SAMPLING;
}

std::optional<QString> sampleStoppedText(int workState)
{
    switch (workState) {
    case WORK_ONLINE_SAMPLING:
        return QStringLiteral("仪器已经停止采集！");
    case WORK_OFFLINE_SAMPLING:
        return QStringLiteral("仪器已经停止离线采集！");
    case WORK_OVERWATER_SAMPLING:
        return QStringLiteral("仪器已经停止水上数据采集！");
    default:
        return std::nullopt;
    }
}

QString offlineStartNotice(int lineNum, double stationNum)
{
    return stationNotice("线%1点%2数据采集命令下发！", lineNum, stationNum);
}

QString noRawDataNotice(int lineNum, double stationNum)
{
    return stationNotice("线%1点%2不存在原始数据！", lineNum, stationNum);
}

std::array<char, 5> dataComMask(const CtrlParam &task)
{
    // Each channel flag becomes one char, in the order Hx, Hy, E0, E1, E2.
    return {char(task.HxChannelIsUse), char(task.HyChannelIsUse), char(task.E0ChannelIsUse),
            char(task.E1ChannelIsUse), char(task.E2ChannelIsUse)};
}

qint64 taskDurationSeconds(const CtrlParam &task)
{
    return durationSeconds(task);
}

ChannelsUseInfo taskChannels(const CtrlParam &task)
{
    return {task.HxChannelIsUse, task.HyChannelIsUse, task.E0ChannelIsUse, task.E1ChannelIsUse, task.E2ChannelIsUse};
}
