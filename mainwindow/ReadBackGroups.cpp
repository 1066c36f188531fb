#include "mainwindow/ReadBackGroups.h"

#include "mainwindow/ReadBackReport.h"
#include "mainwindow/RunTransferRules.h"

#include <QCoreApplication>
#include <QDateTime>

namespace {

constexpr int channelCount = 5;

enum class Likeness { Other, Same, Doubtful };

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

bool sameTask(const SampleInfo &a, const SampleInfo &b)
{
    return a.MachineID == b.MachineID && a.ctrlParam.SampleRate == b.ctrlParam.SampleRate
           && lengthSeconds(a.ctrlParam) == lengthSeconds(b.ctrlParam);
}

bool alike(const SampleInfo &a, const SampleInfo &b)
{
    return sameTask(a, b) && a.SampleStartTime == b.SampleStartTime;
}

// The group index is not compared: a run that lost a group numbers its saved rows anew, and
// renames change line and station.
Likeness likeness(const SampleInfo &group, const StoredRecording &stored)
{
    if (!sameTask(group, stored.info))
        return Likeness::Other;
    if (stored.exactStart)
        return group.SampleStartTime == stored.info.SampleStartTime ? Likeness::Same : Likeness::Other;
    if (localStart(group.SampleStartTime) != localStart(stored.info.SampleStartTime))
        return Likeness::Other;
    return shownTwice(group.SampleStartTime) ? Likeness::Doubtful : Likeness::Same;
}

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

void ReadBackGroups::start(const QList<SampleInfo> &stationGroups, const QList<StoredRecording> &stored)
{
    clear();
    groups = stationGroups;
    for (int i = 0; i < groups.size(); ++i) {
        Likeness found = Likeness::Other;
        QString place;
        for (int s = 0; s < stored.size() && found != Likeness::Same; ++s) {
            const Likeness l = likeness(groups.at(i), stored.at(s));
            if (l == Likeness::Other)
                continue;
            found = l;
            place = readBackStationText(stored.at(s).info.LineNum, stored.at(s).info.StationNum);
        }
        bool twin = false;
        for (int j = 0; j < groups.size() && !twin; ++j)
            twin = j != i && alike(groups.at(i), groups.at(j));
        const bool held = found == Likeness::Same && !twin;
        if (found != Likeness::Other && !held)
            doubtful << i;
        states.append(held ? State::Held : State::Wanted);
        heldAt.append(held ? place : QString());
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
