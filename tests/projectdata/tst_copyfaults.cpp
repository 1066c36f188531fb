// A save whose medium fails the status reads behind the files it copies, from one on: it is never
// told done with a copy that is not its temporary file byte for byte; refused, it keeps the run and
// changes nothing in the database, and once the medium answers the same save stores the group whole.
#include "IoFaults.h"
#include "RunFixture.h"
#include "TestFiles.h"


#include <QtTest>

namespace {

const QString tables = "SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"
                       " SELECT ID, Data_SampleDataID, SampleChannel FROM Data_ProcessData;";

bool save(RunFixture &f, QString *reason)
{
    StationSampleInfo record = f.station();
    return f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, reason);
}

// The bytes of the channel files under folder, sorted.
QByteArrayList channelBytes(const QString &folder)
{
    QByteArrayList files;
    QDirIterator it(folder, {"*.ats"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << TestFiles::read(it.next());
    std::sort(files.begin(), files.end());
    return files;
}

// Why the project is not the run stored whole, or empty: the database and the folders agree, and
// the channel files are the temporary ones byte for byte.
QString notStoredWhole(const RunFixture &f, const QByteArrayList &temp)
{
    if (!f.tree->getTempSamples().isEmpty())
        return "the run still waits to be saved";
    if (channelBytes(f.dataDir()) != temp)
        return "the copies are not the temporary files: " + f.listing(f.dataDir()).join(", ");
    return f.folderMismatch();
}

// Told as an error of the medium, naming a file that failed and the system's error (or the bytes
// read short), never as damage.
bool toldAsMediumError(const QString &told)
{
    bool named = false;
    for (const QString &failed : IoFaults::failed())
        named = named || told.contains(failed.section(' ', 1));
    return named && !told.contains(QString::fromUtf8("损坏"))
           && (told.contains(qt_error_string(EIO)) || told.contains(QString::fromUtf8("读到")));
}

} // namespace

class TestCopyFaults : public QObject
{
    Q_OBJECT

private slots:
    void copiesOfAGroup_data();
    void copiesOfAGroup();
};

void TestCopyFaults::copiesOfAGroup_data()
{
    QTest::addColumn<bool>("inProject"); // or the temporary folder
    QTest::newRow("status reads under TempFile") << false;
    QTest::newRow("status reads of the copies in the project") << true;
}

// A group of two channels waits in TempFile; the status reads under TempFile, or under the
// project's data folder, fail from the n-th on.
void TestCopyFaults::copiesOfAGroup()
{
    QFETCH(bool, inProject);
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        RunFixture f;
        QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 1));
        const QString database = f.sql(tables);
        const QStringList temp = f.listing(f.tempDir());
        const QByteArrayList tempBytes = channelBytes(f.tempDir());
        QCOMPARE(tempBytes.size(), 2);

        IoFaults::arm(inProject ? f.dataDir() : f.tempDir(), failAt, IoFaults::Mode::Persist, "stat");
        QString reason;
        const bool saved = save(f, &reason);
        const int counted = IoFaults::disarm();
        const QByteArray where = QString("status read %1 of %2 (%3): %4")
                                     .arg(failAt)
                                     .arg(counted)
                                     .arg(IoFaults::failed().value(0), reason)
                                     .toUtf8();
        if (!saved) {
            ++refused;
            QVERIFY2(toldAsMediumError(reason), where.constData());
            QCOMPARE(f.tree->getTempSamples().size(), 1);
            QVERIFY2(f.listing(f.tempDir()) == temp, where.constData());
            QVERIFY2(f.sql(tables) == database, where.constData());
            QVERIFY2(save(f, &reason), (where + " / again: " + reason.toUtf8()).constData());
        }
        const QString whole = notStoredWhole(f, tempBytes);
        QVERIFY2(whole.isEmpty(), (where + " / " + whole.toUtf8()).constData());
        if (counted < failAt)
            break;
    }
    QVERIFY(refused > 0);
}

QTEST_MAIN(TestCopyFaults)
#include "tst_copyfaults.moc"
