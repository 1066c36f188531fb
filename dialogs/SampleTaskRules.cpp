/*
 * Task rules for the sampling dialog: reading and setting a task's channel flags, pole-distance
 * and gain checks, per-rate duration limits, preset lists, and the clock arithmetic of the
 * synchronised start. checkTask runs its checks in a fixed order and returns the first failure
 * text, with an empty failure meaning the task passed. Preset lists keep their stored rates and
 * durations and take everything else from the controls. The synchronised start is worked out on
 * the instrument's clock, the PC time plus the machine offset, and a chosen hour and minute is
 * resolved to one moment even where local time repeats or skips an hour.
 */
#include "dialogs/SampleTaskRules.h"

#include "common/Global_Constants.h"
#include "common/Global_Variables.h"
#include "common/ListLookup.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

// The two limits differ by one, so rate 10001 still takes the low-rate gains but gets no chopper.
constexpr int lowRateLimit = 10001;     // rates up to this one take the low-rate gains
constexpr int chopperRateLimit = 10000; // the chopper works up to this rate
constexpr int secondsPerDay = 24 * 3600;
constexpr int syncMarginSeconds = 90;

// The clock's moment at the given seconds since the epoch, as local time or UTC, as the clock gives it.
QDateTime atSecond(const QDateTime &clock, qint64 seconds)
{
    // Copying the clock keeps its time spec, so the moment reads as local time, UTC or an offset
    // just as the clock does.
    QDateTime moment = clock;
    moment.setSecsSinceEpoch(seconds);
    return moment;
}

qint64 floorToMinute(qint64 seconds)
{
    // The double modulo rounds negative seconds down as well: -30 gives -30 - 30 = -60.
    return seconds - ((seconds % 60) + 60) % 60;
}

// The moments at which the clock reads the date and time: one, two in a repeated hour, and for a
// skipped time the moment it would read had the clock not jumped. Offsets are looked up a day
// either side, before and after any change on that date.
QList<QDateTime> wallClockMoments(const QDateTime &clock, const QDate &date, const QTime &time)
{
    // Reading the date and time as UTC and subtracting a real offset gives the moment; on a day
    // without an offset change both offsets are equal.
    const qint64 asUtc = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const int offsetBefore = atSecond(clock, asUtc - secondsPerDay).offsetFromUtc();
    const int offsetAfter = atSecond(clock, asUtc + secondsPerDay).offsetFromUtc();
    QList<QDateTime> moments;
    for (int offset : {offsetBefore, offsetAfter}) {
        const QDateTime moment = atSecond(clock, asUtc - offset);
        // A moment counts only if it reads back as the asked date and time. The contains check
        // drops the second copy when both offsets give the same moment.
        if (moment.date() == date && moment.time() == time && !moments.contains(moment))
            moments.append(moment);
    }
    if (moments.isEmpty())
        moments.append(atSecond(clock, asUtc - offsetBefore));
    // Sorted so that the earlier reading of a repeated hour comes first; syncStartMoment takes the
    // first candidate that has not passed.
    std::sort(moments.begin(), moments.end());
    return moments;
}

bool lengthValid(double length)
{
    return std::isfinite(length) && length > 0.0;
}

bool gainAllowed(int gain, int rate)
{
    // The allowed gains come from the current low- or high-rate list chosen by gainListForRate.
    return gainListForRate(rate).contains(gain);
}

// Rules a. to d. of the multipolarity mode, in their order.
QString multipolarityFailure(const ChannelFlags &c)
{
    // The first rule that fails gives the message. For example, Hx without E1 fails the second
    // rule. Because Hx must equal E1, the last rule means that Hy with both E0 and E2 also needs
    // E1.
    if (!c.any())
        return QStringLiteral("多极化观测装置通道必须选择！");
    if (c.Hx != c.E1)
        return QStringLiteral("多极化观测装置Hx通道与E1必须同时选择！");
    if (c.Hy != (c.E0 || c.E2))
        return QStringLiteral("多极化观测装置Hy通道与E0/E2任意组合必须同时选择！");
    if (c.Hy && c.E0 && c.E2 && !c.Hx)
        return QStringLiteral("多极化观测装置一次采2个点时Hx通道与Hy通道必须同时选择！");
    return QString();
}

