/*
 * Syncs a file with fdatasync, or a folder with fsync, through a read-only descriptor, after
 * telling the observer. With syncing off, the observer still hears of each wait, and every call
 * succeeds.
 */
#include "common/DiskSync.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool enabledFlag = true;
DiskSync::Observer observer;

bool syncPath(const QString &path, bool dataOnly)
{
    if (observer)
        observer(path, !dataOnly);
    if (!enabledFlag)
        return true;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    // close() may overwrite errno, so the sync's own error is put back for the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
#else
    // No portable way to wait for a folder; the file system's own order has to do.
    Q_UNUSED(path)
    Q_UNUSED(dataOnly)
    return true;
#endif
}

} // namespace

namespace DiskSync {

bool file(const QString &path)
{
    return syncPath(path, true);
}

bool folder(const QString &path)
{
    return syncPath(path, false);
}

void setEnabled(bool enabled)
{
    enabledFlag = enabled;
}

void setObserver(Observer newObserver)
{
    observer = std::move(newObserver);
}

} // namespace DiskSync
