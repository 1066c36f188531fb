#include "ReadOnlyMount.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include <QDirIterator>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The project of data/previous_version was saved by the version before recordings kept the
// instrument's start second: Data_SampleData has no SampleStartTime column. Line 5, station 100,
// two recordings of instrument 123 (4000 Hz and 1000 Hz) with their curves, project "P1".
bool copyFixture(const QString &to)
{
    const QString from = PREVIOUS_VERSION_PROJECT;
    if (!QDir(to).removeRecursively() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString target = to + "/" + QDir(from).relativeFilePath(info.filePath());
        if (info.isDir() ? !QDir().mkpath(target) : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

QStringList treeTexts(QTreeWidget *tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        texts << QString((*it)->parent() ? ((*it)->parent()->parent() ? "    " : "  ") : "") + (*it)->text(0);
    return texts;
}

// "rate exact-start" of every recording the project holds.
QStringList recordings(DataModel_Index &tree)
{
    QStringList found;
    for (const StoredRecording &stored : tree.storedRecordingReader().read())
        found << QString("%1 %2").arg(stored.info.ctrlParam.SampleRate).arg(stored.exactStart ? "exact" : "unknown");
    return found;
}

QString startColumns(const RunFixture &f)
{
    return f.sql("SELECT count(*) FROM pragma_table_info('Data_SampleData') WHERE name = 'SampleStartTime'");
}

} // namespace

class TestPreviousVersion : public QObject
{
    Q_OBJECT

private slots:
    void opensReadsRenamesAndSaves_data();
    void opensReadsRenamesAndSaves();
};

void TestPreviousVersion::opensReadsRenamesAndSaves_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("writable") << false;
    QTest::newRow("read-only medium") << true;
}

// The project opens with its stations and recordings, their start seconds unknown, and shows its
// channel files and curves. Where it can be written, the column is added and it renames and saves
// like a project of this version; on a read-only medium nothing is written, renames and saves are
// refused with the reason, and the column is added at the next opening where it can be written.
void TestPreviousVersion::opensReadsRenamesAndSaves()
{
    QFETCH(bool, readOnly);
    RunFixture f;
    f.tree.reset();
    QVERIFY(copyFixture(f.projectDir()));
    QCOMPARE(startColumns(f), QString("0"));
    std::unique_ptr<ReadOnlyMount> mount;
    if (readOnly) {
        mount = std::make_unique<ReadOnlyMount>(f.projectDir());
        if (!mount->mounted())
            QSKIP(qPrintable("no read-only medium to test on: " + mount->refusal()));
    }
    const QStringList files = f.listing(f.projectDir());

    QVERIFY(f.open());
    QCOMPARE(treeTexts(f.tree.get()), QStringList({"5", "  100", "    4000Hz", "    1000Hz"}));
    QCOMPARE(recordings(*f.tree), QStringList({"4000 unknown", "1000 unknown"}));
    QSignalSpy series(f.tree.get(), &DataModel_Index::showTimeSeries);
    QSignalSpy curves(f.tree.get(), &DataModel_Index::showProcessData);
    f.doubleClick(f.stationItem(0)->child(1));
    QCOMPARE(series.count(), 1);
    const SampleInfo shown = series.last().at(0).value<SampleInfo>();
    QCOMPARE(shown.ctrlParam.SampleRate, 1000);
    QCOMPARE(shown.MachineID, 123);
    QCOMPARE(shown.channelFiles.size(), 3);
    f.doubleClick(f.stationItem(0));
    QCOMPARE(curves.count(), 1);
    QCOMPARE(curves.last().at(0).value<QVector<OneFreqImpedance>>().value(0).apparentResistivity, 100.0);

    QString reason;
    StationSampleInfo record = f.station(130);
    if (readOnly) {
        QCOMPARE(f.prompt.count(), 1);
        const QString said = f.prompt.last().text;
        QVERIFY2(said.contains("只读") && said.contains("不能写入") && said.contains("旧版本"), qPrintable(said));
        const QString refusal = f.tree->writeRefusal();
        QVERIFY(!refusal.isEmpty());
        QVERIFY(!f.renameFirst(true, 130));
        QCOMPARE(f.prompt.last().text, refusal);
        QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 3, 130));
        QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
        QCOMPARE(reason, refusal);
        QCOMPARE(f.listing(f.projectDir()), files);
        QCOMPARE(startColumns(f), QString("0"));
        f.tree.reset();
        mount.reset();
        QVERIFY(f.open());
        QCOMPARE(f.prompt.count(), 2);
    } else {
        QCOMPARE(f.prompt.count(), 0);
        QVERIFY(f.tree->writeRefusal().isEmpty());
    }
    QCOMPARE(startColumns(f), QString("1"));
    QVERIFY(f.renameFirst(true, 130));
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 3, 130));
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
    QVERIFY(f.reopen());
    QCOMPARE(treeTexts(f.tree.get()), QStringList({"5", "  130", "    4000Hz", "    1000Hz", "    4000Hz"}));
    QCOMPARE(recordings(*f.tree), QStringList({"4000 unknown", "1000 unknown", "4000 exact"}));
    QCOMPARE(f.folderMismatch(), QString());
}

QTEST_MAIN(TestPreviousVersion)
#include "tst_previous_version.moc"
