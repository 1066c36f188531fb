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

// Nothing is there to wait for only when the path is not there (or not of its kind). A status the
// medium refuses leaves it to the wait itself, whose opening tells "not there".
bool FlushQueue::waitIfThere(const QString &path, bool isFolder)
{
    const FileStatus status = FileStatus::of(path);
    if (!status.failed() && (isFolder ? !status.isFolder() : !status.isFile()))
        return true;
    if (isFolder ? DiskSync::folder(path) : DiskSync::file(path))
        return true;
    if (status.failed() && (errno == ENOENT || errno == ENOTDIR))
        return true;
    return failWith(FileStatus::failureText(path, errno));
}

bool FlushQueue::failWith(const QString &failure)
{
    if (firstFailure.isEmpty())
        firstFailure = failure;
    return false;
}
