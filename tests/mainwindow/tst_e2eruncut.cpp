#include "E2eSteps.h"
#include "FaultChecks.h"

#include "common/AMTMessageIds.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/ToolBarStateMachine.h"
#include "tools/simulator/AMTSimulator.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace faults;

namespace {

const QString projectId("AMT_RC");
constexpr int line = 4;
constexpr int station = 10;
const QString leftOnInstrument("未传回的采样数据仍保存在仪器中，可通过数据导出读回");
const QString networkBox("网络断开！请确认网线接好后重新连接！");

QString toolBarState(MainWindow &window)
{
    return window.findChild<ToolBarStateMachine *>()->currentStateName();
}

} // namespace

// A run of three groups that cannot get all of them from the instrument.
class TestE2eRunCut : public QObject
{
    Q_OBJECT
private slots:
    void endsWithWhatItReceived_data();
    void endsWithWhatItReceived();
    void overWaterGoesOnPastTheStationCut_data();
    void overWaterGoesOnPastTheStationCut();

private:
    void startsAgainAfterReconnecting(FaultBench &bench);
};

void TestE2eRunCut::endsWithWhatItReceived_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QSet<int>>("saved"); // the groups saved; none: no save choice
    QTest::addColumn<QSet<int>>("notStarted"); // the groups the instrument never started
    const QString dataBox("数据端口未成功连接！");
    QTest::newRow("data port refused for the run") << "on=data1 fault=refuse" << dataBox << QSet<int>() << QSet<int>();
    QTest::newRow("connection lost as the first group is sampled")
        << "msg=SAMPLE_START on=control nth=1 fault=disconnect" << networkBox << QSet<int>() << QSet<int>({2, 3});
    QTest::newRow("connection lost as the second group is sampled")
        << "msg=SAMPLE_START on=control nth=2 fault=disconnect" << networkBox << QSet<int>({1}) << QSet<int>({3});
    QTest::newRow("connection lost before the last group is confirmed")
        << "msg=TRANSFORM_DATA on=control nth=3 fault=disconnect" << networkBox << QSet<int>({1, 2, 3}) << QSet<int>();
}

// One box for the fault; the groups received whole are offered for saving, and without any the
// run ends idle. The instrument is never told to drop the run: its copy is the one to read back.
// The groups after the one under way, which the instrument never starts without the program, are
// told as not recorded.
void TestE2eRunCut::endsWithWhatItReceived()
{
    QFETCH(QString, rule);
    QFETCH(QString, box);
    QFETCH(QSet<int>, saved);
    QFETCH(QSet<int>, notStarted);
    FaultBench bench;
    QVERIFY2(bench.setUp(projectId), qPrintable(bench.fixture.error()));
    AMTSimulator &sim = bench.fixture.simulator();
    QString error;
    QVERIFY2(addFault(sim, rule, &error), qPrintable(error));
    const int boxes = bench.fixture.prompt().count();
    QVERIFY(bench.clickStart(line, station));

    MainWindow &window = *bench.window;
    const QString endState = saved.isEmpty() ? "stateProjectIdle" : "stateSaveChoice";
    QTRY_VERIFY2_WITH_TIMEOUT(toolBarState(window) == endState && bench.boxesSince(boxes).size() == 1,
                              qPrintable(toolBarState(window) + ": " + bench.boxesSince(boxes).join(" | ")), 30000);
    QCOMPARE(bench.boxesSince(boxes), QStringList{box});
    QCOMPARE(bench.notices().contains(leftOnInstrument), saved.size() < 3);
    for (int group = 1; group <= 3; ++group) {
        const bool told = bench.notices().contains(QString("第%1组未采集，仪器中没有该组数据").arg(group));
        QVERIFY2(told == notStarted.contains(group), qPrintable(QString::number(group) + ": " + bench.notices().join(" | ")));
    }
    if (!saved.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(saveOffered(window), 20000);
        e2e::button(window, "tbtnSave")->click();
        QTRY_COMPARE(toolBarState(window), QString("stateProjectIdle"));
    }
    const SavedStation station = checkSaved(bench.stationDir(line, ::station), sentBlocks(sim, AMT_CMD_TRANSFORM_DATA),
                                            {4000, 1000, 500}, {0, 1, 3, 4});
    QCOMPARE(station.faults, QStringList());
    QCOMPARE(station.wholeGroups, saved);
    QVERIFY(sim.journal().received(AMT_CMD_UNSAVE_DATA).isEmpty());
    QCOMPARE(sim.storage().count({projectId, line, ::station}), 3 - notStarted.size());
    QCOMPARE(bench.boxesSince(boxes).size(), 1);
    if (box == networkBox)
        startsAgainAfterReconnecting(bench);
}

// The instrument, still busy with the run the window ended, is stopped once reached again (not
// told to drop it), so that the next station starts.
void TestE2eRunCut::startsAgainAfterReconnecting(FaultBench &bench)
{
    AMTSimulator &sim = bench.fixture.simulator();
    const int groupsHeld = sim.storage().count({projectId, line, station});
    e2e::button(*bench.window, "tbtnConnectNetwork")->click();
    // The start is clicked at once, before the instrument's first report.
    QVERIFY(E2eFixture::waitUntil([&] { return canGoOn(*bench.window); }));
    QSignalSpy started(bench.window.get(), &MainWindow::sampleStart);
    QVERIFY(bench.clickStart(line, station + 1));
    QVERIFY2(started.wait(10000), qPrintable(bench.fixture.promptTexts().join(" | ")));
    QVERIFY(sim.journal().received(AMT_CMD_SAMPLE_STOP).size() <= 1);
    QCOMPARE(sim.storage().count({projectId, line, station}), groupsHeld);
}

