/*
 * Keeps one database connection for the thread that opened it, and maps classes described by Qt
 * class info onto tables. Every public entry point goes through checkCaller, which refuses without
 * an open connection and on a thread other than the opener's. Transactions are tracked both by
 * transactionBegun and, for SQLite, by the connection's autocommit state, so a rollback done by
 * SQLite itself is noticed. The first failure of a transaction and the first read failure are
 * kept, each with the medium error seen then, until cleared or taken. registerClassInfo fills the
 * per-class column, key and child tables that createTable, getColumns and the collections read;
 * createTable creates a table or adds the columns it lacks.
 */
#include "store/LibHORM.h"

#include "store/DatabaseFile.h"

#include <QMetaClassInfo>
#include <QMetaProperty>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtDebug>

#include <atomic>
#include <utility>

#include <sqlite3.h>

namespace {

// Atomic because it can be set on one thread while checkCaller reads it on another.
std::atomic<bool> assertOnWrongThread{true};

int propertyType(const QMetaObject *meta, const char *name)
{
    const int index = meta->indexOfProperty(name);
    // A class info without a matching property gives UnknownType, which sqlTypeName turns into
    // "NULL".
    return index < 0 ? QMetaType::UnknownType : meta->property(index).userType();
}

} // namespace

LibHORM::LibHORM(QObject *parent)
    : QObject(parent)
{
}

LibHORM::~LibHORM()
{
    releaseConnection();
}

bool LibHORM::openDatabase(const QString &driverName, const QString &databaseName, const QString &hostName,
                           const QString &userName, const QString &password, int port)
{
    // One store holds one connection; a second open is refused and the first is kept.
    if (db) {
        qWarning() << "LibHORM: already holds" << connectionName << "; not opening" << databaseName;
        return false;
    }
    if (databaseName.isEmpty()) {
        qWarning() << "LibHORM: no database name given";
        return false;
    }
    // Qt would replace a connection of the same name under its open queries.
    if (QSqlDatabase::contains(databaseName)) {
        qWarning() << "LibHORM:" << databaseName << "is already open";
        return false;
    }
    // The database name doubles as the connection name, which is why the contains check above
    // guards against opening it twice.
    db = std::make_unique<QSqlDatabase>(QSqlDatabase::addDatabase(driverName, databaseName));
    db->setDatabaseName(databaseName);
    db->setHostName(hostName);
    db->setPort(port);
    if (!db->open(userName, password)) {
        qWarning() << "LibHORM: cannot open" << databaseName << ":" << db->lastError().text();
        // Read before the connection is dropped; once the handle is gone, DatabaseFile falls back
        // to the error the failed open left.
        openMediumError = DatabaseFile::mediumError(*db);
        // The only copy goes before removeDatabase, which Qt refuses with a warning while a copy
        // is still alive.
        db.reset();
        QSqlDatabase::removeDatabase(databaseName);
        return false;
    }
    connectionName = databaseName;
    ownerThread = QThread::currentThread();
    // Each new SQLite handle starts with no busy timeout, so it is set again after every open.
    setBusyTimeout(busyTimeoutMs);
    return true;
}

bool LibHORM::openSqlite(const QString &filePath)
{
    return openDatabase(QStringLiteral("QSQLITE"), filePath, QString(), QString(), QString(), 0);
}

bool LibHORM::reopen()
{
    if (!checkCaller(this, "LibHORM::reopen"))
        return false;
    db->close();
    // Closing ends any transaction and its failures, so their records go too.
    transactionBegun = false;
    failure.clear();
    failureOfMedium.clear();
    if (db->open()) {
        setBusyTimeout(busyTimeoutMs);
        return true;
    }
    qWarning() << "LibHORM: cannot open" << connectionName << "again:" << db->lastError().text();
    return false;
}

void LibHORM::releaseConnection()
{
    if (!db)
        return;
    db->close();
    db.reset();
    QSqlDatabase::removeDatabase(connectionName);
    ownerThread = nullptr;
    transactionBegun = false;
}

QSqlDatabase *LibHORM::database() const
{
    // Asking whether a file is open is no error; only the wrong thread is.
    if (!db)
        return nullptr;
    return checkCaller(this, "LibHORM::database") ? db.get() : nullptr;
}

bool LibHORM::checkCaller(const LibHORM *store, const char *entryPoint)
{
    if (!store || !store->db) {
        qWarning("%s: no project database is open", entryPoint);
        return false;
    }
    if (QThread::currentThread() == store->ownerThread)
        return true;
    qWarning("%s: called from a thread that does not own the project database; nothing done", entryPoint);
    Q_ASSERT_X(!assertOnWrongThread, entryPoint, "the store is used from a thread that does not own its connection");
    return false;
}

