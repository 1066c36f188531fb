#include "E2eFixture.h"
#include "E2eSteps.h"

#include "common/AMTMessageIds.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "tools/simulator/SimStationTask.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace e2e;

namespace {

constexpr int fieldPollMs = 8000;
// Every reply of the instrument this late: longer than two polls, shorter than the start watch
// and the status poll together.
constexpr int lagMs = 19000;
constexpr int line = 3;
const QString notStarted("仪器没有开始第1组采集！");

QList<int> groupIds(const QByteArray &taskText)
{
    SimStationTask task;
    QList<int> ids;
    if (SimStationTask::parse(taskText, &task)) {
        for (const SimGroupTask &group : task.groups)
            ids << group.groupId;
    }
    return ids;
}

} // namespace

// Starts over a link whose replies lag, at the field's timing: the status poll every 8 s and the
// start watch of 20 s.
class TestE2eLag : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void lateGroupsAnswerOfDroppedStart_data();
    void lateGroupsAnswerOfDroppedStart();

private:
    void setStation(int station);

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<MainWindow> window;
};

void TestE2eLag::init()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->setUp(), qPrintable(fixture->error()));
    QSettings(fixture->systemConfigPath(), QSettings::IniFormat).setValue("SystemConfig/SampleOnLineSelect", 0);
    MainWindow::setApplicationDirOverride(fixture->appDir());
    window = std::make_unique<MainWindow>();
}

void TestE2eLag::cleanup()
{
    window.reset();
    MainWindow::setApplicationDirOverride(QString());
    fixture.reset();
}

void TestE2eLag::setStation(int station)
{
    window->findChild<QLineEdit *>("lineEdit_LineNum")->setText(QString::number(line));
    window->findChild<QLineEdit *>("lineEdit_StationNum")->setText(QString::number(station));
}

void TestE2eLag::lateGroupsAnswerOfDroppedStart_data()
{
    QTest::addColumn<int>("firstHolds");  // groups the instrument holds of station 100
    QTest::addColumn<int>("secondHolds"); // of station 200
    QTest::newRow("the dropped station holds two groups") << 2 << 0;
    QTest::newRow("the next station holds two groups") << 0 << 2;
}

// A start at station 100 waits for its groups answer until the start watch drops it; the
// operator starts station 200 at once, and the link's lag is gone from then on. The answer about
// station 100 arrives after the question about station 200 was sent: it is dropped, and station
// 200's groups are numbered after its own.
void TestE2eLag::lateGroupsAnswerOfDroppedStart()
{
    QFETCH(int, firstHolds);
    QFETCH(int, secondHolds);
    AMTSimulator &sim = fixture->simulator();
    const QList<QPair<int, int>> held{{100, firstHolds}, {200, secondHolds}};
    for (const auto &station : held) {
        for (int group = 0; group < station.second; ++group)
            sim.storage().add(
                storedGroup({projectId, line, station.first}, 1700000000 + group * 100, 1, {4000, 1, 16000}));
    }
    window->onSlotTasksSettingSureClicked({task(4000, 1, 1), task(1000, 1, 1)});
    QVERIFY(connectWithProject(*window, makeProject(fixture->appDir()), fieldPollMs));
    QString error;
    QVERIFY2(sim.faults().load(QString("on=control nth=all fault=lag arg=%1").arg(lagMs), &error), qPrintable(error));

    // Clicked as a late report arrives: the next comes with the poll, 8 s later, and the groups
    // question goes then.
    QSignalSpy reports(window->findChild<LibCom *>(), &LibCom::AMTMachineStatus);
    QElapsedTimer lagging;
    lagging.start();
    while (lagging.elapsed() < lagMs - 2000)
        QVERIFY(reports.wait(2 * (lagMs + fieldPollMs)));
    setStation(100);
    button(*window, "tbtnStartSample")->click();
    QTRY_COMPARE_WITH_TIMEOUT(fixture->promptTexts(), QStringList{notStarted}, 25000);
    QCOMPARE(sim.journal().received(AMT_CMD_SAMPLE_GROUPS_NUM).size(), 1);
    QCOMPARE(sim.journal().received(AMT_CMD_SAMPLE_START).size(), 0);

    sim.faults().clear();
    setStation(200);
    QSignalSpy started(window.get(), &MainWindow::offlineSampleStart);
    button(*window, "tbtnStartSample")->click();
    QVERIFY(fixture->waitForCommand(AMT_CMD_SAMPLE_START, 1, lagMs + fieldPollMs));
    const QByteArray text = sim.journal().received(AMT_CMD_SAMPLE_START).first().payload();
    QCOMPARE(taskField(text, "StationNum"), QString("200"));
    QCOMPARE(groupIds(text), QList<int>({secondHolds + 1, secondHolds + 2}));
    QVERIFY(started.count() > 0 || started.wait(10000));
    QCOMPARE(fixture->promptTexts(), QStringList{notStarted});
    // The questions after the first, the one asked again on the late answer too, are all about
    // station 200.
    const QList<SimJournalEntry> questions = sim.journal().received(AMT_CMD_SAMPLE_GROUPS_NUM);
    QVERIFY(questions.size() >= 2);
    for (int i = 0; i < questions.size(); ++i)
        QCOMPARE(taskField(questions.at(i).payload(), "StationNum"), QString(i == 0 ? "100" : "200"));
}

QTEST_MAIN(TestE2eLag)
#include "tst_e2elag.moc"
