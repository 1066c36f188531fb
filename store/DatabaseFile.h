#ifndef DATABASEFILE_H
#define DATABASEFILE_H

#include <QString>

class QSqlDatabase;
struct sqlite3;

// What SQLite met on the file under a connection of Qt's SQLite driver, told apart as the
// operator needs it: an error of the medium, a file system that cannot lock, a file whose bytes
// say it is no sound database, or another program holding it.
namespace DatabaseFile {

// The SQLite connection under a QSQLITE database; null for any other driver or a closed one.
sqlite3 *handle(const QSqlDatabase &db);
// The system's error (SQLite's words for it when the system's is not known) when the last
// statement that failed on the connection, or any read, write or lock of the database file since
// the connection was opened, met an error of the medium: an I/O error, a file that could not be
// opened. Empty otherwise, and for a connection of another driver.
QString mediumError(const QSqlDatabase &db);
// The system's error when the file system of the database refuses file locks (a share mounted
// without them): SQLite tells such a refusal as "database is locked". Empty when it locks.
QString lockRefusal(const QSqlDatabase &db);
// The last failed statement found bytes that are no sound database (not one, or damaged).
bool saysUnsound(const QSqlDatabase &db);
// The last failed statement found the file locked by another connection.
bool saysBusy(const QSqlDatabase &db);
// The last failed call was a commit that failed only in letting go of the file's locks, after its
// commit point: the transaction is committed although the call failed.
bool failedAfterCommitPoint(const QSqlDatabase &db);

} // namespace DatabaseFile

#endif // DATABASEFILE_H
