// A save into a project whose medium fails on the way: every file operation of the save, the
// database's own included, fails once in turn (and, in a second pass, from there on, as a stick
// that went away while mounted). Each save either is refused, told, with the run kept and nothing
// of it in the project, or stores the station whole; the next save then goes through. The same
// for a floating-point export: each file is told written only when it is whole on the disk.
#include "IoFaults.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "store/LibHORM.h"

#include <QtTest>

namespace {

const QString tables = "SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"
                       " SELECT ID, Data_SampleDataID, SampleChannel FROM Data_ProcessData;";

// Station 100 saved before; then a scalar run over 100, 125 and 150 waits to be saved.
bool prepare(RunFixture &f)
{
    if (!f.record(RunFixture::task(1, "Hx,E1", 2000), 1))
        return false;
    StationSampleInfo first = f.station();
    return f.tree->saveStationTempSampleData(first, StationNumAutoConfig{}, 0)
           && f.record(RunFixture::task(0, "Hy,E0,E1,E2"), 2);
}

bool saveRun(RunFixture &f, QString *reason)
{
    StationSampleInfo record = f.station();
    return f.tree->saveStationTempSampleData(record, StationNumAutoConfig{25, false}, 0, reason);
}

// The project holds both runs whole, and opens again so.
QString storedWhole(RunFixture &f)
{
    if (!f.tree->getTempSamples().isEmpty())
        return "the run is still waiting to be saved";
    const QStringList counts = f.sql("SELECT count(*) FROM Data_Station; SELECT count(*) FROM Data_SampleData;"
                                     " SELECT count(*) FROM Data_ProcessData;")
                                   .split('\n', Qt::SkipEmptyParts);
    if (counts != QStringList{"3", "4", "4"})
        return "stations, recordings, curves: " + counts.join(' ');
    if (!f.reopen())
        return "the project does not open again";
    if (f.tree->topLevelItem(0)->childCount() != 3)
        return "the tree shows " + QString::number(f.tree->topLevelItem(0)->childCount()) + " stations";
    return f.folderMismatch();
}

} // namespace

class TestIoErr : public QObject
{
    Q_OBJECT

private slots:
    void everyOperationFailsInTurn_data();
    void everyOperationFailsInTurn();
    void floatExportFailsInTurn_data();
    void floatExportFailsInTurn();
};

void TestIoErr::everyOperationFailsInTurn_data()
{
    QTest::addColumn<bool>("persist");
    QTest::newRow("one operation fails") << false;
    QTest::newRow("every operation from there on fails") << true;
}

void TestIoErr::everyOperationFailsInTurn()
{
    QFETCH(bool, persist);
    const IoFaults::Mode mode = persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once;
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        RunFixture f;
        QVERIFY(prepare(f));
        const QString database = f.sql(tables);
        const QStringList data = f.listing(f.dataDir());
        const QStringList temp = f.listing(f.tempDir());

        IoFaults::arm(f.root, failAt, mode);
        QString reason;
        const bool saved = saveRun(f, &reason);
        const int operations = IoFaults::disarm();
        const QString failed = IoFaults::failed().value(0);
        const QByteArray where = QString("operation %1 (%2): %3").arg(failAt).arg(failed, reason).toUtf8();

        if (!saved) {
            ++refused;
            QVERIFY2(!reason.isEmpty(), where.constData());
            QVERIFY2(f.listing(f.tempDir()) == temp, where.constData());
            QCOMPARE(f.tree->getTempSamples().size(), 1);
            // A medium that stays failing keeps what it was left with until it works again.
            if (!persist) {
                QVERIFY2(f.sql(tables) == database, where.constData());
                QVERIFY2(f.listing(f.dataDir()) == data, where.constData());
            }
            // The same run saved again, the medium working.
            QString again;
            QVERIFY2(saveRun(f, &again), (where + " / again: " + again.toUtf8()).constData());
        }
        const QString whole = storedWhole(f);
        QVERIFY2(whole.isEmpty(), (where + " / " + whole.toUtf8()).constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(refused > 10);
}

void TestIoErr::floatExportFailsInTurn_data()
{
    everyOperationFailsInTurn_data();
}

// Line 5, station 100 with Hx and E0 recorded, exported once before. An export whose medium fails
// names each file that failed, and leaves none of it; one whose every operation went through says
// so, and its files hold a line per sample.
void TestIoErr::floatExportFailsInTurn()
{
    QFETCH(bool, persist);
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);
    QVERIFY(f.tree->getStationFloatData(0, 0) && done.wait(10000));
    const QStringList exported = QDir(f.exportDir()).entryList(QDir::Files);
    QCOMPARE(exported.size(), 2);
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        IoFaults::arm(f.projectDir(), failAt, persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once);
        QVERIFY(f.tree->getStationFloatData(0, 0) && done.wait(10000));
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QString text = f.prompt.last().text;
        const QByteArray where = QString("operation %1 (%2): %3").arg(failAt).arg(failed.join(", "), text).toUtf8();
        if (failed.isEmpty()) {
            QVERIFY2(text.startsWith(QString::fromUtf8("线5点100浮点数据已经导出！")), where.constData());
        } else {
            ++failures;
            QVERIFY2(text.startsWith(QString::fromUtf8("线5点100浮点数据导出未完成")), where.constData());
        }
        const QString failedPart = text.section(QString::fromUtf8("没有留下导出文件："), 1).section("\n\n", 0, 0);
        for (const QString &name : exported) {
            const QString channel = station + name.left(name.indexOf("_FloatData.txt")) + ".ats";
            const bool named = failedPart.contains(QDir::toNativeSeparators(channel) + QString::fromUtf8("（"));
            const QString output = f.exportDir() + "/" + name;
            if (!named)
                QVERIFY2(TestFiles::read(output).count('\n') == TestFiles::read(channel).size() / 4, where.constData());
            else if (!persist)
                QVERIFY2(!QFileInfo::exists(output), where.constData());
        }
        if (!persist)
            QVERIFY2(QDir(f.exportDir()).entryList(QDir::Files).size() <= 2, where.constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 4);
}

QTEST_MAIN(TestIoErr)
#include "tst_ioerr.moc"
