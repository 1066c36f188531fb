/*
 * Builds throwaway SQLite project files through LibHORM and ProjectBuilder and checks the entity
 * layer against them: the schema sqlite reports, the values new rows get, a project header written
 * and read back, the reuse of child collections, the folder a recording needs before it takes its
 * info, and how record copies share channel files. Each test names its own file through the shared
 * files member. Tests that read a file with sqliteCli let the LibHORM store go out of scope first.
 */
#include "ProjectBuilder.h"
#include "StoreTestSupport.h"

#include "projectdata/ChannelFileRegistry.h"
#include "store/LibHORM.h"

#include <QtTest>

class TestEntities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void schemaOfTheFiveTables();
    void defaultsOfNewRows();
    void projectHeaderRoundTrip_data();
    void projectHeaderRoundTrip();
    void childCollectionIsBuiltOnce();
    void recordingNeedsItsFolder();
    void recordCopiesShareChannelFiles();

private:
    // Hands out the paths of the test files; schemaOfTheFiveTables also asks it for the files that
    // failed an integrity check and expects none.
    ProjectFiles files;
};

void TestEntities::initTestCase()
{
    // A zone away from UTC, so that local and universal days differ.
    qputenv("TZ", "Asia/Shanghai");
    // The C library reads TZ again only on tzset, so without this call the new zone would not take
    // effect.
    tzset();
}

namespace {

QString tableSql(const QString &table, const QStringList &columns)
{
    // Builds one line of the "type|name|sql" output that sqliteCli prints for sqlite_master, with
    // the autoincrement ID column first and the other columns joined by " , ".
    return QStringLiteral("table|%1|CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT , %2 )")
        .arg(table, columns.join(QStringLiteral(" , ")));
}

QString indexSql(const QString &table, const QString &column)
{
    return QStringLiteral("index|IDX_%1_%2_|CREATE INDEX IDX_%1_%2_ ON %1 ( %2 )").arg(table, column);
}

} // namespace

void TestEntities::schemaOfTheFiveTables()
{
    const QString file = files.path("schema.HMT");
    {
        LibHORM store;
        QVERIFY(store.openSqlite(file));
        QVERIFY(ProjectBuilder::createTables(store));
    }
    const QStringList expected = {
        tableSql("Data_Project", {"ProjectId TEXT", "ProjectName TEXT", "ProjectAddress TEXT", "ProjectDate INTEGER",
                                  "OperatorName TEXT", "GMTOffset INTEGER", "LinesNumbers INTEGER", "Note TEXT"}),
        "table|sqlite_sequence|CREATE TABLE sqlite_sequence(name,seq)",
        indexSql("Data_Project", "ID"),
        tableSql("Data_Line", {"LineName INTEGER", "Use INTEGER", "Note TEXT", "Data_ProjectID INTEGER"}),
        indexSql("Data_Line", "ID"),
        indexSql("Data_Line", "Data_ProjectID"),
        tableSql("Data_Station", {"StationNum REAL", "Use INTEGER", "GPS_Latitude REAL", "GPS_Longtitude REAL",
                                  "GPS_Elevation REAL", "SampleNumbers INTEGER", "Data_LineID INTEGER"}),
        indexSql("Data_Station", "ID"),
        indexSql("Data_Station", "Data_LineID"),
        tableSql("Data_SampleData", {"SampleDataNum INTEGER", "SampleRate INTEGER", "Use INTEGER", "Data_StationID INTEGER",
                                     "SampleStartTime INTEGER"}),
        indexSql("Data_SampleData", "ID"),
        indexSql("Data_SampleData", "Data_StationID"),
        tableSql("Data_ProcessData", {"SampleChannel INTEGER", "SampleFrequency REAL", "Data_Impedance BLOB",
                                      "Data_Velocity BLOB", "Data_SampleDataID INTEGER"}),
        indexSql("Data_ProcessData", "ID"),
        indexSql("Data_ProcessData", "Data_SampleDataID"),
    };
    // ORDER BY rowid keeps the order in which the objects were created, so each table's line comes
    // before its own indexes, and sqlite_sequence follows the first AUTOINCREMENT table.
    QCOMPARE(sqliteCli(file, "SELECT type, name, sql FROM sqlite_master ORDER BY rowid;").split('\n'), expected);
    QCOMPARE(files.failedIntegrity(), QStringList());
}

void TestEntities::defaultsOfNewRows()
{
    const QString file = files.path("defaults.HMT");
    {
        LibHORM store;
        QVERIFY(store.openSqlite(file));
        ProjectBuilder builder(store);
        Data_Line *line = builder.project()->getREF_Data_Line()->addNew().object;
        Data_Station *station = line->getREF_Data_Station()->addNew().object;
        Data_SampleData *recording = station->getREF_Data_SampleData()->addNew().object;
        recording->getREF_Data_ProcessData()->addNew();
    }
    // The fields are ID 1, three empty texts, ProjectDate 0, an empty operator, GMTOffset 28800,
    // LinesNumbers 0 and an empty Note.
    QCOMPARE(sqliteCli(file, "SELECT * FROM Data_Project;"), QString("1||||0||28800|0|"));
    QCOMPARE(sqliteCli(file, "SELECT * FROM Data_Line;"), QString("1|-1|0||1"));
    QCOMPARE(sqliteCli(file, "SELECT * FROM Data_Station;"), QString("1|-1.0|0|0.0|0.0|0.0|0|1"));
    QCOMPARE(sqliteCli(file, "SELECT * FROM Data_SampleData;"), QString("1|0|0|0|1|0"));
    QCOMPARE(sqliteCli(file, "SELECT ID, SampleChannel, SampleFrequency, length(Data_Impedance), Data_SampleDataID "
                             "FROM Data_ProcessData;"),
             QString("1|0|-1.0|0|1"));
}

