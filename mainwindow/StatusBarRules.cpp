/*
 * Maps values from a status report to the lamp icons, tool tips, texts and alarm flags the status
 * bar shows, and sizes the sampling progress display. No function keeps state between calls, and
 * texts are translated in the Form_StatusBar context.
 */
#include "mainwindow/StatusBarRules.h"

#include <QCoreApplication>

#include <limits>

namespace {

// A rate of exactly 10001 still takes the 22-second lead; only rates from 10002 up take 10
// seconds.
constexpr int highRateFrom = 10001; // rates above take the shorter lead time
constexpr int highRateLeadSeconds = 10;
constexpr int lowRateLeadSeconds = 22;

QString tr(const char *text)
{
    return QCoreApplication::translate("Form_StatusBar", text);
}

QString fixed2(double value)
{
    return QString::number(value, 'f', 2);
}

} // namespace

std::optional<StatusLamp> workStatusLamp(int workStatus)
{
    switch (workStatus) {
    case 0:
        return StatusLamp{QStringLiteral(":/Icon/led_green.svg"), tr("空闲")};
    case 1:
        return StatusLamp{QStringLiteral(":/Icon/led_orange.svg"), tr("忙碌")};
    case 2:
        return StatusLamp{QStringLiteral(":/Icon/led_red.svg"), tr("出错")};
    default:
        return std::nullopt;
    }
}

StatusLamp gpsLamp(int gpsStatus)
{
    if (gpsStatus == 1)
        return {QStringLiteral(":/Icon/led_green.svg"), tr("锁定")};
    if (gpsStatus == 0)
        return {QStringLiteral(":/Icon/led_black.svg"), tr("未锁定")};
    return {QStringLiteral(":/Icon/led_red.svg"), tr("GPS错误:") + QString::number(gpsStatus)};
}

StatusValue batteryVoltageValue(double volts)
{
    return {QStringLiteral("%1V").arg(fixed2(volts)), volts < 11.0};
}

StatusValue diskSpaceValue(double freePercent)
{
    return {QStringLiteral("%1%").arg(fixed2(freePercent)), freePercent < 15.0};
}

StatusValue temperatureValue(double celsius)
{
    return {QStringLiteral("%1℃").arg(fixed2(celsius)), celsius > 80.0};
}

QString instrumentTimeText(const QTime &pcTime, qint32 offsetSeconds)
{
    // addSecs wraps within the day: 23:59:50 with an offset of 20 shows 00:00:10.
    return pcTime.addSecs(offsetSeconds).toString(QStringLiteral("hh:mm:ss"));
}

QString clockOffsetToolTip(qint32 offsetSeconds)
{
    if (offsetSeconds > 0)
        return tr("仪器比当前操作电脑快了%1秒").arg(offsetSeconds);
    if (offsetSeconds == 0)
        return tr("仪器与当前操作电脑时间差较小");
    // Negating in 64 bits keeps the most negative qint32 offset from overflowing.
    return tr("仪器比当前操作电脑慢了%1秒").arg(-qint64(offsetSeconds));
}

qint32 offsetAfterClockSteps(qint32 reportedOffset, qint64 wallMs, qint64 monotonicMs)
{
    // Example: a report at offset 10, after the wall clock moved 5000 ms and the monotonic clock
    // 2000 ms, gives a step of 3 s and an offset of 7.
    const qint64 stepSeconds = qRound64(double(wallMs - monotonicMs) / 1000.0);
    const qint64 offset = qint64(reportedOffset) - stepSeconds;
    return qint32(qBound<qint64>(std::numeric_limits<qint32>::min(), offset, std::numeric_limits<qint32>::max()));
}

int sampleProgressTotal(qint64 seconds, int sampleRate)
{
    // Example: 60 seconds at rate 20000 gives 70 ticks; at rate 1000 it gives 82.
    const qint64 total = seconds + (sampleRate > highRateFrom ? highRateLeadSeconds : lowRateLeadSeconds);
    return int(qMin<qint64>(total, std::numeric_limits<int>::max()));
}

int sampleProgressPercent(int count, int total)
{
    // A total of zero or less gives 99 instead of dividing by zero; count 50 of total 200 gives
    // 25, truncated.
    if (total <= 0 || count >= total)
        return 99;
    return int(double(count) * 100.0 / double(total));
}
