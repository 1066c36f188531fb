#include "mainwindow/ReadBackGroups.h"

#include "mainwindow/ReadBackReport.h"
#include "mainwindow/RunTransferRules.h"

#include <QCoreApplication>

namespace {

constexpr int channelCount = 5;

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
    clear();
    groups = stationGroups;
    for (const SampleInfo &group : qAsConst(groups)) {
        states.append(stored.holdsAlike(group) ? State::Alike : State::Wanted);
        digests.append(RecordingDigest());
        heldAt.append(QString());
        doubts.append(QString());
    }
}

void ReadBackGroups::clear()
{
    groups.clear();
    states.clear();
    digests.clear();
    heldAt.clear();
    doubts.clear();
    current = 0;
    arrived = 0;
}

ReadBackGroups::Block ReadBackGroups::take(int channel, int index, const char *data, qint64 dataLength)
{
    if (index != groupIndex() || current >= groups.size())
        return Block::Ignored;
    const CtrlParam &task = groups.at(current).ctrlParam;
    if (!taskUsesChannel(task, channel) || (arrived & (1u << channel)))
        return Block::Ignored;
    arrived |= 1u << channel;
    if (states.at(current) == State::Cut)
        return Block::Ignored;
    if (!data || blockCutShort(task, dataLength)) {
        states[current] = State::Cut;
        return Block::Cut;
    }
    digests[current].addChannel(data, dataLength);
    return Block::Keep;
}

bool ReadBackGroups::whole() const
{
    return current < groups.size() && arrived == usedChannels(groups.at(current).ctrlParam);
}

bool ReadBackGroups::wanted() const
{
    return current < states.size() && isKept(current);
}

// A group never compared is stored: it is not known to be held.
bool ReadBackGroups::isKept(int position) const
{
    return states.at(position) == State::Wanted || states.at(position) == State::Alike;
}

bool ReadBackGroups::cut() const
{
    return current < states.size() && states.at(current) == State::Cut;
}

bool ReadBackGroups::settle(StoredRecordingIndex &stored)
{
    using Match = StoredRecordingIndex::Match;
    if (current >= states.size() || states.at(current) != State::Alike)
        return false;
    const StoredRecordingIndex::Found found = stored.find(groups.at(current), digests.at(current));
    const QString place = readBackStationText(found.line, found.station);
    if (found.match == Match::Same) {
        states[current] = State::Held;
        heldAt[current] = place;
        return true;
    }
    states[current] = State::Wanted;
    if (found.match == Match::Doubtful)
        doubts[current] = tr("%1的记录无法读取：%2").arg(place, found.unreadable);
    return false;
}

bool ReadBackGroups::next()
{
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
    for (int i = 0; i < groups.size(); ++i) {
        if (isKept(i))
            kept.append({groups.at(i), true, {}, digests.at(i)});
    }
    return kept;
}

QList<SampleInfo> ReadBackGroups::keptGroupsSoFar() const
{
    return keptGroupsBefore(current);
}

QList<SampleInfo> ReadBackGroups::keptGroupsBefore(int position) const
{
    QList<SampleInfo> kept;
    for (int i = 0; i < position && i < groups.size(); ++i) {
        if (isKept(i))
            kept.append(groups.at(i));
    }
    return kept;
}

QString ReadBackGroups::groupName(int position) const
{
    return tr("第%1组（%2Hz）").arg(position + 1).arg(groups.at(position).ctrlParam.SampleRate);
}

QStringList ReadBackGroups::namesIn(const QList<State> &inStates, int from) const
{
    QStringList names;
    for (int i = from; i < groups.size(); ++i) {
        if (inStates.contains(states.at(i)))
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
    return namesIn({State::Wanted, State::Alike}, current);
}

QStringList ReadBackGroups::heldGroupNames() const
{
    QStringList names;
    for (int i = 0; i < groups.size(); ++i) {
        if (states.at(i) == State::Held)
            names << groupName(i) + tr("在%1").arg(heldAt.at(i));
    }
    return names;
}

QStringList ReadBackGroups::doubtfulGroupNames() const
{
    QStringList names;
    for (int i = 0; i < groups.size(); ++i) {
        if (states.at(i) == State::Wanted && !doubts.at(i).isEmpty())
            names << groupName(i) + tr("（%1）").arg(doubts.at(i));
    }
    return names;
}

void ReadBackGroups::cutCurrent()
{
    if (wanted())
        states[current] = State::Cut;
}
