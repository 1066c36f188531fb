#include "projectdata/CheckedFileCopy.h"

#include "common/FileStatus.h"

#include <QCoreApplication>
#include <QFile>

#include <vector>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <unistd.h>
#endif

namespace {

const qint64 blockSize = 4 * 1024 * 1024;

bool fail(CopyFailure *failure, const QString &path, const QString &reason)
{
    if (failure)
        *failure = {path, reason};
    return false;
}

bool fail(CopyFailure *failure, const QFile &file)
{
    return fail(failure, file.fileName(), file.errorString());
}

bool failStatus(CopyFailure *failure, const QFile &file, const FileStatus &status)
{
    return fail(failure, file.fileName(), qt_error_string(status.error()));
}

// The kernel copies (or shares extents) without passing the bytes through the program, at most
// length bytes. False, with nothing to report, when the file system cannot do it: the caller then
// copies blocks.
bool copyInKernel(QFile &in, QFile &out, qint64 length, CopyFailure *failure, bool *done)
{
    *done = false;
#ifdef Q_OS_LINUX
    qint64 remaining = length;
    bool started = false;
    while (remaining > 0) {
        const ssize_t copied = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, size_t(remaining), 0);
        if (copied < 0 && !started && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return true;
        // The kernel's errno: the file object did not see this call and knows no reason.
        if (copied < 0)
            return fail(failure, out.fileName(), qt_error_string(errno));
        if (copied == 0)
            break;
        started = true;
        remaining -= copied;
    }
    *done = true;
#else
    Q_UNUSED(in)
    Q_UNUSED(out)
    Q_UNUSED(length)
    Q_UNUSED(failure)
#endif
    return true;
}

// At most length bytes; a source that ends before is found short by the caller's check.
bool copyBlocks(QFile &in, QFile &out, qint64 length, CopyFailure *failure)
{
    std::vector<char> buffer(size_t(qMin(blockSize, qMax<qint64>(length, 1))));
    for (qint64 remaining = length; remaining > 0;) {
        const qint64 got = in.read(buffer.data(), qMin(remaining, qint64(buffer.size())));
        if (got < 0)
            return fail(failure, in);
        if (got == 0)
            return true;
        if (out.write(buffer.data(), got) != got)
            return fail(failure, out);
        remaining -= got;
    }
    return true;
}

} // namespace

bool copyFileChecked(const QString &source, const QString &destination, CopyFailure *failure)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(failure, in);
    // The toolkit's size is 0 when its status read fails: a copy of 0 bytes would pass for whole.
    const FileStatus sourceStatus = FileStatus::ofOpen(in);
    if (sourceStatus.failed())
        return failStatus(failure, in, sourceStatus);
    const qint64 length = sourceStatus.size();
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(failure, out);
    bool done = false;
    if (!copyInKernel(in, out, length, failure, &done) || (!done && !copyBlocks(in, out, length, failure)))
        return false;
    if (!out.flush())
        return fail(failure, out);
    const FileStatus copyStatus = FileStatus::ofOpen(out);
    if (copyStatus.failed())
        return failStatus(failure, out, copyStatus);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(failure, out);
    if (copyStatus.size() != length)
        return fail(failure, destination,
                    QCoreApplication::translate("DataModel_Index", "复制得到%1字节，源文件%2有%3字节")
                        .arg(copyStatus.size())
                        .arg(source)
                        .arg(length));
    return true;
}