TaskCheck durationLimitCheck(const CtrlParam &task, int ratePosition)
{
    const qint64 total = durationSeconds(task);
    // The limit lists are indexed by the rate's position in sampleRateList, so they must stay
    // aligned with it.
    const int minimum = minSampleTimeList.at(ratePosition);
    const int maximum = maxSampleTimeList.at(ratePosition);
    int limit = 0;
    QString word;
    if (total < minimum) {
        limit = minimum;
        word = QStringLiteral("低");
    } else if (total > maximum) {
        limit = maximum;
        word = QStringLiteral("高");
    } else {
        return TaskCheck();
    }
    // For example, a limit of 3725 s is shown as 1 h 2 min 5 s.
    const DurationParts parts = splitDuration(limit);
    TaskCheck check;
    check.failure = QStringLiteral("采样率%1设置的采样时间过长\n不能%2于%3时%4分%5秒。\n请重新设置并添加任务！")
                        .arg(task.SampleRate)
                        .arg(word)
                        .arg(parts.hours)
                        .arg(parts.minutes)
                        .arg(parts.seconds);
    // The limit that was crossed is returned beside the text.
    check.durationLimit = limit;
    return check;
}

TaskCheck failedWith(const QString &text)
{
    TaskCheck check;
    check.failure = text;
    return check;
}

void setSharedFields(CtrlParam &task, const PoleDistances &lengths, int electrodeType)
{
    task.E0PoleDistance = lengths.E0;
    task.E1PoleDistance = lengths.E1;
    task.E2PoleDistance = lengths.E2;
    task.ElectrodeType = electrodeType;
}

CtrlParam presetTask(int rate, int hours, int minutes, int seconds)
{
    // Channels, gains, pole distances and electrode type keep CtrlParam's defaults until
    // completedPresetTaskList fills them.
    CtrlParam task;
    task.SampleRate = rate;
    task.SampleTimeHour = hours;
    task.SampleTimeMinute = minutes;
    task.SampleTimeSecond = seconds;
    return task;
}

} // namespace

// The electric gain matters when an electric channel is recorded, the magnetic gain when a
// magnetic one is: each goes to the instrument and is stored with the recording.
bool gainsValid(const CtrlParam &task)
{
    const ChannelFlags c = channelsOf(task);
    // Only the gains of the recorded channel kinds are checked, so a magnetic-only task passes
    // with any EGain.
    if ((c.E0 || c.E1 || c.E2) && !gainAllowed(task.EGain, task.SampleRate))
        return false;
    if ((c.Hx || c.Hy) && !gainAllowed(task.HGain, task.SampleRate))
        return false;
    return true;
}

ChannelFlags channelsOf(const CtrlParam &task)
{
    ChannelFlags c;
    c.Hx = task.HxChannelIsUse;
    c.Hy = task.HyChannelIsUse;
    c.E0 = task.E0ChannelIsUse;
    c.E1 = task.E1ChannelIsUse;
    c.E2 = task.E2ChannelIsUse;
    return c;
}

void setChannels(CtrlParam &task, const ChannelFlags &channels)
{
    task.HxChannelIsUse = channels.Hx;
    task.HyChannelIsUse = channels.Hy;
    task.E0ChannelIsUse = channels.E0;
    task.E1ChannelIsUse = channels.E1;
    task.E2ChannelIsUse = channels.E2;
}

double poleDistanceFromText(const QString &text)
{
    return text.toDouble();
}

bool poleDistancesValid(const ChannelFlags &recorded, const PoleDistances &lengths)
{
    // The lengths of electric channels that are not recorded are ignored.
    return (!recorded.E0 || lengthValid(lengths.E0)) && (!recorded.E1 || lengthValid(lengths.E1))
           && (!recorded.E2 || lengthValid(lengths.E2));
}

DurationParts splitDuration(int seconds)
{
    // Example: 3725 s gives {1, 2, 5}.
    return {seconds / 3600, seconds % 3600 / 60, seconds % 60};
}

qint64 durationSeconds(const CtrlParam &task)
{
    // Widening to qint64 keeps large hour counts from overflowing int.
    return 3600 * qint64(task.SampleTimeHour) + 60 * qint64(task.SampleTimeMinute) + task.SampleTimeSecond;
}

