#include "E2eFixture.h"
#include "E2eSteps.h"
#include "NoticeLog.h"

#include "common/AMTMessageIds.h"
#include "common/MachineStatus.h"
#include "link/LibCom.h"
#include "mainwindow/DataComRetry.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/RunStateRules.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using namespace e2e;

namespace {

// Longer than the status poll, so that the poll asks while a group is sampled.
constexpr int groupSeconds = 10;
constexpr int line = 9;

const QString discardQuestion = QStringLiteral("放弃保存将删除本站采集的数据，仪器中的本站数据也将一并删除，"
                                               "无法再通过数据导出读回。\n请确认是否放弃保存?");

struct Station
{
    double number;
    QList<CtrlParam> tasks;
    bool saved; // else discarded
};

} // namespace

// A day in the field at the field's own timing: the status poll every 8 s, groups longer than
// the poll, each station started right after the save (or discard) of the one before, then a
// read-back of the line. Short timings find races; this finds a mend that breaks the ordinary day.
class TestE2eFieldDay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stationsOneAfterAnotherThenReadBack();

private:
    // Runs the station from a click on 开始采集 to its save or discard.
    void runAndEnd(MainWindow &window, const Station &station);
    int received(uint32_t id) { return fixture->simulator().journal().received(id).size(); }

    std::unique_ptr<E2eFixture> fixture;
    QString projectPath;
    int lastWorkStatus = -1;
    int busyBeforeStart = 0; // stations clicked while the last report said busy
    QStringList asked;       // what the operator is expected to have been asked so far
};

void TestE2eFieldDay::init()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->setUp(), qPrintable(fixture->error()));
    fixture->simulator().settings().sampleMs = groupSeconds * 1000;
    MainWindow::setApplicationDirOverride(fixture->appDir());
    projectPath = makeProject(fixture->appDir());
}

void TestE2eFieldDay::cleanup()
{
    MainWindow::setApplicationDirOverride(QString());
    fixture.reset();
}

// The click comes at once after the save or discard: the poll, restarted after the last
// transfer, has not asked again, so the last report is the busy one of the run just ended. It is
// this window's own run: the start goes on without a question, and no stop reaches the idle
// instrument.
void TestE2eFieldDay::runAndEnd(MainWindow &window, const Station &station)
{
    window.onSlotTasksSettingSureClicked(station.tasks);
    window.findChild<QLineEdit *>("lineEdit_LineNum")->setText(QString::number(line));
    window.findChild<QLineEdit *>("lineEdit_StationNum")->setText(QString::number(station.number));
    QSignalSpy over(&window, &MainWindow::sampleOver);
    if (lastWorkStatus == 1)
        ++busyBeforeStart;
    button(window, "tbtnStartSample")->click();
    QCOMPARE(fixture->promptTexts().join(" | "), asked.join(" | "));
    QVERIFY2(over.wait(groupSeconds * 1000 * station.tasks.size() + 30000),
             qPrintable(fixture->promptTexts().join(" | ")));
    QVERIFY(waitForSaveChoice(window));
    if (station.saved) {
        button(window, "tbtnSave")->click();
    } else {
        fixture->prompt().expectYes();
        button(window, "tbtnCancelSave")->click();
        asked << discardQuestion;
    }
    QVERIFY(!button(window, "tbtnStartSample")->isHidden());
    QCOMPARE(fixture->promptTexts().join(" | "), asked.join(" | "));
}

void TestE2eFieldDay::stationsOneAfterAnotherThenReadBack()
{
    MainWindow window;
    NoticeLog noticeLog(&window);
    window.onSlotTasksSettingSureClicked({task(1000, groupSeconds, 40)});
    QVERIFY(connectWithProject(window, projectPath, statusPollIntervalMs));
    window.setTimerIntervals(statusPollIntervalMs, DataComRetry::intervalMs);
    QObject::connect(window.findChild<LibCom *>(), &LibCom::AMTMachineStatus, this,
                     [this](void *status) { lastWorkStatus = static_cast<const MachineStatus *>(status)->workStatus; });

    const Station day[] = {{100, {task(1000, groupSeconds, 40)}, false},
                           {200, {task(1000, groupSeconds, 40), task(500, groupSeconds, 1)}, true},
                           {300, {task(1000, groupSeconds, 40)}, true}};
    for (const Station &station : day) {
        runAndEnd(window, station);
        if (QTest::currentTestFailed())
            return;
    }
    // The second and third stations met the run's busy report, unless the machine took longer
    // than a poll to compute the curves before each save choice.
    QVERIFY2(busyBeforeStart > 0, "no station was clicked while the last status report said busy");
    QCOMPARE(received(AMT_CMD_SAMPLE_STOP), 0);
    QCOMPARE(received(AMT_CMD_TRANSFORM_DATA), 4);
    const QStringList saved = databaseStations(projectPath);
    QCOMPARE(saved, QStringList({"9 200 2: 1 1000, 2 500", "9 225 2: 1 1000, 2 500", "9 300 1: 1 1000",
                                 "9 325 1: 1 1000"}));

    // The instrument holds the day's saved stations (the discarded one it dropped); the project
    // holds every group already, so the read-back of the line asks for each and adds nothing.
    chooseInExportDialog(&window, QString::number(line));
    button(window, "tbtnExportData")->click();
    QVERIFY2(E2eFixture::waitUntil([&] { return noticeLog.notices().contains("数据导出成功！"); }, 60000),
             qPrintable(fixture->promptTexts().join(" | ") + " / " + noticeLog.notices().join(" | ")));
    QCOMPARE(received(AMT_CMD_EXPORT_DATA), 2);
    QCOMPARE(databaseStations(projectPath), saved);
    QCOMPARE(fixture->promptTexts(), QStringList({discardQuestion}));
}

QTEST_MAIN(TestE2eFieldDay)
#include "tst_e2efieldday.moc"
