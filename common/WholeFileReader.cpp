/*
 * Reads a whole file through a descriptor. read() opens the path itself and closes it afterwards,
 * while readOpen() borrows an open QFile's descriptor. Both go through readDescriptor, which takes
 * the length from FileStatus, rejects anything that is not a file or is over the limit, reads with
 * pread up to that length, then probes one byte further. Every failure passes through fail(),
 * which records the status and reason and empties the bytes, so a reader either is Read with all
 * the bytes or holds none.
 */
#include "common/WholeFileReader.h"

#include "common/FileStatus.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("WholeFileReader", text);
}

// A read at an offset, again when a signal cut it off: the descriptor's position stays.
ssize_t readAt(int fd, char *data, qint64 length, qint64 offset)
{
    for (;;) {
        // pread reads at an explicit offset, so a QFile passed to readOpen keeps its position;
        // EINTR is retried, and any other error returns -1 with errno set.
        const ssize_t got = ::pread(fd, data, size_t(length), off_t(offset));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

} // namespace

WholeFileReader::WholeFileReader(const QString &path)
    : filePath(path)
{
}

WholeFileReader WholeFileReader::read(const QString &path, qint64 limit)
{
    WholeFileReader reader(path);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        // Only ENOENT and ENOTDIR count as missing; any other opening error, such as EACCES, is
        // Failed with its errno.
        if (openError == ENOENT || openError == ENOTDIR)
            reader.outcome = Status::Missing;
        else
            reader.fail(openError);
        return reader;
    }
    reader.readDescriptor(fd, limit);
    ::close(fd);
    return reader;
}

WholeFileReader WholeFileReader::readOpen(const QFile &file, qint64 limit)
{
    WholeFileReader reader(file.fileName());
    // handle() is -1 for a file that is not open, which is reported as EBADF.
    if (file.handle() < 0)
        reader.fail(EBADF);
    else
        reader.readDescriptor(file.handle(), limit);
    return reader;
}

void WholeFileReader::readDescriptor(int fd, qint64 limit)
{
    const FileStatus status = FileStatus::ofDescriptor(fd);
    if (status.failed())
        return fail(status.error());
    if (!status.isFile())
        return fail(tr("不是文件"));
    const qint64 length = status.size();
    if (length > limit)
        return fail(tr("文件大于%1字节").arg(limit), Status::TooLarge);
    content = QByteArray(int(length), Qt::Uninitialized);
    qint64 got = 0;
    while (got < length) {
        const ssize_t n = readAt(fd, content.data() + got, length - got, got);
        if (n < 0)
            return fail(errno);
        // An end of file before the length stops the loop, and the check below reports the
        // shortfall.
        if (n == 0)
            break;
        got += n;
    }
    // The read after the last byte finds the end, or the file is not the length it said.
    char beyond = 0;
    // One byte past the end must find nothing. With length 100, reading 100 and then 1 more (the
    // file grew) gives 101, and an early end after 90 gives 90; either differs from 100 and fails.
    const ssize_t more = got == length ? readAt(fd, &beyond, 1, got) : 0;
    if (more < 0)
        return fail(errno);
    if (got + more != length)
        return fail(tr("读到%1字节，文件有%2字节").arg(got + more).arg(length));
    outcome = Status::Read;
}

void WholeFileReader::fail(int systemError)
{
    error = systemError;
    fail(qt_error_string(systemError));
}

void WholeFileReader::fail(const QString &reason, Status status)
{
    outcome = status;
    why = reason;
    // A failure never keeps partly read bytes.
    content.clear();
}

QString WholeFileReader::failure() const
{
    return QStringLiteral("%1：%2").arg(filePath, why);
}

QString WholeFileReader::whyNotRead() const
{
    // Missing is set without a reason, so the system's text for ENOENT is given instead.
    return outcome == Status::Missing ? qt_error_string(ENOENT) : why;
}
