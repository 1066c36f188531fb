#include "projectdata/StoredRecordingIndex.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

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
    if (!recording.unreadable.isEmpty()) {
        unreadableStations.append({Match::Doubtful, info.LineNum, info.StationNum, recording.unreadable});
        return;
    }
    QHash<QString, QList<int>> &byStart = recording.exactStart ? bySecond : byLocalTime;
    const QString start = recording.exactStart ? QString::number(info.SampleStartTime) : localStart(info.SampleStartTime);
    byStart[key(info, start)].append(entries.size());
    Entry entry;
    entry.line = info.LineNum;
    entry.station = info.StationNum;
    entry.channelPaths = recording.channelPaths;
    entry.digest = recording.digest;
    entries.append(entry);
}

void StoredRecordingIndex::add(const QList<StoredRecording> &recordings)
{
    for (const StoredRecording &recording : recordings)
        add(recording);
}

QList<int> StoredRecordingIndex::alike(const SampleInfo &group) const
{
    QList<int> positions = bySecond.value(key(group, QString::number(group.SampleStartTime)))
                           + byLocalTime.value(key(group, localStart(group.SampleStartTime)));
    std::sort(positions.begin(), positions.end());
    return positions;
}

bool StoredRecordingIndex::holdsAlike(const SampleInfo &group) const
{
    return !alike(group).isEmpty() || !unreadableStations.isEmpty();
}

// Read once; a recording without channel files cannot be compared.
void StoredRecordingIndex::readDigest(Entry &entry)
{
    if (!entry.digest.isEmpty() || !entry.unreadable.isEmpty())
        return;
    if (entry.channelPaths.isEmpty())
        entry.unreadable = QCoreApplication::translate("DataModel_Index", "记录中没有通道文件");
    for (const QString &path : entry.channelPaths) {
        QString error;
        if (!entry.digest.addFile(path, &error)) {
            entry.unreadable = error;
            entry.digest.clear();
            return;
        }
    }
}

StoredRecordingIndex::Found StoredRecordingIndex::find(const SampleInfo &group, const RecordingDigest &samples)
{
    Found found;
    for (int position : alike(group)) {
        Entry &entry = entries[position];
        readDigest(entry);
        if (entry.digest.isPartOf(samples))
            return {Match::Same, entry.line, entry.station, QString()};
        if (entry.digest.isEmpty() && found.match == Match::None)
            found = {Match::Doubtful, entry.line, entry.station, entry.unreadable};
    }
    return found.match == Match::None && !unreadableStations.isEmpty() ? unreadableStations.first() : found;
}