TaskCheck checkTask(const CtrlParam &task)
{
    // The order is: a channel, pole distances, a non-zero duration, a known rate, the duration
    // limits, then the gains.
    const ChannelFlags channels = channelsOf(task);
    if (!channels.any())
        return failedWith(QStringLiteral("未选择Hx/Hy/E0/E1/E2任意一个通道！请勾选！"));
    const PoleDistances lengths{task.E0PoleDistance, task.E1PoleDistance, task.E2PoleDistance};
    if (!poleDistancesValid(channels, lengths))
        return failedWith(QStringLiteral("极距设置错误！请输入正数！"));
    // Zero is rejected before the rate lookup, so a zero-length task with an unknown rate reports
    // the zero time.
    if (task.SampleTimeHour == 0 && task.SampleTimeMinute == 0 && task.SampleTimeSecond == 0)
        return failedWith(QStringLiteral("采样时间为0，请重新设置"));
    // A list from an old settings file may carry a rate that is no longer offered.
    const int ratePosition = sampleRateList.indexOf(task.SampleRate);
    if (ratePosition < 0)
        return failedWith(QStringLiteral("采样率%1不是可选的采样率，请重新设置").arg(task.SampleRate));
    const TaskCheck limits = durationLimitCheck(task, ratePosition);
    if (!limits.passed())
        return limits;
    if (!gainsValid(task))
        return failedWith(QStringLiteral("采样率 %1 增益倍数不符，请重新设置").arg(task.SampleRate));
    return TaskCheck();
}

QString channelRuleFailure(int mode, const ChannelFlags &boxes)
{
    // Modes 0 and 2 need an electric channel, mode 3 needs any channel, and mode 4 uses the
    // multipolarity rules. Every other mode, including -1, has no rule.
    switch (mode) {
    case 0:
    case 2:
        if (boxes.E0 || boxes.E1 || boxes.E2)
            return QString();
        return QStringLiteral("标量观测装置必选电场通道E0/E1/E2任意组合！");
    case 3:
        if (boxes.any())
            return QString();
        return QStringLiteral("平行实验观测装置Hx/Hy/E0/E1/E2五通道任意组合！");
    case 4:
        return multipolarityFailure(boxes);
    default:
        return QString();
    }
}

bool sameChannelsAsList(const QList<CtrlParam> &list, const ChannelFlags &boxes)
{
    // An empty list accepts any boxes; otherwise only the last task's channels are compared.
    return list.isEmpty() || channelsOf(list.last()) == boxes;
}

ModeChannelBoxes channelBoxesForMode(int mode)
{
    const ChannelFlags all{true, true, true, true, true};
    // By default every box is on and enabled and nothing forces offline. Modes 0 and 2 start with
    // Hx off. Mode 1 starts with E2 off and every box disabled. Mode 5 starts with E2 off and
    // forces offline.
    ModeChannelBoxes boxes{all, all, false};
    switch (mode) {
    case 0:
    case 2:
        boxes.on.Hx = false;
        break;
    case 1:
        boxes.on.E2 = false;
        boxes.enabled = ChannelFlags();
        break;
    case 5:
        boxes.on.E2 = false;
        boxes.forcesOffline = true;
        break;
    default:
        break;
    }
    return boxes;
}

bool hxHyExclusive(int mode)
{
    // Only in these modes may Hx and Hy not both be on.
    return mode == 0 || mode == 2;
}

const QList<int> &gainListForRate(int rate)
{
    // The boundary is inclusive: a rate equal to lowRateLimit takes the low-rate list.
    return rate <= lowRateLimit ? currentLowRateGainList : currentHighRateGainList;
}

bool chopperPossible(int rate)
{
    return rate <= chopperRateLimit;
}

int defaultSampleTimeForRate(int rate)
{
    // A rate not in sampleRateList falls back to the default of the first position.
    const int position = qMax(0, sampleRateList.indexOf(rate));
    return defaultSampleTimeList.at(position);
}

CtrlParam taskFromControls(const TaskControls &controls)
{
    CtrlParam task;
    setChannels(task, controls.channels);
    setSharedFields(task, controls.lengths, controls.electrodeType);
    // A task built from the controls carries no planned start.
    task.SampleStartTime = 0;
    applyEditedFields(task, controls);
    return task;
}

