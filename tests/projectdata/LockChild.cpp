// One program taking a project's lock on a slow medium: every flock() of this process, the lock
// files' own included, waits the given milliseconds first. Prints "flock" when the first one
// starts, then "locked" or "held <refusal on one line>", and keeps the lock until a line arrives
// on its input.
#include "projectdata/ProjectLock.h"

#include <QCoreApplication>
#include <QThread>

#include <dlfcn.h>
#include <sys/file.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

std::atomic<int> flockDelayMs{0};
std::atomic<bool> flockSeen{false};

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// Takes the place of the C library's flock() for the toolkit's lock files.
extern "C" int flock(int fd, int operation)
{
    using Flock = int (*)(int, int);
    static const Flock next = reinterpret_cast<Flock>(dlsym(RTLD_NEXT, "flock"));
    if (flockDelayMs > 0) {
        if (!flockSeen.exchange(true))
            say("flock");
        QThread::msleep(static_cast<unsigned long>(flockDelayMs));
    }
    return next(fd, operation);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    flockDelayMs = args.at(2).toInt();
    ProjectLock lock;
    QString refusal;
    const ProjectLock::Result result = lock.acquire(args.at(1), &refusal);
    flockDelayMs = 0;
    if (result == ProjectLock::Result::Locked)
        say("locked");
    else
        say("held " + refusal.simplified().toUtf8());
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
