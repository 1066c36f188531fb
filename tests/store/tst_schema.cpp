/*
 * Checks how LibHORM turns classes into SQLite tables and keeps them in step with a project file.
 * The SQL text from createTableSql is checked first; then creation in a new file, the column
 * registry, upgrading an older table by adding columns, and refusing tables that differ.
 * Connection handling when opening, and rollback on a failed commit, are also covered. init gives
 * each test fresh ProjectFiles, openStore opens project.HMT through a new LibHORM, and cleanup
 * destroys the store before requiring failedIntegrity to be empty. SqlTrace collects the
 * statements the store runs, while sqliteCli reads the file back from outside this process.
 */
#include "StoreFixtures.h"
#include "StoreTestSupport.h"

#include "store/LibHORM.h"

#include <QSqlDatabase>
#include <QtTest>

#include <memory>

namespace {

// The exact text expected from createTableSql for Data_Line, down to the spaces before commas and
// the final semicolon, since the tests compare strings.
const QString lineTable = QStringLiteral(
    "CREATE TABLE Data_Line (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , LineName INTEGER , Use INTEGER , "
    "Note TEXT , Data_ProjectID INTEGER );");

// sqlite_master keeps the CREATE text without its semicolon, so the last character is cut: "...
// INTEGER );" becomes "... INTEGER )". It assumes the statement ends in exactly one character to
// drop.
QString withoutSemicolon(QString statement)
{
    statement.chop(1);
    return statement;
}

} // namespace

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void creationStatements();
    void newFileGetsTablesInCallOrder();
    void registry();
    void addsMissingColumnsInClassOrder();
    void readsATableItCannotUpgrade();
    void leavesDifferingTable_data();
    void leavesDifferingTable();
    void classWithoutColumnsFailsCleanly();
    void openingAnOpenPathKeepsTheLiveConnection();
    void failedOpenLeavesNoConnection();
    void commitReportsFailureAndRollsBack();

private:
    bool openStore();
    QString file() const { return files->path(QStringLiteral("project.HMT")); }

    std::unique_ptr<ProjectFiles> files;
    std::unique_ptr<LibHORM> store;
};

void TestSchema::init()
{
    files = std::make_unique<ProjectFiles>();
}

void TestSchema::cleanup()
{
    // The store is destroyed before the integrity check, so its connection no longer holds the
    // file when it is inspected.
    store.reset();
    QCOMPARE(files->failedIntegrity(), QStringList());
    files.reset();
}

bool TestSchema::openStore()
{
    // Each call replaces any earlier store with a new LibHORM.
    store = std::make_unique<LibHORM>();
    return store->openSqlite(file());
}

void TestSchema::creationStatements()
{
    // Generating statements needs no open database.
    LibHORM unopened;
    // The table comes first, then one index on ID and one on the foreign key column, each named
    // IDX_<table>_<column>_.
    QCOMPARE(unopened.createTableSql(&Data_Line::staticMetaObject),
             QStringList({lineTable, "CREATE INDEX IDX_Data_Line_ID_ ON Data_Line ( ID );",
                          "CREATE INDEX IDX_Data_Line_Data_ProjectID_ ON Data_Line ( Data_ProjectID );"}));
    QCOMPARE(unopened.createTableSql(&Data_Station::staticMetaObject).first(),
             QStringLiteral("CREATE TABLE Data_Station (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , StationNum REAL , "
                            "Use INTEGER , GPS_Latitude REAL , GPS_Longtitude REAL , GPS_Elevation REAL , "
                            "SampleNumbers INTEGER , Data_LineID INTEGER );"));
    QCOMPARE(unopened.createTableSql(&Data_ProcessData::staticMetaObject).first(),
             QStringLiteral("CREATE TABLE Data_ProcessData (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , "
                            "SampleChannel INTEGER , SampleFrequency REAL , Data_Impedance BLOB , Data_Velocity BLOB , "
                            "Data_SampleDataID INTEGER );"));
    // Between them these columns produce every SQL type seen here: INTEGER, REAL, TEXT and BLOB.
    QCOMPARE(unopened.createTableSql(&Sample_Values::staticMetaObject).first(),
             QStringLiteral("CREATE TABLE Sample_Values (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , Flag INTEGER , "
                            "Big INTEGER , Real REAL , Text TEXT , Bytes BLOB , Deferred BLOB );"));
    // A column without a property, and a type without an SQL type, are typed NULL.
    QCOMPARE(unopened.createTableSql(&Odd_Columns::staticMetaObject).first(),
             QStringLiteral("CREATE TABLE Odd_Columns (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , Ghost NULL , Day NULL );"));
}

