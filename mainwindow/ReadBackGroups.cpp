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
    using Match = StoredRecordingIndex::Match;
    clear();
    groups = stationGroups;
    for (int i = 0; i < groups.size(); ++i) {
        const StoredRecordingIndex::Found found = stored.find(groups.at(i));
        bool twin = false;
        for (int j = 0; j < groups.size() && !twin; ++j)
            twin = j != i && StoredRecordingIndex::alike(groups.at(i), groups.at(j));
        const bool held = found.match == Match::Same && !twin;
        if (found.match != Match::None && !held)
            doubtful << i;
        states.append(held ? State::Held : State::Wanted);
        heldAt.append(held ? readBackStationText(found.line, found.station) : QString());
    }
}

void ReadBackGroups::clear()
{
    groups.clear();
    states.clear();
    heldAt.clear();
    doubtful.clear();
    current = 0;
    arrived = 0;
}

int ReadBackGroups::wantedCount() const
{
    return int(states.count(State::Wanted));
}

ReadBackGroups::Block ReadBackGroups::take(int channel, int index, qint64 dataLength)
{
    if (index != groupIndex() || current >= groups.size())
        return Block::Ignored;
    const CtrlParam &task = groups.at(current).ctrlParam;
    if (!taskUsesChannel(task, channel) || (arrived & (1u << channel)))
        return Block::Ignored;
    const unsigned bit = 1u << channel;
    arrived |= bit;
    if (states.at(current) == State::Held)
        return Block::Held;
    if (states.at(current) == State::Cut)
        return Block::Ignored;
    if (!blockCutShort(task, dataLength))
        return Block::Keep;
    states[current] = State::Cut;
    return Block::Cut;
}

bool ReadBackGroups::whole() const
{
    return current < groups.size() && arrived == usedChannels(groups.at(current).ctrlParam);
}

bool ReadBackGroups::wanted() const
{
    return current < states.size() && states.at(current) == State::Wanted;
}

bool ReadBackGroups::cut() const
{
    return current < states.size() && states.at(current) == State::Cut;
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

QList<SampleInfo> ReadBackGroups::keptGroupsSoFar() const
{
    return keptGroupsBefore(current);
}

QList<SampleInfo> ReadBackGroups::keptGroupsBefore(int position) const
{
    QList<SampleInfo> kept;
    for (int i = 0; i < position && i < groups.size(); ++i) {
        if (states.at(i) == State::Wanted)
            kept.append(groups.at(i));
    }
    return kept;
}

QString ReadBackGroups::groupName(int position) const
{
    return tr("第%1组（%2Hz）").arg(position + 1).arg(groups.at(position).ctrlParam.SampleRate);
}

QStringList ReadBackGroups::namesIn(State state, int from) const
{
    QStringList names;
    for (int i = from; i < groups.size(); ++i) {
        if (states.at(i) == state)
            names << groupName(i);
    }
    return names;
}

QStringList ReadBackGroups::cutGroupNames() const
{
    return namesIn(State::Cut, 0);
}

QStringList ReadBackGroups::unreadGroupNames() const
{
    return namesIn(State::Wanted, current);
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
    for (int position : doubtful) {
        if (states.at(position) == State::Wanted)
            names << groupName(position);
    }
    return names;
}

void ReadBackGroups::cutCurrent()
{
    if (current < states.size() && states.at(current) == State::Wanted)
        states[current] = State::Cut;
}
