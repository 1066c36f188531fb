#include "common/Clock.h"

#include <QElapsedTimer>

QDateTime Clock::fixedTime;
qint64 Clock::fixedMonotonicMs = 0;
qint64 Clock::wallStepMs = 0;

namespace {

qint64 systemMonotonicMs()
{
    static const QElapsedTimer start = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return start.elapsed();
}

} // namespace

QDateTime Clock::now()
{
    return fixedTime.isValid() ? fixedTime : QDateTime::currentDateTime().addMSecs(wallStepMs);
}

qint64 Clock::currentSecsSinceEpoch()
{
    return now().toSecsSinceEpoch();
}

qint64 Clock::monotonicMs()
{
    return fixedTime.isValid() ? fixedMonotonicMs : systemMonotonicMs();
}

void Clock::set(const QDateTime &fixed)
{
    fixedMonotonicMs = monotonicMs() + now().msecsTo(fixed);
    fixedTime = fixed;
}

void Clock::step(qint64 seconds)
{
    if (fixedTime.isValid())
        fixedTime = fixedTime.addSecs(seconds);
    else
        wallStepMs += seconds * 1000;
}

void Clock::reset()
{
    fixedTime = QDateTime();
    wallStepMs = 0;
}