void TestEntities::projectHeaderRoundTrip_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("stored");
    // Midnight of 2024-03-05 in UTC+8 is 16:00 UTC on 03-04. That is 1709596800 (03-05 00:00 UTC)
    // minus 28800, which gives 1709568000.
    QTest::newRow("local midnight") << QDate(2024, 3, 5) << "1709568000";
    QTest::newRow("invalid date") << QDate() << "0";
}

void TestEntities::projectHeaderRoundTrip()
{
    QFETCH(QDate, date);
    QFETCH(QString, stored);
    const QString file = files.path(QString("header%1.HMT").arg(stored));
    const ProjectConfig config{"AMT_2024_03_05_08_00", "North", QString::fromUtf8("北京 东"), date, QString::fromUtf8("张三")};
    ProjectConfig readBack;
    {
        LibHORM store;
        QVERIFY(store.openSqlite(file));
        ProjectBuilder builder(store);
        QVERIFY(builder.project()->setProjectConfig(config));
        // A second collection reads the row back from the store, not from the builder's objects.
        HORM_Collection<Data_Project> again(&store);
        readBack = again.at(0).object->getProjectConfig();
    }
    QCOMPARE(sqliteCli(file, "SELECT ProjectId, ProjectName, ProjectAddress, ProjectDate, OperatorName, GMTOffset "
                             "FROM Data_Project;"),
             QString::fromUtf8("AMT_2024_03_05_08_00|North|北京 东|%1|张三|28800").arg(stored));
    QCOMPARE(readBack.ProjectId, config.ProjectId);
    QCOMPARE(readBack.ProjectAddress, config.ProjectAddress);
    QCOMPARE(readBack.ProjectDate, date);
    QCOMPARE(readBack.OperatorName, config.OperatorName);
}

void TestEntities::childCollectionIsBuiltOnce()
{
    LibHORM store;
    QVERIFY(store.openSqlite(files.path("refs.HMT")));
    ProjectBuilder builder(store);
    Data_Line *line = builder.addLine(1);
    builder.addStation(line, 10);

    HORM_Collection<Data_Project> other(&store);
    // The line object comes from the separate collection other, so it is a second object for the
    // same Data_Line row as line.
    Data_Line *sameLine = other.at(0).object->getREF_Data_Line()->at(0).object;
    HORM_Collection<Data_Station> *first = sameLine->getREF_Data_Station();
    QCOMPARE(first->count(), 1);
    // This station goes in through the builder's line. The collection that sameLine already built
    // is not read again, so it still counts one while the builder's line counts two.
    builder.addStation(line, 20);
    QCOMPARE(sameLine->getREF_Data_Station(), first);
    QCOMPARE(first->count(), 1);
    QCOMPARE(line->getREF_Data_Station()->count(), 2);
}

void TestEntities::recordingNeedsItsFolder()
{
    Data_SampleData recording(nullptr);
    SampleInfo info;
    info.LineNum = 7;
    info.StationNum = 12.5;
    QVERIFY(!recording.hasSampleFolder());
    // Without a sample folder the info is refused and the record keeps its defaults, so LineNum
    // stays 0 instead of 7.
    QVERIFY(!recording.setSampleInfo(info));
    QCOMPARE(recording.getSampleInfo().LineNum, 0);

    recording.setSampleFolder(files.path("no such station"));
    QVERIFY(recording.setSampleInfo(info));
    // No "config.ini" to read: the record stays as it was set, without files, and says why.
    QCOMPARE(recording.getSampleInfo().StationNum, 12.5);
    QVERIFY(recording.getChannelFiles().isEmpty());
    QVERIFY(recording.rowDamage().contains("config.ini"));
}

void TestEntities::recordCopiesShareChannelFiles()
{
    ChannelFileRegistry registry;
    SampleInfo info;
    info.channelFiles << registry.file(files.path("a_Hx.ats")) << registry.file(files.path("a_E0.ats"));
    // The registry gives back the same file object for a path it has already handed out.
    QCOMPARE(registry.file(files.path("a_Hx.ats")), info.channelFiles.first());
    {
        const SampleInfo copy = info;
        QCOMPARE(copy.channelFiles, info.channelFiles);
    }
    // After the copy goes out of scope the registry still holds exactly the two files, because the
    // copy used the same file objects rather than registering new ones.
    QCOMPARE(registry.count(), 2);
    QCOMPARE(info.channelFiles.at(1)->fileName(), files.path("a_E0.ats"));
}

QTEST_GUILESS_MAIN(TestEntities)
#include "tst_entities.moc"
