#include "common/WholeFileWriter.h"

#include "common/DiskSync.h"
#include "common/FileStatus.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Names beside the file that another writer could have taken are passed over.
constexpr int namesTried = 16;

QString freshNameBeside(const QString &path)
{
    static const char characters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < 8; ++i)
        suffix += QLatin1Char(characters[QRandomGenerator::global()->bounded(int(sizeof characters) - 1)]);
    return path + QStringLiteral(".partial-") + suffix;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

WholeFileWriter::WholeFileWriter(const QString &path, const QString &temporaryPath)
    : target(path)
    , temporary(temporaryPath)
    , fixedTemporary(!temporaryPath.isEmpty())
{
}

WholeFileWriter::~WholeFileWriter()
{
    file.close();
    if (step != Step::Unopened && step != Step::Committed && !temporary.isEmpty())
        QFile::remove(temporary);
}

bool WholeFileWriter::open()
{
    if (step != Step::Unopened)
        return outOfOrder();
    // The new file takes the permissions of the file it replaces, which a status read that failed
    // leaves unknown.
    const FileStatus earlier = FileStatus::of(target);
    if (earlier.failed())
        return fail(qt_error_string(earlier.error()));
    if (!openNewFile())
        return false;
    step = Step::Writing;
    if (!earlier.missing())
        file.setPermissions(QFileInfo(target).permissions());
    return true;
}

// Unbuffered: every write reaches the system where it is made, and its failure is seen there,
// never in a later flush.
bool WholeFileWriter::openNewFile()
{
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    if (fixedTemporary) {
        file.setFileName(temporary);
        return file.open(mode | QIODevice::Truncate) || fail(file.errorString());
    }
    for (int attempt = 0; attempt < namesTried; ++attempt) {
        const QString candidate = freshNameBeside(target);
        file.setFileName(candidate);
        if (file.open(mode | QIODevice::NewOnly)) {
            temporary = candidate;
            return true;
        }
        if (!QFileInfo::exists(candidate))
            break;
    }
    return fail(file.errorString());
}

bool WholeFileWriter::write(const char *data, qint64 length)
{
    if (step != Step::Writing)
        return outOfOrder();
    while (length > 0) {
        // A write the system cut short is followed by one that says why.
        const qint64 written = file.write(data, length);
        if (written <= 0)
            return fail(file.error() != QFileDevice::NoError
                            ? file.errorString()
                            : QCoreApplication::translate("WholeFileWriter", "写入不完整"));
        data += written;
        length -= written;
    }
    return true;
}

bool WholeFileWriter::commit(Earlier earlier)
{
    inTheWay = false;
    if (step == Step::Writing && !closeNewFile())
        return false;
    if (step != Step::Closed)
        return outOfOrder();
    return giveName(earlier);
}

bool WholeFileWriter::closeNewFile()
{
    if (!DiskSync::file(temporary))
        return fail(qt_error_string(errno));
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    step = Step::Closed;
    return true;
}

// A name taken by another file (Keep) leaves the new file ready for another try.
bool WholeFileWriter::giveName(Earlier earlier)
{
    const bool renamed = earlier == Earlier::Keep
                             ? renameWithoutReplacing(temporary, target)
                             : std::rename(QFile::encodeName(temporary).constData(),
                                           QFile::encodeName(target).constData())
                                   == 0;
    if (!renamed) {
        inTheWay = earlier == Earlier::Keep && errno == EEXIST;
        if (!inTheWay)
            return fail(qt_error_string(errno));
        error = qt_error_string(errno);
        return false;
    }
    step = Step::Committed;
    return DiskSync::folder(folderOf(target)) || fail(qt_error_string(errno));
}

// The first failure ends the change; what follows it adds nothing.
bool WholeFileWriter::fail(const QString &reason)
{
    if (step != Step::Committed)
        step = Step::Failed;
    error = reason;
    return false;
}

bool WholeFileWriter::outOfOrder()
{
    if (step != Step::Failed)
        fail(QCoreApplication::translate("WholeFileWriter", "写入的步骤顺序不对"));
    return false;
}

bool WholeFileWriter::writeWhole(const QString &path, const QByteArray &bytes, QString *error,
                                 const QString &temporaryPath)
{
    WholeFileWriter writer(path, temporaryPath);
    if (writer.open() && writer.write(bytes) && writer.commit())
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

bool WholeFileWriter::renameWithoutReplacing(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray destination = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
#ifdef Q_OS_UNIX
    // A file system that cannot rename so: a second name, which is never made over another.
    if (::link(source.constData(), destination.constData()) != 0)
        return false;
    if (::unlink(source.constData()) == 0)
        return true;
    const int unlinkError = errno;
    ::unlink(destination.constData());
    errno = unlinkError;
    return false;
#else
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return QFile::rename(from, to);
#endif
}
