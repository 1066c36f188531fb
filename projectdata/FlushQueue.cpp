#include "projectdata/FlushQueue.h"

#include "common/DiskSync.h"
#include "common/FileStatus.h"

#include <QFileInfo>

#include <cerrno>

namespace {

void addOnce(QStringList &list, const QString &path)
{
    if (!list.contains(path))
        list.append(path);
}

} // namespace

void FlushQueue::addFile(const QString &path)
{
    addOnce(files, QFileInfo(path).filePath());
}

void FlushQueue::addEntryOf(const QString &path)
{
    addOnce(folders, QFileInfo(path).path());
}

bool FlushQueue::flush()
{
    bool synced = true;
    for (const QString &path : qAsConst(files))
        synced = waitIfThere(path, false) && synced;
    for (const QString &path : qAsConst(folders))
        synced = waitIfThere(path, true) && synced;
    files.clear();
    folders.clear();
    return synced;
}

// Nothing is there to wait for only when the path is not there (or not of its kind): a status
// that cannot be read fails the wait.
bool FlushQueue::waitIfThere(const QString &path, bool isFolder)
{
    const FileStatus status = FileStatus::of(path);
    if (status.failed())
        return failWith(status.failure(path));
    if (isFolder ? !status.isFolder() : !status.isFile())
        return true;
    if (isFolder ? DiskSync::folder(path) : DiskSync::file(path))
        return true;
    return failWith(QStringLiteral("%1：%2").arg(path, qt_error_string(errno)));
}

bool FlushQueue::failWith(const QString &failure)
{
    if (firstFailure.isEmpty())
        firstFailure = failure;
    return false;
}
