#ifndef CLOCK_H
#define CLOCK_H

#include <QDateTime>

// The one reading of the wall clock, and of a monotonic one that no setting of the wall clock
// moves. Tests pin the wall clock with set(); a later set() moves the monotonic reading as far,
// as time passing does. step() moves the wall clock alone, pinned or running, as a time sync
// does. reset() gives both back to the system.
class Clock
{
public:
    static QDateTime now();
    static qint64 currentSecsSinceEpoch();
    // Milliseconds since an arbitrary start: only differences between two readings mean anything.
    static qint64 monotonicMs();
    static void set(const QDateTime &fixed);
    static void step(qint64 seconds);
    static void reset();

private:
    static QDateTime fixedTime;
    static qint64 fixedMonotonicMs;
    static qint64 wallStepMs;
};

#endif // CLOCK_H
