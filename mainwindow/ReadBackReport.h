#ifndef READBACKREPORT_H
#define READBACKREPORT_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What a read-back did with the stations chosen, for the operator at its end: the stations
// saved, those not saved or not read, and the groups not stored or stored in doubt. No widgets.
class ReadBackReport
{
public:
    using Station = QPair<int, double>;

    // The chosen stations; each is taken off once it was saved, skipped or given up.
    void start(const QList<Station> &chosen);
    void clear();

    // The project holds every group of the station already.
    void held(int line, double station);
    void saved(int line, double station, int groups);
    void unsaved(int line, double station, const QString &reason);
    void unread(int line, double station, const QString &reason);
    void cutGroups(int line, double station, const QStringList &groups);
    // Groups of a station that a read-back ending early did not read.
    void unreadGroups(int line, double station, const QStringList &groups);
    void doubtfulGroups(int line, double station, const QStringList &groups);

    // The closing box of a read-back that went through; empty when everything chosen was stored.
    QString shortfall() const;
    // The box of a read-back that ends early: the reason, then what was and was not saved.
    QString endedEarly(const QString &reason) const;

private:
    void done(int line, double station);
    QStringList unreadAfterEnd() const;
    QStringList shortfallParts(bool withUnread) const;
    QList<Station> pending;
    int chosenCount = 0;
    QStringList savedStations;
    QStringList unsavedStations;
    QStringList unreadStations;
    QStringList cut;
    QStringList unreadGroupList;
    QStringList doubtful;
};

// "线%1点%2" of a station.
QString readBackStationText(int line, double station);

#endif // READBACKREPORT_H