void TestSchema::newFileGetsTablesInCallOrder()
{
    QVERIFY(openStore());
    SqlTrace trace(*store);
    const QList<const QMetaObject *> classes{&Data_Project::staticMetaObject, &Data_Line::staticMetaObject,
                                             &Data_Station::staticMetaObject, &Data_SampleData::staticMetaObject,
                                             &Data_ProcessData::staticMetaObject};
    for (const QMetaObject *meta : classes) {
        // Each class runs in its own BEGIN/COMMIT, with the exact statements createTableSql
        // produces.
        QVERIFY(store->createTable(meta));
        // The probe of a missing table never runs; the rest is one transaction per class.
        QCOMPARE(trace.take(), QStringList("BEGIN") + store->createTableSql(meta) + QStringList("COMMIT"));
    }
    // sqlite_master lists objects in creation order, so each table appears followed by its
    // indexes, in the order of the loop above.
    QCOMPARE(sqliteCli(file(), "SELECT group_concat(name, ' ') FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'"),
             QStringLiteral("Data_Project IDX_Data_Project_ID_ "
                            "Data_Line IDX_Data_Line_ID_ IDX_Data_Line_Data_ProjectID_ "
                            "Data_Station IDX_Data_Station_ID_ IDX_Data_Station_Data_LineID_ "
                            "Data_SampleData IDX_Data_SampleData_ID_ IDX_Data_SampleData_Data_StationID_ "
                            "Data_ProcessData IDX_Data_ProcessData_ID_ IDX_Data_ProcessData_Data_SampleDataID_"));
    // Another program reads the schema text exactly as it was written.
    QCOMPARE(sqliteCli(file(), "SELECT sql FROM sqlite_master WHERE name = 'Data_Line'"), withoutSemicolon(lineTable));
}

void TestSchema::registry()
{
    QVERIFY(openStore());
    QStringList names;
    QStringList types;
    QString key;
    QString keyType;
    QStringList children;
    // Before creation the registry holds no entry, and both lookups answer false.
    QVERIFY(!store->getColumns("Data_Line", names, types));
    QVERIFY(!store->getKeyInfo("Data_Line", key, keyType));

    QVERIFY(store->createTable(&Data_Line::staticMetaObject));
    QVERIFY(store->getColumns("Data_Line", names, types));
    // The key column ID is not listed here; getKeyInfo reports it separately.
    QCOMPARE(names, QStringList({"LineName", "Use", "Note", "Data_ProjectID"}));
    QCOMPARE(types, QStringList({"INTEGER", "INTEGER", "TEXT", "INTEGER"}));
    QVERIFY(store->getKeyInfo("Data_Line", key, keyType));
    QCOMPARE(key, QStringLiteral("ID"));
    QCOMPARE(keyType, QStringLiteral("INTEGER"));
    // Data_Station is named as a child although no Data_Station table exists in this file.
    QVERIFY(store->getReferences("Data_Line", children));
    QCOMPARE(children, QStringList("Data_Station"));

    // The registry keeps only columns that are properties.
    QVERIFY(store->createTable(&Odd_Columns::staticMetaObject));
    QVERIFY(store->getColumns("Odd_Columns", names, types));
    // Ghost, which has no property, is dropped, while Day stays with the type NULL.
    QCOMPARE(names, QStringList("Day"));
    QCOMPARE(types, QStringList("NULL"));
}