void LibHORM::setAssertOnWrongThread(bool enabled)
{
    assertOnWrongThread = enabled;
}

void LibHORM::noteReadFailure(const QString &error)
{
    // Only the first read failure is kept until takeReadFailure; every failure is still signalled.
    if (readFailure.isEmpty()) {
        readFailure = error;
        readFailureOfMedium = mediumError();
    }
    emit readFailed(error);
}

QString LibHORM::takeReadFailure(QString *mediumFailure)
{
    const QString medium = std::exchange(readFailureOfMedium, QString());
    if (mediumFailure)
        *mediumFailure = medium;
    return std::exchange(readFailure, QString());
}

bool LibHORM::transaction()
{
    if (!checkCaller(this, "LibHORM::transaction"))
        return false;
    // Clearing here makes engineError and mediumError report this transaction's failure, not an
    // earlier one.
    failure.clear();
    failureOfMedium.clear();
    if (db->transaction()) {
        transactionBegun = true;
        return true;
    }
    qWarning() << "LibHORM: cannot begin a transaction:" << db->lastError().text();
    return false;
}

bool LibHORM::commit()
{
    if (!checkCaller(this, "LibHORM::commit"))
        return false;
    // A transaction SQLite has already rolled back must not be reported as committed.
    if (transactionBegun && !transactionOpen()) {
        qWarning() << "LibHORM: the transaction was rolled back by the database before the commit:" << engineError();
        transactionBegun = false;
        return false;
    }
    // Cleared before the commit, so a failed commit followed by rollback leaves no transaction
    // recorded.
    transactionBegun = false;
    // A commit that failed only in letting go of the file's locks has committed: a rollback now
    // would find nothing to undo, and the change must be told done.
    if (db->commit() || DatabaseFile::failedAfterCommitPoint(*db))
        return true;
    // Recorded before the rollback, which would replace the connection's last error with its own.
    noteFailure(db->lastError().databaseText());
    qWarning() << "LibHORM: commit failed, rolling back:" << db->lastError().text();
    db->rollback();
    return false;
}

bool LibHORM::rollback()
{
    if (!checkCaller(this, "LibHORM::rollback"))
        return false;
    transactionBegun = false;
    // Nothing open counts as rolled back, as when SQLite has already undone the transaction.
    return !transactionOpen() || db->rollback();
}

bool LibHORM::transactionOpen() const
{
    if (!checkCaller(this, "LibHORM::transactionOpen"))
        return false;
    sqlite3 *handle = DatabaseFile::handle(*db);
    // Other drivers cannot tell: only the store's own record is known.
    return handle ? sqlite3_get_autocommit(handle) == 0 : transactionBegun;
}

bool LibHORM::writeAllowed(const char *entryPoint) const
{
    if (!checkCaller(this, entryPoint))
        return false;
    // Outside a transaction of the store every write may go; inside one only while it is still
    // open, so a write after SQLite's own rollback does not land in autocommit mode.
    if (!transactionBegun || transactionOpen())
        return true;
    qWarning("%s: the transaction was rolled back by the database; nothing written outside it", entryPoint);
    return false;
}

void LibHORM::noteFailure(const QString &reason)
{
    // The first reason of a transaction wins; later ones would only tell what followed from it.
    if (!failure.isEmpty())
        return;
    failure = reason;
    failureOfMedium = DatabaseFile::mediumError(*db);
}

QString LibHORM::engineError() const
{
    if (!checkCaller(this, "LibHORM::engineError"))
        return QString();
    if (!failure.isEmpty())
        return failure;
    sqlite3 *handle = DatabaseFile::handle(*db);
    return handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : db->lastError().text();
}

bool LibHORM::createTable(const QMetaObject *meta)
{
    if (!checkCaller(this, "LibHORM::createTable"))
        return false;
    registerClassInfo(meta);
    const QString table = QString::fromLatin1(meta->className());
    // Forgets an earlier cut, so a table that now has every column is read in full again.
    absentColumns.remove(table);
    QString keyName;
    QString keyType;
    getKeyInfo(table, keyName, keyType);
    TableColumns wanted;
    getColumns(table, wanted.names, wanted.types);

    // For table columns ID, A, B and a class wanting A, B, C: the key ID is skipped, present is A,
    // B, and upgradeTable adds C. When no column is added or the add fails, the class's column
    // list is cut to what the table has.
    const TableColumns existing = probeTable(table);
    if (existing.names.isEmpty())
        return execInTransaction(createTableSql(meta));
    // The key column leads the table and takes no part in the comparison.
    const int skip = keyName.isEmpty() ? 0 : 1;
    const TableColumns present{existing.names.mid(skip), existing.types.mid(skip)};
    if (upgradeTable(table, wanted, present))
        return true;
    leaveOutMissingColumns(table, present.names);
    return false;
}