void TestE2eRunCut::overWaterGoesOnPastTheStationCut_data()
{
    QTest::addColumn<QString>("cut");       // the fault that cuts the connection; none: a reset
    QTest::addColumn<int>("cutAt");         // the station it is cut at
    QTest::addColumn<QString>("restartAt"); // the station edit as the operator leaves it
    QTest::addColumn<QStringList>("boxes"); // at the restart
    QTest::addColumn<QString>("started");   // the station started after the cut, empty: none
    const QString sameStation("当前设置的采集任务线点号与最后一次采集任务线点号相同，请确认是否同线点号进行采集?");
    const QStringList asked{sameStation, "请修改线点号！"};
    QTest::newRow("sampled, as stepped") << QString() << 120 << QString() << QStringList() << "130";
    QTest::newRow("sampled, entered again") << QString() << 120 << "120" << asked << QString();
    QTest::newRow("first station sampled") << QString() << 100 << QString() << QStringList() << "110";
    // Whether the instrument started the station is not known: the edit stays, and the station
    // is started only on the operator's word. The first station's start is still in flight, before
    // the run's phase, when the connection goes.
    QTest::newRow("start notification cut")
        << "msg=NOTIFY sub=0x2 on=control nth=3 fault=disconnect" << 120 << QString() << asked << QString();
    QTest::newRow("first station's start notification cut")
        << "msg=NOTIFY sub=0x2 on=control nth=1 fault=disconnect" << 100 << QString() << asked << QString();
}

// The connection is cut while the over-water run starts or samples a station, which the
// instrument then samples to its end on its own. The start after reconnecting goes on at the
// next station; the station cut is sampled again only on the operator's "是" (the scripted
// operator answers "否"), and its question says "否" by default, in a project without lines too.
void TestE2eRunCut::overWaterGoesOnPastTheStationCut()
{
    QFETCH(QString, cut);
    QFETCH(int, cutAt);
    QFETCH(QString, restartAt);
    QFETCH(QStringList, boxes);
    QFETCH(QString, started);
    FaultBench bench;
    QVERIFY2(bench.setUp(projectId, "OverWaterTest", false), qPrintable(bench.fixture.error()));
    AMTSimulator &sim = bench.fixture.simulator();
    sim.settings().sampleMs = 1500;
    QString error;
    if (!cut.isEmpty())
        QVERIFY2(addFault(sim, cut, &error), qPrintable(error));
    MainWindow &window = *bench.window;
    window.onSlotTasksSettingSureClicked({e2e::task(4000, 1, 1)});
    window.onSlotSetStationNumAutoConfig({10, true});
    QSignalSpy stationsStarted(bench.window->findChild<LibCom *>(), &LibCom::AMTMachineSampleStarted);
    const int boxesBefore = bench.fixture.prompt().count();
    QVERIFY(bench.clickStart(line, 100));
    if (cut.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(stationsStarted.count(), (cutAt - 100) / 10 + 1, 20000);
        sim.server().disconnectPort(SimControlPort);
    }
    QTRY_COMPARE_WITH_TIMEOUT(bench.boxesSince(boxesBefore), QStringList{networkBox}, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.storage().count({projectId, line, cutAt}), 1, 10000);
    QCOMPARE(sim.workStatus(), 0);

    QSignalSpy reports(bench.window->findChild<LibCom *>(), &LibCom::AMTMachineStatus);
    e2e::button(window, "tbtnConnectNetwork")->click();
    QVERIFY(reports.wait(10000));
    if (!restartAt.isEmpty())
        window.findChild<QLineEdit *>("lineEdit_StationNum")->setText(restartAt);
    const int boxesAtRestart = bench.fixture.prompt().count();
    const int starts = sim.journal().received(AMT_CMD_SAMPLE_START).size();
    e2e::button(window, "tbtnStartSample")->click();
    QCOMPARE(bench.boxesSince(boxesAtRestart), boxes);
    if (!boxes.isEmpty())
        QCOMPARE(bench.fixture.prompt().asked.at(boxesAtRestart).defaultAnswer, DefaultAnswer::No);
    if (started.isEmpty()) {
        QVERIFY(E2eFixture::waitUntil([&] { return reports.count() >= 4; }));
        QCOMPARE(sim.journal().received(AMT_CMD_SAMPLE_START).size(), starts);
        QCOMPARE(sim.storage().count({projectId, line, cutAt}), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(sim.journal().received(AMT_CMD_SAMPLE_START).size(), starts + 1, 10000);
    const QByteArray text = sim.journal().received(AMT_CMD_SAMPLE_START).last().payload();
    QCOMPARE(e2e::taskField(text, "StationNum"), started);
    QCOMPARE(e2e::taskField(text, "GroupID"), QString("1"));
}

QTEST_MAIN(TestE2eRunCut)
#include "tst_e2eruncut.moc"