void applyEditedFields(CtrlParam &task, const TaskControls &controls)
{
    task.EGain = controls.eGain;
    task.HGain = controls.hGain;
    task.SampleRate = controls.sampleRate;
    task.SampleTimeHour = controls.hours;
    task.SampleTimeMinute = controls.minutes;
    task.SampleTimeSecond = controls.seconds;
    // The chopper is stored only when the rate allows it, so a ticked box at a higher rate gives
    // 0.
    task.Chopper = controls.chopperOn && chopperPossible(controls.sampleRate) ? 1 : 0;
}

void applySharedFields(QList<CtrlParam> &list, const PoleDistances &lengths, int electrodeType)
{
    for (CtrlParam &task : list)
        setSharedFields(task, lengths, electrodeType);
}

QList<CtrlParam> storedPresetTaskList(int number)
{
    if (number == 1)
        return {presetTask(277780, 0, 0, 5), presetTask(4000, 0, 3, 0), presetTask(500, 0, 15, 0)};
    if (number == 2)
        return {presetTask(277780, 0, 0, 10), presetTask(4000, 0, 4, 0)};
    return {};
}

QList<CtrlParam> completedPresetTaskList(QList<CtrlParam> stored, const TaskControls &controls)
{
    applySharedFields(stored, controls.lengths, controls.electrodeType);
    // Each preset task takes the controls' channels and gains; its stored rate and duration stay,
    // and Chopper keeps its default.
    for (CtrlParam &task : stored) {
        setChannels(task, controls.channels);
        task.EGain = controls.eGain;
        task.HGain = controls.hGain;
    }
    return stored;
}

QDateTime instrumentClock(const QDateTime &pcNow, qint32 machineOffsetSeconds)
{
    // A positive offset means the instrument's clock runs ahead of the PC.
    return pcNow.addSecs(machineOffsetSeconds);
}

QDateTime earliestSyncStart(const QDateTime &instrumentNow)
{
    // The earliest start lies more than 30 and at most 90 seconds ahead. For example, at 12:00:45
    // the sum 12:02:15 floors to 12:02:00.
    return atSecond(instrumentNow, floorToMinute(instrumentNow.toSecsSinceEpoch() + syncMarginSeconds));
}

QDateTime syncStartMoment(const QDateTime &instrumentNow, int hour, int minute)
{
    const QTime time(hour, minute);
    const QDate today = instrumentNow.date();
    QList<QDateTime> candidates = wallClockMoments(instrumentNow, today, time);
    // Near midnight the earliest start lies on the next day: so do the times of day before it.
    if (earliestSyncStart(instrumentNow).date() != today)
        candidates += wallClockMoments(instrumentNow, today.addDays(1), time);
    // Comparing with the current minute rather than the second keeps a time in the present minute
    // selectable.
    const QDateTime currentMinute = atSecond(instrumentNow, floorToMinute(instrumentNow.toSecsSinceEpoch()));
    // Example: at 23:59:40 the earliest start is 00:01 on the next day. A chosen 00:00 has passed
    // today, so the next day's 00:00 is returned.
    for (const QDateTime &candidate : qAsConst(candidates)) {
        if (candidate >= currentMinute)
            return candidate;
    }
    return candidates.last(); // passed: the earliest start replaces it
}

bool syncStartStillShown(const QDateTime &moment, const QDateTime &instrumentNow, int hour, int minute)
{
    if (!moment.isValid())
        return false;
    const qint64 dayAhead = instrumentNow.toSecsSinceEpoch() + secondsPerDay + 3600; // an autumn day has 25 h
    // A shown moment stays valid only while it lies within reach and still reads the chosen hour
    // and minute on its own date.
    return moment.toSecsSinceEpoch() <= dayAhead
           && wallClockMoments(moment, moment.date(), QTime(hour, minute)).contains(moment);
}

qint32 plannedStartTime(const QDateTime &moment)
{
    // Only the low 32 bits of the seconds are kept, read as a signed value.
    return static_cast<qint32>(static_cast<quint32>(moment.toSecsSinceEpoch()));
}