// A table of an earlier version on a file that cannot be written keeps its columns: the rows are
// read without the ones it lacks.
void LibHORM::leaveOutMissingColumns(const QString &table, const QStringList &present)
{
    // Looking up by reference creates empty entries for a table not yet registered.
    QStringList &names = columnNames[table];
    QStringList &types = columnTypes[table];
    QStringList &absent = absentColumns[table];
    absent.clear();
    // Walks backwards so takeAt does not shift columns still to be checked; prepend keeps the
    // absent ones in declared order.
    for (int i = names.size() - 1; i >= 0; --i) {
        if (present.contains(names.at(i)))
            continue;
        absent.prepend(names.takeAt(i));
        types.removeAt(i);
    }
    if (!absent.isEmpty())
        qWarning() << "LibHORM: table" << table << "is read without the columns it lacks" << absent;
}

QStringList LibHORM::missingColumns(const QString &className) const
{
    return absentColumns.value(className);
}

bool LibHORM::isReadOnly() const
{
    if (!checkCaller(this, "LibHORM::isReadOnly"))
        return false;
    sqlite3 *handle = DatabaseFile::handle(*db);
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

void LibHORM::setBusyTimeout(int ms)
{
    busyTimeoutMs = ms;
    if (sqlite3 *handle = db ? DatabaseFile::handle(*db) : nullptr)
        sqlite3_busy_timeout(handle, ms);
}

// The exclusive lock is refused while another connection reads or writes; on a file this
// connection may only read, a writer of another program still keeps it from reading.
bool LibHORM::inUseByAnother()
{
    if (!checkCaller(this, "LibHORM::inUseByAnother"))
        return false;
    sqlite3 *handle = DatabaseFile::handle(*db);
    // Inside its own transaction the probe's BEGIN would fail for another reason, so that case
    // reports false.
    if (!handle || sqlite3_get_autocommit(handle) == 0)
        return false;
    // No waiting, so a lock held elsewhere shows at once as SQLITE_BUSY.
    sqlite3_busy_timeout(handle, 0);
    int rc = sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    // A granted exclusive lock means nobody else uses the file; it is given up at once.
    if (rc == SQLITE_OK)
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    else if ((rc & 0xff) != SQLITE_BUSY)
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(handle, busyTimeoutMs);
    // A file system that refuses locks answers busy as well, so that case is not reported as
    // another user.
    return (rc & 0xff) == SQLITE_BUSY && lockRefusal().isEmpty();
}

QString LibHORM::mediumError() const
{
    if (!checkCaller(this, "LibHORM::mediumError"))
        return QString();
    const QString now = DatabaseFile::mediumError(*db);
    // A medium error seen now wins; otherwise the one recorded with the transaction's first
    // failure is given.
    return now.isEmpty() ? failureOfMedium : now;
}

QString LibHORM::lockRefusal() const
{
    return checkCaller(this, "LibHORM::lockRefusal") ? DatabaseFile::lockRefusal(*db) : QString();
}

LibHORM::TableColumns LibHORM::probeTable(const QString &table) const
{
    TableColumns found;
    QSqlQuery query(*db);
    // LIMIT 0 gives the column list without reading any row.
    if (!query.exec(QStringLiteral("select * from %1 LIMIT 0").arg(table)))
        return found; // a failed probe counts as a missing table
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        found.names << record.fieldName(i);
        // Mapped through the same sqlTypeName as the wanted columns, so the two lists compare as
        // names like "INTEGER" and "TEXT".
        found.types << sqlTypeName(int(record.field(i).type()));
    }
    return found;
}

bool LibHORM::upgradeTable(const QString &table, const TableColumns &wanted, const TableColumns &existing)
{
    QStringList alters;
    QStringList changed;
    for (int i = 0; i < wanted.names.size(); ++i) {
        const int at = existing.names.indexOf(wanted.names.at(i));
        // A wanted column missing from the table is added; one present with another type is only
        // warned about below.
        if (at < 0)
            alters << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, wanted.names.at(i), wanted.types.at(i));
        else if (existing.types.at(at) != wanted.types.at(i))
            changed << wanted.names.at(i);
    }
    QStringList undeclared;
    for (const QString &name : existing.names) {
        if (!wanted.names.contains(name))
            undeclared << name;
    }
    // Columns are only ever added: a changed or undeclared column keeps its data.
    if (!changed.isEmpty() || !undeclared.isEmpty())
        qWarning() << "LibHORM: table" << table << "left as it is for columns of another type" << changed
                   << "and columns its class does not declare" << undeclared;
    // Nothing to add also returns false, so createTable then cuts the column list to what the
    // table has.
    if (alters.isEmpty())
        return false;
    // All additions run in one transaction: either every missing column is added or none.
    return execInTransaction(alters);
}

