#ifndef STOREDRECORDINGINDEX_H
#define STOREDRECORDINGINDEX_H

#include "projectdata/StoredRecording.h"

#include <QHash>
#include <QList>
#include <QString>

// Every recording the project holds, looked up by instrument, rate, length and start second:
// finding the recordings alike costs the same in a project of any size. A recording known by its
// start second is that second's; one known only by the local time its file shows (saved by an
// earlier version) is every start shown as that local time. A group is one of them only when its
// samples are that recording's: the files of the recordings alike are read (their first bytes
// only) the first time a group is like them, and their digests kept while the lookup lives. While a
// station's recordings could not be read at all, a group held nowhere else may be one of them.
class StoredRecordingIndex
{
public:
    enum class Match
    {
        None,
        Same,     // a recording of the project is the group
        Doubtful, // none alike is, but one alike could not be read: it may be
    };
    struct Found
    {
        Match match = Match::None;
        // Same: where the first recording that is the group is, in the order added. Doubtful:
        // where the first one that could not be read is, and why.
        int line = 0;
        double station = 0.0;
        QString unreadable;
    };

    void add(const StoredRecording &recording);
    void add(const QList<StoredRecording> &recordings);
    // A recording of the same instrument, rate, length and start is held, or may be (a station
    // could not be read): the group is compared by its samples.
    bool holdsAlike(const SampleInfo &group) const;
    // The held recording the group is, by the digest of the group's samples.
    Found find(const SampleInfo &group, const RecordingDigest &samples);
    int size() const { return int(entries.size()); }

private:
    struct Entry
    {
        int line = 0;
        double station = 0.0;
        QStringList channelPaths;
        RecordingDigest digest; // empty until read, and when it cannot be
        QString unreadable; // why its digest could not be had
    };
    // The positions of the entries alike, in the order added.
    QList<int> alike(const SampleInfo &group) const;
    static void readDigest(Entry &entry);
    QHash<QString, QList<int>> bySecond;
    QHash<QString, QList<int>> byLocalTime;
    QList<Entry> entries;
    QList<Found> unreadableStations;
};

#endif // STOREDRECORDINGINDEX_H
