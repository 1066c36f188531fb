/*
 * Follows the read-back of one station group by group. start() marks each group Alike when the
 * index holds one like it, else Wanted. take() records the current group's delivered channels as
 * bits in arrived and feeds kept blocks into the group's digest. settle() compares a whole Alike
 * group with the index, and next() moves on. The name lists then report groups by state in the
 * station text's order.
 */
#include "mainwindow/ReadBackGroups.h"

#include "mainwindow/ReadBackReport.h"
#include "mainwindow/RunTransferRules.h"

#include <QCoreApplication>

namespace {

constexpr int channelCount = 5;

// Channel c sets bit c, so a task using channels 0 and 2 gives 0b101, which whole() compares with
// arrived.
unsigned usedChannels(const CtrlParam &task)
{
    unsigned bits = 0;
    for (int channel = 0; channel < channelCount; ++channel)
        bits |= taskUsesChannel(task, channel) ? 1u << channel : 0u;
    return bits;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

void ReadBackGroups::start(const QList<SampleInfo> &stationGroups, const StoredRecordingIndex &stored)
{
    // Clearing first makes positions and channel bits restart at 0 for the new station.
    clear();
    for (const SampleInfo &info : stationGroups) {
        Group group;
        group.info = info;
        group.state = stored.holdsAlike(info) ? State::Alike : State::Wanted;
        groups.append(group);
    }
}

void ReadBackGroups::clear()
{
    groups.clear();
    current = 0;
    arrived = 0;
}

ReadBackGroups::Block ReadBackGroups::take(int channel, int index, const char *data, qint64 dataLength)
{
    // Blocks carry the 1-based group index: with current 1 only index 2 counts. Past the last
    // group every block is ignored.
    if (index != groupIndex() || current >= groups.size())
        return Block::Ignored;
    Group &group = groups[current];
    const CtrlParam &task = group.info.ctrlParam;
    // A channel's second block for this group, or a block from a channel the task does not use,
    // leaves the group untouched.
    if (!taskUsesChannel(task, channel) || (arrived & (1u << channel)))
        return Block::Ignored;
    // The bit is set before the Cut check so a cut group still becomes whole once every used
    // channel has reported, letting the caller move on.
    arrived |= 1u << channel;
    if (group.state == State::Cut)
        return Block::Ignored;
    // A null block or one too short for the task cuts the group: it is no longer kept, and its
    // later blocks are ignored.
    if (!data || blockCutShort(task, dataLength)) {
        group.state = State::Cut;
        return Block::Cut;
    }
    group.digest.addChannel(data, dataLength);
    return Block::Keep;
}

bool ReadBackGroups::whole() const
{
    return current < groups.size() && arrived == usedChannels(groups.at(current).info.ctrlParam);
}

// A group never compared is stored: it is not known to be held.
bool ReadBackGroups::wanted() const
{
    return current < groups.size() && groups.at(current).kept();
}

bool ReadBackGroups::cut() const
{
    return current < groups.size() && groups.at(current).state == State::Cut;
}

bool ReadBackGroups::settle(StoredRecordingIndex &stored)
{
    using Match = StoredRecordingIndex::Match;
    // Only an Alike group is compared; Wanted and Cut groups return false without touching the
    // index.
    if (current >= groups.size() || groups.at(current).state != State::Alike)
        return false;
    Group &group = groups[current];
    const StoredRecordingIndex::Found found = stored.find(group.info, group.digest);
    const QString place = readBackStationText(found.line, found.station);
    if (found.match == Match::Same) {
        group.state = State::Held;
        group.heldAt = place;
        return true;
    }
    // Any match but Same stores the group; a Doubtful one also keeps the reason a recording could
    // not be read, for doubtfulGroupNames().
    group.state = State::Wanted;
    if (found.match == Match::Doubtful)
        group.doubt = tr("%1的记录无法读取：%2").arg(place, found.unreadable);
    return false;
}

bool ReadBackGroups::next()
{
    // current stops at groups.size(), so calls after the last group keep returning false.
    arrived = 0;
    if (current < groups.size())
        ++current;
    return current < groups.size();
}

QList<SampleInfo> ReadBackGroups::keptGroups() const
{
    return keptGroupsBefore(groups.size());
}

QList<StoredRecording> ReadBackGroups::keptRecordings() const
{
    QList<StoredRecording> kept;
    for (const Group &group : groups) {
        if (group.kept())
            kept.append({group.info, true, {}, group.digest, {}});
    }
    return kept;
}

QList<SampleInfo> ReadBackGroups::keptGroupsSoFar() const
{
    // Only positions before current count, so the group asked for is left out even if some of its
    // channels arrived.
    return keptGroupsBefore(current);
}

QList<SampleInfo> ReadBackGroups::keptGroupsBefore(int position) const
{
    QList<SampleInfo> kept;
    for (int i = 0; i < position && i < groups.size(); ++i) {
        if (groups.at(i).kept())
            kept.append(groups.at(i).info);
    }
    return kept;
}

QString ReadBackGroups::groupName(int position) const
{
    // position is 0-based and the shown number 1-based: position 2 at SampleRate 500 fills in 3
    // and 500.
    return tr("第%1组（%2Hz）").arg(position + 1).arg(groups.at(position).info.ctrlParam.SampleRate);
}

QStringList ReadBackGroups::namesIn(const QList<State> &inStates, int from) const
{
    QStringList names;
    for (int i = from; i < groups.size(); ++i) {
        if (inStates.contains(groups.at(i).state))
            names << groupName(i);
    }
    return names;
}

QStringList ReadBackGroups::cutGroupNames() const
{
    return namesIn({State::Cut}, 0);
}

QStringList ReadBackGroups::unreadGroupNames() const
{
    // Starting at current counts the group asked for as unread even with some blocks in; Alike
    // groups count because the project may lack them.
    return namesIn({State::Wanted, State::Alike}, current);
}

QStringList ReadBackGroups::heldGroupNames() const
{
    QStringList names;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).state == State::Held)
            names << groupName(i) + tr("在%1").arg(groups.at(i).heldAt);
    }
    return names;
}

QStringList ReadBackGroups::doubtfulGroupNames() const
{
    QStringList names;
    for (int i = 0; i < groups.size(); ++i) {
        if (groups.at(i).state == State::Wanted && !groups.at(i).doubt.isEmpty())
            names << groupName(i) + tr("（%1）").arg(groups.at(i).doubt);
    }
    return names;
}

void ReadBackGroups::cutCurrent()
{
    // Only a kept group turns Cut; a Held or already Cut group stays as it is.
    if (wanted())
        groups[current].state = State::Cut;
}
