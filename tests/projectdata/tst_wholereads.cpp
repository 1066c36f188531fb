// Files of the program's own that it acts on are read whole or not at all: a status read that
// fails, a read that fails or one that ends at once never makes a file look empty, shorter or the
// program's own. A failed project creation's leftovers, and the stations a read-back looks its
// groups up in.
#include "IoFaults.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "projectdata/FailedProjectCreation.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/StoredRecordingIndex.h"

#include <QtTest>

class TestWholeReads : public QObject
{
    Q_OBJECT

private slots:
    void failedCreationLeftovers();
    void readBackLookupOfAnUnreadableStation_data();
    void readBackLookupOfAnUnreadableStation();
};

// A failed creation left its database and projectConfig.ini; the medium fails the status reads and
// the removal of projectConfig.ini: it stays listed as left, never forgotten as gone. The crew then
// puts a file of its own at that name: whether its status reads fail or not, it is never taken for
// the one the creation left.
void TestWholeReads::failedCreationLeftovers()
{
    QTemporaryDir dir;
    const QString database = dir.filePath("proj.HMT");
    const QString config = ProjectFolder::projectConfigPath(dir.path());
    QVERIFY(TestFiles::write(database, "made") && TestFiles::write(config, "made"));
    FailedProjectCreation creation(database, false);

    IoFaults::arm(config, 1, IoFaults::Mode::Persist, "stat,remove");
    const bool removed = creation.removeLeftovers();
    IoFaults::disarm();
    QVERIFY(!removed);
    QCOMPARE(creation.left(), QStringList{config});
    QVERIFY(!QFileInfo::exists(database));

    QVERIFY(QFile::remove(config) && TestFiles::write(config, "the crew's"));
    for (const bool statusReadsFail : {true, false}) {
        if (statusReadsFail)
            IoFaults::arm(config, 1, IoFaults::Mode::Persist, "stat");
        const bool gone = creation.removeLeftovers();
        IoFaults::disarm();
        QCOMPARE(TestFiles::read(config), QByteArray("the crew's"));
        QVERIFY(!gone);
        QCOMPARE(creation.left(), QStringList{config});
    }
}

void TestWholeReads::readBackLookupOfAnUnreadableStation_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("told");
    QTest::newRow("status read fails") << "stat" << EIO << qt_error_string(EIO);
    QTest::newRow("read ends at once") << "read" << IoFaults::endOfFile << QString::fromUtf8("读到0字节");
    QTest::newRow("read fails") << "read" << EIO << qt_error_string(EIO);
}

// A station whose config.ini cannot be read whole is not left out of a read-back's lookup, as if it
// held nothing: any group may be one of its recordings, and is found doubtful, naming the file and
// the error; once the medium answers, a group it does not hold is none of its recordings.
void TestWholeReads::readBackLookupOfAnUnreadableStation()
{
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(QString, told);
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 1));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    const QString config = f.dataDir() + "/Line 5/Station 100/config.ini";
    SampleInfo other = RunFixture::task(0, "Hy");
    other.MachineID = 123;
    other.SampleStartTime = 1600000000;
    RecordingDigest samples;
    samples.addChannel("abcd", 4);

    for (const bool failing : {true, false}) {
        if (failing)
            IoFaults::arm(config, 1, IoFaults::Mode::Persist, qPrintable(operation), error);
        std::optional<StoredRecordingIndex> index;
        f.tree->buildStoredRecordingIndex([&](const StoredRecordingIndex &built) { index = built; });
        QVERIFY(QTest::qWaitFor([&]() { return index.has_value(); }, 10000));
        IoFaults::disarm();
        QCOMPARE(index->holdsAlike(other), failing);
        const StoredRecordingIndex::Found found = index->find(other, samples);
        QCOMPARE(found.match, failing ? StoredRecordingIndex::Match::Doubtful : StoredRecordingIndex::Match::None);
        if (failing) {
            QCOMPARE(found.line, 5);
            QCOMPARE(found.station, 100.0);
            QVERIFY2(found.unreadable.contains(config) && found.unreadable.contains(told), qPrintable(found.unreadable));
        }
    }
}

QTEST_MAIN(TestWholeReads)
#include "tst_wholereads.moc"
