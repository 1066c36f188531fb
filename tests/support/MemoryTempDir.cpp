/*
 * Builds a temporary-folder template under /dev/shm when that path resolves to a writable tmpfs
 * folder, and under Qt's temporary path otherwise, ending in the application name and six X
 * characters.
 */
#include "MemoryTempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

// True only when statfs succeeds and reports the tmpfs magic, and the process may both write and
// enter the folder.
bool isWritableMemoryFileSystem(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct statfs status;
    return ::statfs(path.constData(), &status) == 0 && status.f_type == TMPFS_MAGIC
           && ::access(path.constData(), W_OK | X_OK) == 0;
}

} // namespace

QString memoryTempDirTemplate()
{
    const QString shared = QDir(QStringLiteral("/dev/shm")).canonicalPath();
    const QString root = !shared.isEmpty() && isWritableMemoryFileSystem(shared) ? shared : QDir::tempPath();
    return root + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral("-XXXXXX");
}
