#include "store/DatabaseFile.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

namespace {

// SQLite's primary result code of the last failed call: the connection's own, or, once the driver
// has closed a connection that could not be opened, the one its error carries.
int lastCode(const QSqlDatabase &db)
{
    if (sqlite3 *handle = DatabaseFile::handle(db))
        return sqlite3_extended_errcode(handle) & 0xff;
    return db.lastError().nativeErrorCode().toInt() & 0xff;
}

bool isMediumCode(int code)
{
    return code == SQLITE_IOERR || code == SQLITE_CANTOPEN;
}

// The system's error the database file last met on the connection; 0 when none.
int systemError(sqlite3 *handle)
{
    int error = 0;
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    if (error == 0 && isMediumCode(sqlite3_extended_errcode(handle) & 0xff))
        error = sqlite3_system_errno(handle);
    return error;
}

} // namespace

namespace DatabaseFile {

sqlite3 *handle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

QString mediumError(const QSqlDatabase &db)
{
    sqlite3 *connection = handle(db);
    const int error = connection ? systemError(connection) : 0;
    if (error != 0)
        return qt_error_string(error);
    if (!isMediumCode(lastCode(db)))
        return QString();
    return connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : db.lastError().databaseText();
}

QString lockRefusal(const QSqlDatabase &db)
{
    sqlite3 *connection = handle(db);
    sqlite3_file *file = nullptr;
    if (!connection || sqlite3_file_control(connection, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || !file->pMethods)
        return QString();
    // Asks the file system whether another process holds a lock, which takes none.
    int reserved = 0;
    if (file->pMethods->xCheckReservedLock(file, &reserved) == SQLITE_OK)
        return QString();
    const int error = systemError(connection);
    return error != 0 ? qt_error_string(error) : QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR_CHECKRESERVEDLOCK));
}

bool saysUnsound(const QSqlDatabase &db)
{
    const int code = lastCode(db);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool saysBusy(const QSqlDatabase &db)
{
    return lastCode(db) == SQLITE_BUSY;
}

bool failedAfterCommitPoint(const QSqlDatabase &db)
{
    sqlite3 *connection = handle(db);
    if (!connection || sqlite3_get_autocommit(connection) == 0)
        return false;
    // After its commit point a commit lets its write lock go down to a read lock, then none.
    const int code = sqlite3_extended_errcode(connection);
    return code == SQLITE_IOERR_RDLOCK || code == SQLITE_IOERR_UNLOCK;
}

} // namespace DatabaseFile
