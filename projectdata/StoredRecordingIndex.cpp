#include "projectdata/StoredRecordingIndex.h"

#include <QDateTime>

namespace {

int lengthSeconds(const CtrlParam &task)
{
    return task.SampleTimeHour * 3600 + task.SampleTimeMinute * 60 + task.SampleTimeSecond;
}

// "config.ini" keeps a start as a local time without zone: without the instrument's seconds a
// group's start is compared as the local time it is written as, to the second.
QString localStart(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The clock shows the same local time an hour apart (the hour repeated when summer time ends).
bool shownTwice(qint64 seconds)
{
    const QString shown = localStart(seconds);
    return shown == localStart(seconds - 3600) || shown == localStart(seconds + 3600);
}

// The group index is not part of it: a run that lost a group numbers its saved rows anew, and
// renames change line and station.
QString key(const SampleInfo &recording, const QString &start)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(recording.MachineID)
        .arg(recording.ctrlParam.SampleRate)
        .arg(lengthSeconds(recording.ctrlParam))
        .arg(start);
}

} // namespace

void StoredRecordingIndex::add(const StoredRecording &recording)
{
    const SampleInfo &info = recording.info;
    QHash<QString, Place> &byStart = recording.exactStart ? bySecond : byLocalTime;
    const QString start = recording.exactStart ? QString::number(info.SampleStartTime) : localStart(info.SampleStartTime);
    const QString found = key(info, start);
    // The first one added names where the project holds it.
    if (!byStart.contains(found))
        byStart.insert(found, {added, info.LineNum, info.StationNum});
    ++added;
}

void StoredRecordingIndex::add(const QList<StoredRecording> &recordings)
{
    for (const StoredRecording &recording : recordings)
        add(recording);
}

bool StoredRecordingIndex::alike(const SampleInfo &a, const SampleInfo &b)
{
    return a.SampleStartTime == b.SampleStartTime && key(a, QString()) == key(b, QString());
}

StoredRecordingIndex::Found StoredRecordingIndex::find(const SampleInfo &group) const
{
    const auto second = bySecond.constFind(key(group, QString::number(group.SampleStartTime)));
    const auto local = byLocalTime.constFind(key(group, localStart(group.SampleStartTime)));
    const bool localSame = local != byLocalTime.constEnd() && !shownTwice(group.SampleStartTime);
    const Place *same = nullptr;
    if (second != bySecond.constEnd())
        same = &second.value();
    if (localSame && (!same || local->order < same->order))
        same = &local.value();
    if (same)
        return {Match::Same, same->line, same->station};
    if (local != byLocalTime.constEnd())
        return {Match::Doubtful, 0, 0.0};
    return {};
}