void TestSchema::addsMissingColumnsInClassOrder()
{
    QVERIFY(openStore());
    // A Data_Station table from before StationNum and SampleNumbers existed.
    QVERIFY(execSql(*store, "CREATE TABLE Data_Station (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , Use INTEGER , "
                            "GPS_Latitude REAL , GPS_Longtitude REAL , GPS_Elevation REAL , Data_LineID INTEGER )"));
    QVERIFY(execSql(*store, "INSERT INTO Data_Station (Use, GPS_Latitude, GPS_Longtitude, GPS_Elevation, Data_LineID) "
                            "VALUES (1, 30.5, 104.25, 512, 5)"));
    SqlTrace trace(*store);
    QVERIFY(store->createTable(&Data_Station::staticMetaObject));
    // The LIMIT 0 probe yields the column names without reading rows. The missing columns are then
    // added in one transaction, in the class's order: StationNum before SampleNumbers, as in
    // createTableSql.
    QCOMPARE(trace.take(), QStringList({"select * from Data_Station LIMIT 0", "BEGIN",
                                        "ALTER TABLE Data_Station ADD COLUMN StationNum REAL",
                                        "ALTER TABLE Data_Station ADD COLUMN SampleNumbers INTEGER", "COMMIT"}));
    QCOMPARE(sqliteCli(file(), "SELECT quote(StationNum) || ' ' || quote(SampleNumbers) FROM Data_Station"),
             QStringLiteral("NULL NULL"));

    // The old row reads the class's defaults where it holds NULL.
    HORM_Collection<Data_Station> stations(store.get(), "Data_LineID", "5");
    QCOMPARE(stations.count(), 1);
    const Data_Station *station = stations.at(0).object;
    // The added columns hold NULL, and the object reads the class defaults -1.0 and 0 instead.
    QCOMPARE(station->getStationNum(), -1.0);
    QCOMPARE(station->getSampleNumbers(), 0);
    QCOMPARE(station->getUse(), 1);
    QCOMPARE(station->getGPS_Longtitude(), 104.25);
}

// A table of an earlier version in a file that cannot be written: its rows are read without the
// columns it lacks, which keep the class's defaults and are named; once the file can be written the
// next creation adds them.
void TestSchema::readsATableItCannotUpgrade()
{
    QVERIFY(openStore());
    QVERIFY(execSql(*store, "CREATE TABLE Data_Station (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , Use INTEGER , "
                            "GPS_Latitude REAL , GPS_Longtitude REAL , GPS_Elevation REAL , Data_LineID INTEGER )"));
    QVERIFY(execSql(*store, "INSERT INTO Data_Station (Use, GPS_Latitude, GPS_Longtitude, GPS_Elevation, Data_LineID) "
                            "VALUES (1, 30.5, 104.25, 512, 5)"));
    // query_only makes every write fail, as an unwritable file would.
    QVERIFY(execSql(*store, "PRAGMA query_only = 1"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("ALTER TABLE Data_Station ADD COLUMN StationNum REAL.*failed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("read without the columns it lacks"));
    // The upgrade fails, but the store still records which columns the table lacks.
    QVERIFY(!store->createTable(&Data_Station::staticMetaObject));
    QCOMPARE(store->missingColumns("Data_Station"), QStringList({"StationNum", "SampleNumbers"}));
    {
        HORM_Collection<Data_Station> stations(store.get(), "Data_LineID", "5");
        // Reading such a table counts as no read failure.
        QCOMPARE(store->takeReadFailure(), QString());
        QCOMPARE(stations.count(), 1);
        QCOMPARE(stations.at(0).object->getStationNum(), -1.0);
        QCOMPARE(stations.at(0).object->getGPS_Longtitude(), 104.25);
    }

    // With writes allowed again, the next creation adds the columns and empties the missing list.
    QVERIFY(execSql(*store, "PRAGMA query_only = 0"));
    QVERIFY(store->createTable(&Data_Station::staticMetaObject));
    QCOMPARE(store->missingColumns("Data_Station"), QStringList());
    QCOMPARE(sqliteCli(file(), "SELECT quote(StationNum) || ' ' || quote(SampleNumbers) FROM Data_Station"),
             QStringLiteral("NULL NULL"));
}

void TestSchema::leavesDifferingTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("warning");
    // Even a table that already matches makes createTable answer false below, without any warning.
    QTest::newRow("up to date") << withoutSemicolon(lineTable) << QString();
    // Note differs in type; the warning ends by listing the columns that differ and then those the
    // class does not declare.
    QTest::newRow("changed type") << QStringLiteral("CREATE TABLE Data_Line (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , "
                                                    "LineName INTEGER , Use INTEGER , Note INTEGER , Data_ProjectID INTEGER )")
                                  << QStringLiteral("(\"Note\") and columns its class does not declare ()");
    QTest::newRow("extra column") << QStringLiteral("CREATE TABLE Data_Line (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , "
                                                    "LineName INTEGER , Use INTEGER , Note TEXT , Extra TEXT , Data_ProjectID INTEGER )")
                                  << QStringLiteral("() and columns its class does not declare (\"Extra\")");
}

void TestSchema::leavesDifferingTable()
{
    QFETCH(QString, table);
    QFETCH(QString, warning);
    QVERIFY(openStore());
    QVERIFY(execSql(*store, table));
    SqlTrace trace(*store);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning) + "$"));
    QVERIFY(!store->createTable(&Data_Line::staticMetaObject));
    // Only the probe runs: no transaction and no ALTER.
    QCOMPARE(trace.take(), QStringList("select * from Data_Line LIMIT 0"));
    // The stored table text stays exactly as it was written.
    QCOMPARE(sqliteCli(file(), "SELECT sql FROM sqlite_master WHERE name = 'Data_Line'"), table);
}

