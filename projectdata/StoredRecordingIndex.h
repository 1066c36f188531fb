#ifndef STOREDRECORDINGINDEX_H
#define STOREDRECORDINGINDEX_H

#include "projectdata/StoredRecording.h"

#include <QHash>
#include <QList>
#include <QString>

// Every recording the project holds, looked up by instrument, rate, length and start second:
// finding a group costs the same in a project of any size. A recording known by its start second
// is that second's; one known only by the local time its file shows (saved by an earlier version)
// is every start shown as that local time, in doubt in the hour the clock shows twice.
class StoredRecordingIndex
{
public:
    enum class Match
    {
        None,
        Same,     // a recording of the project is the group
        Doubtful, // one may be: the group cannot be told apart from it for sure
    };
    struct Found
    {
        Match match = Match::None;
        // Where the first recording that is the same is, in the order added.
        int line = 0;
        double station = 0.0;
    };

    void add(const StoredRecording &recording);
    void add(const QList<StoredRecording> &recordings);
    Found find(const SampleInfo &group) const;
    int size() const { return added; }
    // Two recordings of the same instrument, rate, length and start second.
    static bool alike(const SampleInfo &a, const SampleInfo &b);

private:
    struct Place
    {
        int order = 0;
        int line = 0;
        double station = 0.0;
    };
    QHash<QString, Place> bySecond;
    QHash<QString, Place> byLocalTime;
    int added = 0;
};

#endif // STOREDRECORDINGINDEX_H
