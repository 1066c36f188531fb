#include "E2eSteps.h"
#include "FaultChecks.h"

#include "common/AMTMessageIds.h"
#include "mainwindow/MainWindow.h"
#include "tools/simulator/AMTSimulator.h"

#include <QDir>
#include <QFile>
#include <QToolButton>
#include <QtTest>

using namespace faults;

namespace {

const QString projectId("AMT_IF");
const QList<int> rates{4000, 1000, 500};
const QList<int> runChannels{0, 1, 3, 4}; // Hx, Hy, E1, E0 of the run's tasks
constexpr int line = 3;
const QList<int> lineStations{10, 20, 30};
const QString leftOnInstrument("未传回的采样数据仍保存在仪器中，可通过数据导出读回");

QString notices(FaultBench &bench)
{
    return bench.notices().join(" | ") + " / " + bench.fixture.promptTexts().join(" | ");
}

// Reads the line back; false unless it ends, with a box or the notice of success.
bool readBackLine(FaultBench &bench)
{
    const int boxes = bench.fixture.prompt().count();
    const int successes = bench.notices().count("数据导出成功！");
    bench.readBackLine(line);
    return bench.settle(
        [&] {
            return (bench.fixture.prompt().count() > boxes || bench.notices().count("数据导出成功！") > successes)
                   && !busyDialogShown() && canGoOn(*bench.window);
        },
        20000);
}

} // namespace

// The instrument's own failures: a clock that does not run, a storage card that fills during a run.
class TestE2eInstrument : public QObject
{
    Q_OBJECT
private slots:
    void stuckClockStationsToldApart();
    void fullStorageGroupsNotPromised_data();
    void fullStorageGroupsNotPromised();
};

