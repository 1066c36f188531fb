#include "common/FileStatus.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

FileStatus FileStatus::of(const QString &path, bool followLinks)
{
    FileStatus status;
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    if ((followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0) {
        const int error = errno;
        const bool notThere = error == ENOENT || error == ENOTDIR;
        status.found = notThere ? Kind::Missing : Kind::Failed;
        status.systemError = notThere ? 0 : error;
        errno = error;
        return status;
    }
    status.bytes = qint64(info.st_size);
    if (S_ISREG(info.st_mode))
        status.found = Kind::File;
    else if (S_ISDIR(info.st_mode))
        status.found = Kind::Folder;
    else
        status.found = S_ISLNK(info.st_mode) ? Kind::Link : Kind::Other;
#else
    // No errno here: the toolkit's answer has to do.
    const QFileInfo info(path);
    if (!followLinks && info.isSymLink())
        status.found = Kind::Link;
    else if (!info.exists())
        status.found = Kind::Missing;
    else
        status.found = info.isDir() ? Kind::Folder : info.isFile() ? Kind::File : Kind::Other;
    status.bytes = info.size();
#endif
    return status;
}

QString FileStatus::failure(const QString &path) const
{
    return QStringLiteral("%1：%2").arg(path, qt_error_string(systemError));
}