bool LibHORM::execInTransaction(const QStringList &statements)
{
    if (!transaction())
        return false;
    {
        // Scoped so the query is gone before commit; an active statement on the connection would
        // stand in the commit's way.
        QSqlQuery query(*db);
        for (const QString &statement : statements) {
            if (!query.exec(statement)) {
                qWarning() << "LibHORM:" << statement << "failed:" << query.lastError().text();
                // Finished before rollback for the same reason.
                query.finish();
                rollback();
                return false;
            }
        }
    }
    return commit();
}

void LibHORM::registerClassInfo(const QMetaObject *meta)
{
    if (!checkCaller(this, "LibHORM::registerClassInfo"))
        return;
    const QString className = QString::fromLatin1(meta->className());
    QStringList names;
    QStringList types;
    QStringList children;
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        const QString name = QString::fromLatin1(info.name());
        const QByteArray role = info.value();
        // Child class names are collected before the property check, so they need no property of
        // their own.
        if (role == "DB_REFFENCE")
            children << name;
        if (meta->indexOfProperty(info.name()) < 0)
            continue;
        const QString type = sqlTypeName(propertyType(meta, info.name()));
        if (role == "DB") {
            names << name;
            types << type;
        } else if (role == "DB_KEY") {
            // A key also declared as "DB" earlier is taken out of the column list, since
            // probeTable's columns are compared without it.
            const int at = names.indexOf(name);
            if (at >= 0) {
                names.removeAt(at);
                types.removeAt(at);
            }
            keyNames[className] = name;
            keyTypes[className] = type;
        }
    }
    columnNames[className] = names;
    columnTypes[className] = types;
    childClasses[className] = children;
}

QStringList LibHORM::createTableSql(const QMetaObject *meta) const
{
    const QString table = QString::fromLatin1(meta->className());
    QStringList columns;
    QStringList types;
    QStringList indexes;
    QString key;
    for (int i = 0; i < meta->classInfoCount(); ++i) {
        const QMetaClassInfo info = meta->classInfo(i);
        const QByteArray role = info.value();
        if (role == "DB") {
            columns << QString::fromLatin1(info.name());
            types << sqlTypeName(propertyType(meta, info.name()));
        } else if (role == "DB_KEY") {
            key = QString::fromLatin1(info.name());
        } else if (role == "DB_INDEX") {
            indexes << QString::fromLatin1(info.name());
        }
    }
    QString items;
    for (int i = 0; i < columns.size(); ++i) {
        items += QStringLiteral("%1 %2 ").arg(columns.at(i), types.at(i));
        // Only a key also declared as "DB" gets the key clause. For columns ID INTEGER and Name
        // TEXT with key ID this gives "ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , Name TEXT
        // ".
        if (columns.at(i) == key)
            items += QLatin1String("NOT NULL PRIMARY KEY AUTOINCREMENT ");
        if (i + 1 < columns.size())
            items += QLatin1String(", ");
    }
    QStringList statements{QStringLiteral("CREATE TABLE %1 (%2);").arg(table, items)};
    // For column Name of table T the index is named IDX_T_Name_.
    for (const QString &column : indexes)
        statements << QStringLiteral("CREATE INDEX IDX_%1_%2_ ON %1 ( %2 );").arg(table, column);
    return statements;
}

QString LibHORM::sqlTypeName(int metaTypeId)
{
    switch (metaTypeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("REAL");
    case QMetaType::QString:
        return QStringLiteral("TEXT");
    case QMetaType::QByteArray:
    case QMetaType::QBitArray:
        return QStringLiteral("BLOB");
    default:
        // Types not listed here, such as dates, get the type name "NULL".
        return QStringLiteral("NULL");
    }
}

bool LibHORM::getKeyInfo(const QString &className, QString &keyName, QString &keyType) const
{
    // Returns false for a class not yet registered, leaving the outputs as they were; the same
    // holds for getColumns and getReferences.
    if (!checkCaller(this, "LibHORM::getKeyInfo") || !keyNames.contains(className) || !keyTypes.contains(className))
        return false;
    keyName = keyNames.value(className);
    keyType = keyTypes.value(className);
    return true;
}

bool LibHORM::getColumns(const QString &className, QStringList &names, QStringList &types) const
{
    if (!checkCaller(this, "LibHORM::getColumns") || !columnNames.contains(className) || !columnTypes.contains(className))
        return false;
    names = columnNames.value(className);
    types = columnTypes.value(className);
    return true;
}

bool LibHORM::getReferences(const QString &className, QStringList &childClassNames) const
{
    if (!checkCaller(this, "LibHORM::getReferences") || !childClasses.contains(className))
        return false;
    childClassNames = childClasses.value(className);
    return true;
}