// An instrument whose clock stands at its reset value records the stations of a line offline,
// every group stamped with the same second. A read-back stores each station, and a second one
// finds each held by its samples and stores nothing again. When a held recording's file cannot
// be read, its group is stored again and the closing box says so.
void TestE2eInstrument::stuckClockStationsToldApart()
{
    FaultBench bench;
    QVERIFY2(bench.setUp(projectId, "Vector", false), qPrintable(bench.fixture.error()));
    AMTSimulator &sim = bench.fixture.simulator();
    sim.settings().stuckClock = SimSettings::clockResetValue;
    QSignalSpy over(bench.window.get(), &MainWindow::offlineSampleOver);
    for (int station : lineStations) {
        QVERIFY2(bench.clickStart(line, station), qPrintable(notices(bench)));
        QTRY_COMPARE_WITH_TIMEOUT(over.count(), lineStations.indexOf(station) + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(sim.workStatus(), 0, 10000);
    }
    for (const SimStoredGroup &group : sim.storage().allGroups())
        QCOMPARE(group.startTime, int(SimSettings::clockResetValue));
    QCOMPARE(sim.storage().allGroups().size(), 9);
    const int boxes = bench.fixture.prompt().count();

    QVERIFY2(readBackLine(bench), qPrintable(notices(bench)));
    QVERIFY2(bench.notices().contains("数据导出成功！") && bench.boxesSince(boxes).isEmpty(), qPrintable(notices(bench)));
    QVERIFY2(bench.notices().filter("工程中已有").isEmpty(), qPrintable(notices(bench)));
    for (int station : lineStations) {
        const SavedStation saved = checkSaved(bench.stationDir(line, station),
                                              sentBlocks(sim, AMT_CMD_EXPORT_DATA, station), rates, runChannels);
        QVERIFY2(saved.faults.isEmpty(), qPrintable(saved.faults.join("; ")));
        QCOMPARE(saved.wholeGroups, QSet<int>({1, 2, 3}));
    }
    const QStringList stored = e2e::databaseStations(bench.projectPath);
    QCOMPARE(stored.size(), 3);

    QVERIFY2(readBackLine(bench), qPrintable(notices(bench)));
    for (int station : lineStations)
        QVERIFY2(bench.notices().contains(QString("线3点%1无新增数据").arg(station)), qPrintable(notices(bench)));
    QVERIFY2(bench.boxesSince(boxes).isEmpty(), qPrintable(notices(bench)));
    QCOMPARE(e2e::databaseStations(bench.projectPath), stored);

    const QString hx = bench.stationDir(line, 20) + "/1001_Vector_Line3_Station20_Hx_4000Hz.ats";
    QVERIFY2(QFile::remove(hx), qPrintable(hx));
    QVERIFY2(readBackLine(bench), qPrintable(notices(bench)));
    QCOMPARE(bench.boxesSince(boxes),
             QStringList("数据导出完成，1个频组无法确定工程中是否已有，已保存（请检查是否重复）：\n线3点20第1组（4000Hz）"
                         "（线3点20的记录无法读取：" + QDir::toNativeSeparators(hx) + "：No such file or directory）"));
    QVERIFY(bench.notices().contains("线3点20：工程中已有第2组（1000Hz）在线3点20、第3组（500Hz）在线3点20，不再保存"));
    QVERIFY2(e2e::databaseStations(bench.projectPath).filter(QRegularExpression("^3 20 ")).value(0).endsWith(", 4 4000"),
             qPrintable(e2e::databaseStations(bench.projectPath).join(" | ")));
}

void TestE2eInstrument::fullStorageGroupsNotPromised_data()
{
    QTest::addColumn<int>("storageGroups"); // the groups the instrument's storage card holds
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("told");    // notices of the groups not received
    QTest::addColumn<QStringList>("notTold"); // notices that would be untrue
    QTest::addColumn<bool>("promised");       // the groups not received are offered for a read-back
    const QString notStarted("第%1组未采集，仪器中没有该组数据");
    const QString cut("第%1组数据传输不完整，已丢弃");
    QTest::newRow("full at the second group") << 1 << QString() << QStringList{notStarted.arg(2), notStarted.arg(3)}
                                              << QStringList{cut.arg(2), cut.arg(3)} << false;
    QTest::newRow("second group cut in its transfer, full at the third")
        << 2 << "msg=TRANSFORM_DATA on=data1 nth=2 fault=short arg=1000"
        << QStringList{cut.arg(2), notStarted.arg(3)} << QStringList{cut.arg(3), notStarted.arg(2)} << true;
}

// The storage card fills during a run: the instrument does not start the next group, and answers
// the window's question about it with its error state and the word that says why (storage full,
// sampling stopped). The groups it never started are told as not recorded, with that reason, and
// never offered for a read-back; a group it recorded but could not deliver still is. The operator
// is not asked whether to stop an instrument that answered, and saves what came.
void TestE2eInstrument::fullStorageGroupsNotPromised()
{
    QFETCH(int, storageGroups);
    QFETCH(QString, fault);
    QFETCH(QStringList, told);
    QFETCH(QStringList, notTold);
    QFETCH(bool, promised);
    FaultBench bench;
    QVERIFY2(bench.setUp(projectId), qPrintable(bench.fixture.error()));
    AMTSimulator &sim = bench.fixture.simulator();
    sim.settings().storageGroups = storageGroups;
    QString error;
    QVERIFY2(fault.isEmpty() || addFault(sim, fault, &error), qPrintable(error));
    const int boxes = bench.fixture.prompt().count();
    QVERIFY(bench.clickStart(4, 10));
    QTRY_VERIFY2_WITH_TIMEOUT(saveOffered(*bench.window), qPrintable(notices(bench)), 20000);
    QCOMPARE(bench.boxesSince(boxes),
             QStringList({"仪器存储空间不足！仪器采集功能将关闭！请点击内存管理按钮删除不需要的仪器数据释放存储空间！",
                          "仪器已经停止采样！",
                          QString("仪器没有开始第%1组采集：仪器存储空间不足，仪器已经停止采样！").arg(storageGroups + 1)}));
    for (const QString &notice : told)
        QVERIFY2(bench.notices().contains(notice), qPrintable(notice + ": " + notices(bench)));
    for (const QString &notice : notTold)
        QVERIFY2(!bench.notices().contains(notice), qPrintable(notice + ": " + notices(bench)));
    QCOMPARE(bench.notices().contains(leftOnInstrument), promised);
    QCOMPARE(sim.storage().allGroups().size(), storageGroups);

    e2e::button(*bench.window, "tbtnSave")->click();
    QTRY_VERIFY(canGoOn(*bench.window) || !saveOffered(*bench.window));
    const SavedStation saved = checkSaved(bench.stationDir(4, 10), sentBlocks(sim, AMT_CMD_TRANSFORM_DATA), rates,
                                          runChannels);
    QCOMPARE(saved.faults, QStringList());
    QCOMPARE(saved.wholeGroups, QSet<int>{1});
}

QTEST_MAIN(TestE2eInstrument)
#include "tst_e2einstrument.moc"
