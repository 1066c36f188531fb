/*
 * Reads the status of a path or an open descriptor into a FileStatus. On Unix every read goes
 * through fromStat, which turns a stat result into a kind, a size and the owner's write bit, and
 * keeps errno only for reads that failed. Elsewhere QFileInfo answers: no path read is ever
 * Failed, and a bare descriptor always is.
 */
#include "common/FileStatus.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

#ifdef Q_OS_UNIX
// The status a stat() call gave: result 0 with info, or -1 with errno.
FileStatus FileStatus::fromStat(int result, const struct stat &info)
{
    FileStatus status;
    if (result != 0) {
        const int error = errno;
        // ENOENT and ENOTDIR mean nothing is there and are kept as Missing with error 0; any other
        // errno, such as EIO, makes the read Failed and is kept.
        const bool notThere = error == ENOENT || error == ENOTDIR;
        status.found = notThere ? Kind::Missing : Kind::Failed;
        status.systemError = notThere ? 0 : error;
        errno = error;
        return status;
    }
    status.bytes = qint64(info.st_size);
    status.ownerWrites = (info.st_mode & S_IWUSR) != 0;
    if (S_ISREG(info.st_mode))
        status.found = Kind::File;
    else if (S_ISDIR(info.st_mode))
        status.found = Kind::Folder;
    else
        status.found = S_ISLNK(info.st_mode) ? Kind::Link : Kind::Other;
    return status;
}
#endif

FileStatus FileStatus::of(const QString &path, bool followLinks)
{
#ifdef Q_OS_UNIX
    struct stat info;
    const QByteArray name = QFile::encodeName(path);
    return fromStat(followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info), info);
#else
    FileStatus status;
    // No errno here: the toolkit's answer has to do.
    const QFileInfo info(path);
    if (!followLinks && info.isSymLink())
        status.found = Kind::Link;
    else if (!info.exists())
        status.found = Kind::Missing;
    else
        status.found = info.isDir() ? Kind::Folder : info.isFile() ? Kind::File : Kind::Other;
    status.bytes = info.size();
    status.ownerWrites = (info.permissions() & QFileDevice::WriteOwner) != 0;
    return status;
#endif
}

FileStatus FileStatus::ofOpen(const QFile &file)
{
#ifdef Q_OS_UNIX
    return ofDescriptor(file.handle());
#else
    return of(file.fileName());
#endif
}

FileStatus FileStatus::ofDescriptor(int fd)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    // A negative descriptor, as QFile::handle() gives for a file that is not open, reads as Failed
    // with EBADF rather than as Missing.
    if (fd < 0) {
        errno = EBADF;
        return fromStat(-1, info);
    }
    return fromStat(::fstat(fd, &info), info);
#else
    Q_UNUSED(fd)
    FileStatus status;
    status.found = Kind::Failed;
    return status;
#endif
}

QString FileStatus::failure(const QString &path) const
{
    return failureText(path, systemError);
}

QString FileStatus::failureText(const QString &path, int systemError)
{
    // Puts a full-width colon between the path and the system's text, as WholeFileReader::failure
    // does.
    return QStringLiteral("%1：%2").arg(path, qt_error_string(systemError));
}
