#include "common/Clock.h"

#include <time.h>

QDateTime Clock::fixedTime;
qint64 Clock::fixedMonotonicMs = 0;
qint64 Clock::wallStepMs = 0;

namespace {

// The boot-time clock, unlike the plain monotonic one, goes on while the laptop is suspended, as
// the instrument's clock does.
qint64 systemMonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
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
