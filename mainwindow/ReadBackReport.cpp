/*
 * Collects what a read-back did with each chosen station and builds the operator's closing text.
 * start() records the chosen stations as pending. Each held, saved, unsaved or unread call takes
 * its station off, while the group calls add station-prefixed group names to their own lists.
 * shortfall() and endedEarly() assemble counted sections from these lists, and stations still
 * pending are reported as not read.
 */
#include "mainwindow/ReadBackReport.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString listed(const QString &title, const QStringList &entries)
{
    // The title takes the count: two entries give the title filled with 2, then the entries one
    // per line.
    return title.arg(entries.size()) + QLatin1Char('\n') + entries.join(QLatin1Char('\n'));
}

} // namespace

QString readBackStationText(int line, double station)
{
    return tr("线%1点%2").arg(line).arg(station);
}

namespace {

// Each group's name after its station's.
QStringList ofStation(int line, double station, const QStringList &groups)
{
    QStringList named;
    for (const QString &group : groups)
        named << readBackStationText(line, station) + group;
    return named;
}

} // namespace

void ReadBackReport::start(const QList<Station> &chosen)
{
    clear();
    pending = chosen;
    chosenCount = chosen.size();
}

void ReadBackReport::clear()
{
    pending.clear();
    chosenCount = 0;
    savedStations.clear();
    unsavedStations.clear();
    unreadStations.clear();
    cut.clear();
    unreadGroupList.clear();
    doubtful.clear();
}

void ReadBackReport::done(int line, double station)
{
    // removeAll matches line and station exactly: a station listed twice goes in one call, and one
    // never chosen changes nothing.
    pending.removeAll(Station(line, station));
}

void ReadBackReport::held(int line, double station)
{
    // A held station only leaves pending; it appears in no list.
    done(line, station);
}

void ReadBackReport::saved(int line, double station, int groups)
{
    done(line, station);
    savedStations << readBackStationText(line, station) + tr("（%1个频组）").arg(groups);
}

void ReadBackReport::unsaved(int line, double station, const QString &reason)
{
    done(line, station);
    unsavedStations << readBackStationText(line, station) + QLatin1Char(' ') + reason;
}

void ReadBackReport::unread(int line, double station, const QString &reason)
{
    done(line, station);
    unreadStations << readBackStationText(line, station) + QLatin1Char(' ') + reason;
}

void ReadBackReport::cutGroups(int line, double station, const QStringList &groups)
{
    cut += ofStation(line, station, groups);
}

void ReadBackReport::unreadGroups(int line, double station, const QStringList &groups)
{
    unreadGroupList += ofStation(line, station, groups);
}

void ReadBackReport::doubtfulGroups(int line, double station, const QStringList &groups)
{
    doubtful += ofStation(line, station, groups);
}

// Chosen stations never asked for (the listing changed, or named them where they were not read).
QStringList ReadBackReport::unreadAfterEnd() const
{
    QStringList stations = unreadStations;
    // Pending stations follow those given up with a reason, each with a fixed not-read text.
    for (const Station &station : pending)
        stations << readBackStationText(station.first, station.second) + tr(" 未读取");
    return stations;
}

// What was not stored, and what was stored in doubt; the stations not read only when asked for.
QStringList ReadBackReport::shortfallParts(bool withUnread) const
{
    QStringList parts;
    if (!unsavedStations.isEmpty())
        parts << listed(tr("%1个测点保存失败！"), unsavedStations);
    if (!cut.isEmpty())
        parts << listed(tr("%1个频组数据不完整，未保存："), cut);
    const QStringList unread = unreadAfterEnd();
    // Unread stations and unread groups appear only with withUnread; unsaved, cut and doubtful
    // sections always do.
    if (withUnread && !unread.isEmpty())
        parts << listed(tr("%1个测点没有读回："), unread);
    if (withUnread && !unreadGroupList.isEmpty())
        parts << listed(tr("%1个频组没有读回："), unreadGroupList);
    if (!doubtful.isEmpty())
        parts << listed(tr("%1个频组无法确定工程中是否已有，已保存（请检查是否重复）："), doubtful);
    return parts;
}

QString ReadBackReport::shortfall() const
{
    const QStringList parts = shortfallParts(true);
    // No sections give an empty string, meaning nothing needs reporting.
    return parts.isEmpty() ? QString() : tr("数据导出完成，") + parts.join(QLatin1Char('\n'));
}

// A station chosen alone is the one the reason speaks of; it is named as not read only beside
// something else to report.
QString ReadBackReport::endedEarly(const QString &reason) const
{
    // For one chosen station that never got going, pending still holds it, but
    // shortfallParts(false) ignores pending, so the reason returns alone.
    if (savedStations.isEmpty() && shortfallParts(false).isEmpty() && chosenCount <= 1)
        return reason;
    QStringList parts;
    if (!savedStations.isEmpty())
        parts << listed(tr("已保存%1个测点："), savedStations);
    // Unread stations count here: with two chosen and none read, both are listed below the reason.
    parts += shortfallParts(true);
    return parts.isEmpty() ? reason : reason + QLatin1Char('\n') + parts.join(QLatin1Char('\n'));
}
