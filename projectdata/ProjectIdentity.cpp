#include "projectdata/ProjectIdentity.h"

#include "common/FileStatus.h"
#include "store/DatabaseFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#endif

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("DataModel_Index", source);
}

quint16 high(quint32 mark)
{
    return quint16(mark >> 16);
}

quint16 low(quint32 mark)
{
    return quint16(mark & 0xffff);
}

// The database header's user version, false when the file cannot be read as a database.
bool readMark(QSqlDatabase &db, quint32 *mark, QSqlError *error = nullptr)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        if (error)
            *error = query.lastError();
        return false;
    }
    *mark = quint32(query.value(0).toInt());
    return true;
}

// Why the file could not be read through the connection: the medium's error (a file that is
// not known to be another), another program's lock, or bytes that are no project database.
QString unreadable(const QSqlDatabase &db, const QSqlError &error, const QString &file, ProjectIdentity::Access *access)
{
    const QString refused = DatabaseFile::lockRefusal(db);
    const QString medium = refused.isEmpty() ? DatabaseFile::mediumError(db) : refused;
    if (!medium.isEmpty()) {
        *access = ProjectIdentity::Access::MediumError;
        return medium;
    }
    if (DatabaseFile::saysBusy(db)) {
        *access = ProjectIdentity::Access::InUse;
        return text("那里的%1正被另一个程序使用，无法读取。").arg(file);
    }
    return text("那里的%1不是工程数据库（%2）。").arg(file, error.text());
}

// Device and inode of the file at path; false when there is none (or the system gives none), error
// then the system's error of a status read that failed for another reason than "not there".
bool fileId(const QString &path, quint64 *device, quint64 *inode, int *error = nullptr)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (error && errno != ENOENT && errno != ENOTDIR)
            *error = errno;
        return false;
    }
    *device = quint64(info.st_dev);
    *inode = quint64(info.st_ino);
    return true;
#else
    Q_UNUSED(path)
    Q_UNUSED(device)
    Q_UNUSED(inode)
    Q_UNUSED(error)
    return false;
#endif
}

// A connection of its own on a file, closed when it goes. It waits briefly for another
// program's lock: a held file is said to be held, at once.
class Probe
{
public:
    explicit Probe(const QString &path)
        : name(QStringLiteral("ProjectIdentity-%1").arg(++opened))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
        db.open();
    }
    ~Probe()
    {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase database() const { return QSqlDatabase::database(name, false); }

private:
    static int opened;
    QString name;
};

int Probe::opened = 0;

} // namespace

bool ProjectIdentity::take(QSqlDatabase &db, int row, const QString &id, bool writable)
{
    rowId = row;
    projectId = id;
    pending = 0;
    if (!fileId(db.databaseName(), &device, &inode))
        device = inode = 0;
    quint32 mark = 0;
    readMark(db, &mark);
    previous = low(mark);
    current = previous;
    const bool written = !writable || writeMark(db, freshMark(high(mark)));
    // Whatever the file holds now is its mark, also when it could not be written.
    if (readMark(db, &mark)) {
        previous = high(mark);
        current = low(mark);
    }
    return written;
}

void ProjectIdentity::renew(QSqlDatabase &db)
{
    const quint16 mark = freshMark();
    pending = writeMark(db, mark) ? mark : 0;
}

void ProjectIdentity::confirm()
{
    if (pending)
        current = pending;
    pending = 0;
}

bool ProjectIdentity::isFileAt(const QString &path, int *statusError) const
{
    quint64 nowDevice = 0;
    quint64 nowInode = 0;
    int error = 0;
    if (fileId(path, &nowDevice, &nowInode, &error))
        return nowDevice == device && nowInode == inode;
    if (statusError)
        *statusError = error;
    if (error)
        return false;
    // Where the system names no inode, only the file's being there is known.
    return device == 0 && inode == 0 && QFileInfo::exists(path);
}

QString ProjectIdentity::differenceAt(const QString &path, Access *access) const
{
    *access = Access::Read;
    const QString file = QFileInfo(path).fileName();
    // Opening a connection would make the file; one whose status could not be read may be there.
    const FileStatus status = FileStatus::of(path);
    if (status.failed()) {
        *access = Access::MediumError;
        return qt_error_string(status.error());
    }
    if (status.missing())
        return text("那里没有工程文件%1。").arg(file);
    Probe probe(path);
    QSqlDatabase db = probe.database();
    if (!db.isOpen())
        return unreadable(db, db.lastError(), file, access);
    quint32 mark = 0;
    QSqlError error;
    QSqlQuery row(db);
    if (!readMark(db, &mark, &error)
        || !row.exec(QStringLiteral("SELECT ID, ProjectId, ProjectName FROM Data_Project LIMIT 1")))
        return unreadable(db, error.isValid() ? error : row.lastError(), file, access);
    if (!row.next())
        return row.lastError().isValid() ? unreadable(db, row.lastError(), file, access)
                                         : text("那里的%1中没有工程信息。").arg(file);
    if (row.value(1).toString() != projectId)
        return text("那里是另一个工程（编号%1，名称%2），打开的工程编号是%3。")
            .arg(row.value(1).toString(), row.value(2).toString(), projectId);
    if (row.value(0).toInt() != rowId || !isOurs(mark))
        return text("那里是同一工程（编号%1）的另一份文件（例如备份的副本），不是本程序打开的那一份。").arg(projectId);
    return QString();
}

// The file's own mark is one this program gave it, or it was opened since by a program that kept
// this program's mark as the one before.
bool ProjectIdentity::isOurs(quint32 mark) const
{
    const auto holds = [mark](quint16 ours) { return low(mark) == ours || high(mark) == ours; };
    return holds(current) || (pending && holds(pending));
}

// None of the marks the file or this program had: a copy made before it never carries it.
quint16 ProjectIdentity::freshMark(quint16 avoid) const
{
    quint16 mark = 0;
    while (mark == 0 || mark == previous || mark == current || mark == pending || mark == avoid)
        mark = quint16(QRandomGenerator::global()->bounded(1, 0x10000));
    return mark;
}

bool ProjectIdentity::writeMark(QSqlDatabase &db, quint16 mark) const
{
    const qint32 value = qint32((quint32(previous) << 16) | mark);
    QSqlQuery query(db);
    return query.exec(QStringLiteral("PRAGMA user_version = %1").arg(value));
}
