#include "projectdata/FlushQueue.h"

#include "common/DiskSync.h"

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
        synced = (!QFileInfo(path).isFile() || wait(path, false)) && synced;
    for (const QString &path : qAsConst(folders))
        synced = (!QFileInfo(path).isDir() || wait(path, true)) && synced;
    files.clear();
    folders.clear();
    return synced;
}

bool FlushQueue::wait(const QString &path, bool isFolder)
{
    if (isFolder ? DiskSync::folder(path) : DiskSync::file(path))
        return true;
    if (firstFailure.isEmpty())
        firstFailure = QStringLiteral("%1：%2").arg(path, qt_error_string(errno));
    return false;
}
