/*
 * Builds the bytes of a run's groups and transfer requests, judges each received channel block and
 * tracks the per-task transfer flags until the run's transfer is over. It also sizes the timers
 * that watch a group's start and end, and the display length of a recording. Every function works
 * only on its arguments. The window passes in the task, the clock and the instrument's time
 * offset.
 */
#include "mainwindow/RunTransferRules.h"

#include "common/Global_Constants.h"
#include "mainwindow/RunStartRules.h"
#include "mainwindow/RunStateRules.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

constexpr int channelCount = 5;

// Four bytes, low byte first, whatever the host's byte order.
void appendInt32(QByteArray &bytes, qint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

} // namespace

QByteArray groupsRequestText(const QString &projectId, int lineNum, double stationNum)
{
    return QStringLiteral("ProjectID=%1\nLineNum=%2\nStationNum=%3\n")
        .arg(projectId)
        .arg(lineNum)
        .arg(stationNumText(stationNum))
        .toUtf8();
}

qint32 instrumentStationNum(double stationNum)
{
    // For example 12.7 gives 12 and -3.5 gives -3. NaN, infinity or 3e9 give 0.
    const double whole = std::trunc(stationNum);
    if (!std::isfinite(whole) || whole < std::numeric_limits<qint32>::min() ||
        whole > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(whole);
}

QByteArray transferRequestBytes(int lineNum, double stationNum)
{
    QByteArray bytes;
    appendInt32(bytes, lineNum);
    appendInt32(bytes, instrumentStationNum(stationNum));
    appendInt32(bytes, 0);
    return bytes;
}

bool blockAccepted(int channel, const char *data, const SampleDataControlParam &param, int taskIndex, int taskCount)
{
    return data && param.dataLength > 0 && channel >= 0 && channel < channelCount && taskIndex >= 0 &&
           taskIndex < taskCount;
}

double blockStationNum(double runStationNum, qint32 blockStationNum)
{
    // For a run at station 12.5, a block naming 12 keeps 12.5, while a block naming 13 gives 13.0.
    return blockStationNum == instrumentStationNum(runStationNum) ? runStationNum : double(blockStationNum);
}

bool allTransferred(const QByteArray &transferDoneFlags)
{
    // An empty list means no task, so nothing is over.
    if (transferDoneFlags.isEmpty())
        return false;
    for (char flag : transferDoneFlags) {
        // An awaited or cut flag keeps the transfer open.
        if (flag != TransferReceived && flag != TransferGivenUp && flag != TransferNotStarted)
            return false;
    }
    return true;
}

QList<SampleInfo> receivedRecords(const QList<SampleInfo> &records, const QByteArray &transferDoneFlags)
{
    QList<SampleInfo> received;
    // Stops at the shorter of the two lists, so records without a flag are left out.
    for (int i = 0; i < records.size() && i < transferDoneFlags.size(); ++i) {
        if (transferDoneFlags.at(i) == TransferReceived)
            received.append(records.at(i));
    }
    return received;
}

qint64 groupBlockBytes(const CtrlParam &task)
{
    // For example, rate 100 over 60 s gives 100 × 60 × 4 = 24000 bytes.
    return qint64(task.SampleRate) * taskDurationSeconds(task) * 4;
}

bool blockCutShort(const CtrlParam &task, qint64 dataLength)
{
    return dataLength < groupBlockBytes(task);
}

namespace {

qint64 secondsUntilPlannedStart(const CtrlParam &task, qint64 nowSeconds, qint64 machineTimeOffset)
{
    // The planned start is in the instrument's time, which is the PC's plus the offset. A start
    // already past gives 0.
    return qMax<qint64>(0, qint64(task.SampleStartTime) - nowSeconds - machineTimeOffset);
}

int timerMs(qint64 ms)
{
    // Caps at INT_MAX so a long task cannot overflow the timer's int.
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

} // namespace

int samplingWatchMs(const CtrlParam &task, qint64 nowSeconds, qint64 machineTimeOffset, int marginMs)
{
    const qint64 duration = qMax<qint64>(0, taskDurationSeconds(task));
    const qint64 untilStart = secondsUntilPlannedStart(task, nowSeconds, machineTimeOffset);
    // For example, duration 600 s, 30 s until the start and margin 120000 give (600 + 30 + 30) ×
    // 1000 + 120000 = 780000 ms. A negative duration or margin counts as 0.
    return timerMs((duration + duration / 20 + untilStart) * 1000 + qMax(0, marginMs));
}

int startWatchMs(const CtrlParam &task, qint64 nowSeconds, qint64 machineTimeOffset, int intervalMs)
{
    return timerMs(secondsUntilPlannedStart(task, nowSeconds, machineTimeOffset) * 1000 + qMax(0, intervalMs));
}

bool plannedStartAhead(const CtrlParam &task, qint64 nowSeconds, qint64 machineTimeOffset)
{
    return secondsUntilPlannedStart(task, nowSeconds, machineTimeOffset) > 0;
}

bool taskUsesChannel(const CtrlParam &task, int channel)
{
    // Indexed in the data connections' channel order Hx, Hy, E2, E1, E0, not in the order of
    // dataComMask.
    const bool used[channelCount] = {task.HxChannelIsUse, task.HyChannelIsUse, task.E2ChannelIsUse,
                                     task.E1ChannelIsUse, task.E0ChannelIsUse};
    return channel >= 0 && channel < channelCount && used[channel];
}

std::optional<int> largestDisplayLength(qint64 sampleRate, qint64 durationSeconds)
{
    // In double: rate and duration from a file may be any values.
    const double total = double(sampleRate) * double(durationSeconds);
    // Walks the list from its last entry back and returns the first entry that the total reaches.
    for (auto it = viewSizeList.crbegin(); it != viewSizeList.crend(); ++it) {
        if (total >= *it)
            return *it;
    }
    return std::nullopt;
}

int clampedDisplayLength(int displayLength, std::optional<int> largest)
{
    // With no largest length, the list's first entry is the limit. A length at or below the limit
    // stays as it is.
    const int limit = largest.value_or(viewSizeList.first());
    return displayLength > limit ? limit : displayLength;
}

QString dataComConnectingLabel(bool connectStarted)
{
    return connectStarted ? QCoreApplication::translate("MainWindow", "数据传输端口连接中...")
                          : QCoreApplication::translate("MainWindow", "数据传输端口连接失败，正在重试...");
}

const QString &dataComGiveUpText()
{
    static const QString text = QStringLiteral("数据端口未成功连接！");
    return text;
}
