#ifndef READBACKGROUPS_H
#define READBACKGROUPS_H

#include "common/SampleInfo.h"
#include "projectdata/StoredRecordingIndex.h"

#include <QList>
#include <QString>
#include <QStringList>

// The groups of the station being read back, matched to what the instrument sends. The station
// text lists them in the order the instrument sends them, numbered 1, 2, ...; a block or group
// end counts only for the group asked for, by its group index. No widgets here.
class ReadBackGroups
{
public:
    // What the window does with a block.
    enum class Block
    {
        Ignored, // another group's, a repeat, or an unused channel's
        Keep,    // of a group to store, or to compare with a held recording, whole
        Cut,     // the block that cuts its group: the group's blocks kept so far go
    };

    // The station text's groups, matched against every recording the project holds, wherever a
    // rename or a split has put it. Every group is received; one like a held recording (the same
    // instrument, rate, length and start second) is compared with it by its samples once it has
    // come whole (settle).
    void start(const QList<SampleInfo> &groups, const StoredRecordingIndex &stored);
    void clear();

    int count() const { return groups.size(); }
    // Position (0 first) of the group asked for, and the group index its blocks carry.
    int position() const { return current; }
    int groupIndex() const { return current + 1; }

    Block take(int channel, int groupIndex, const char *data, qint64 dataLength);
    // Every channel the group asked for uses has delivered its block.
    bool whole() const;
    // The group asked for is one to store unless its samples show the project holds it.
    bool wanted() const;
    bool cut() const;
    // The group asked for, come whole: true when its samples are those of a recording the project
    // holds (it is not stored). Otherwise it is stored, in doubt when a recording like it could
    // not be read.
    bool settle(StoredRecordingIndex &stored);
    // Asks for the next group; false after the last.
    bool next();

    // The groups to store that came whole, in the station text's order.
    QList<SampleInfo> keptGroups() const;
    // The same with the digests of their samples, as the project holds them once saved.
    QList<StoredRecording> keptRecordings() const;
    // Those of them before the group asked for: what a read-back that ends here has received.
    QList<SampleInfo> keptGroupsSoFar() const;
    // "第n组（rate Hz）" of each group that came cut.
    QStringList cutGroupNames() const;
    // "第n组（rate Hz）" of the group asked for and those after it that the project may lack:
    // what a read-back that ends here has not read.
    QStringList unreadGroupNames() const;
    // The held groups, each with where the project holds it.
    QStringList heldGroupNames() const;
    // The groups stored although the project may hold them, each with the recording that could
    // not be read and why.
    QStringList doubtfulGroupNames() const;
    // Ends the group asked for short: the data connections went before it came whole.
    void cutCurrent();

private:
    enum class State { Held, Wanted, Alike, Cut };
    struct Group
    {
        SampleInfo info;
        State state = State::Wanted;
        RecordingDigest digest; // of the samples kept
        QString heldAt;         // where the project holds it, empty when it does not
        QString doubt;          // stored in doubt: why it may be held
        bool kept() const { return state == State::Wanted || state == State::Alike; }
    };
    QList<SampleInfo> keptGroupsBefore(int position) const;
    QString groupName(int position) const;
    // The names of the groups in one of the states, from the position on.
    QStringList namesIn(const QList<State> &inStates, int from) const;
    QList<Group> groups;
    int current = 0;
    unsigned arrived = 0; // channel bits of the group asked for
};

#endif // READBACKGROUPS_H
