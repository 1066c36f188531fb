// A save into a project whose medium fails on the way: every file operation of the save, the
// database's own included, fails once in turn (and, in a second pass, from there on, as a stick
// that went away while mounted). Each save either is refused, told, with the run kept and nothing
// of it in the project, or stores the station whole; the next save then goes through.
#include "IoFaults.h"
#include "RunFixture.h"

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

QTEST_MAIN(TestIoErr)
#include "tst_ioerr.moc"