void TestSchema::classWithoutColumnsFailsCleanly()
{
    QVERIFY(openStore());
    SqlTrace trace(*store);
    // A class without columns yields "CREATE TABLE Not_Stored ();", which SQLite rejects.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CREATE TABLE Not_Stored \\(\\);.*failed"));
    QVERIFY(!store->createTable(&Not_Stored::staticMetaObject));
    // The failure inside the transaction ends in ROLLBACK instead of COMMIT.
    QCOMPARE(trace.take(), QStringList({"BEGIN", "ROLLBACK"}));
    // Nothing was left behind, and the connection is out of the failed transaction.
    QVERIFY(store->createTable(&Data_Line::staticMetaObject));
    // sqlite_sequence appears because an AUTOINCREMENT key creates it.
    QCOMPARE(sqliteCli(file(), "SELECT group_concat(name, ' ') FROM sqlite_master WHERE type = 'table'"),
             QStringLiteral("Data_Line sqlite_sequence"));
}

void TestSchema::openingAnOpenPathKeepsTheLiveConnection()
{
    QVERIFY(openStore());
    {
        LibHORM second;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is already open$"));
        // Connections are named by file path, so a second object on the same path is refused and
        // stays unopened.
        QVERIFY(!second.openSqlite(file()));
        QTest::ignoreMessage(QtWarningMsg, "LibHORM::transaction: no project database is open");
        QVERIFY(!second.transaction());
    }
    // Destroying the refused object leaves the first one's connection in place.
    QVERIFY(QSqlDatabase::contains(file()));
    QVERIFY(store->createTable(&Data_Line::staticMetaObject));

    // One database object holds one file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already holds"));
    QVERIFY(!store->openSqlite(files->path("other.HMT")));
    // The refused open does not create the other file.
    QVERIFY(!QFile::exists(files->path("other.HMT")));

    // Once closed, the same file opens again under a fresh connection.
    store.reset();
    // Destroying the store removes the connection named by its path.
    QVERIFY(!QSqlDatabase::contains(file()));
    QVERIFY(openStore());
    // False here because Data_Line already exists in the file from before.
    QVERIFY(!store->createTable(&Data_Line::staticMetaObject));
}

void TestSchema::failedOpenLeavesNoConnection()
{
    // The folder does not exist, so SQLite cannot create the file.
    const QString path = files->path("no such folder/project.HMT");
    LibHORM unopened;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot open"));
    QVERIFY(!unopened.openSqlite(path));
    QVERIFY(!QSqlDatabase::contains(path));
    QCOMPARE(unopened.database(), nullptr);
}

void TestSchema::commitReportsFailureAndRollsBack()
{
    QVERIFY(openStore());
    // The deferred foreign key is checked only at COMMIT, so the insert succeeds and the commit
    // fails.
    QVERIFY(execSql(*store, "PRAGMA foreign_keys = ON"));
    QVERIFY(execSql(*store, "CREATE TABLE Parent (ID INTEGER PRIMARY KEY)"));
    QVERIFY(execSql(*store, "CREATE TABLE Child (ParentID INTEGER REFERENCES Parent (ID) DEFERRABLE INITIALLY DEFERRED)"));
    QVERIFY(store->transaction());
    QVERIFY(execSql(*store, "INSERT INTO Child VALUES (42)"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("commit failed, rolling back"));
    QVERIFY(!store->commit());
    // The rollback removed the inserted row from the file.
    QCOMPARE(sqliteCli(file(), "SELECT count(*) FROM Child"), QStringLiteral("0"));
    // A new transaction and commit succeed, so the failed commit left no transaction open.
    QVERIFY(store->transaction());
    QVERIFY(store->commit());
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
