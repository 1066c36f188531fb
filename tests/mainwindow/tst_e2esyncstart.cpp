#include "E2eFixture.h"
#include "E2eSteps.h"
#include "NoticeLog.h"

#include "common/AMTMessageIds.h"
#include "common/Clock.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_SampleTask.h"
#include "mainwindow/Form_StatusBar.h"
#include "mainwindow/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

#include <ctime>
#include <functional>

using namespace e2e;

namespace {

constexpr int pollMs = 150;

Dialog_SampleTask *taskDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog_SampleTask *>(widget))
            return dialog;
    }
    return nullptr;
}

template <typename T> T *child(Dialog_SampleTask &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

CtrlParam threeMinutes()
{
    CtrlParam t = task(4000, 0, 1);
    t.SampleTimeMinute = 3;
    return t;
}

QDateTime localAtUtc(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

// The moment the task dialog offers first: 90 s ahead on the instrument's clock, seconds dropped.
qint64 proposedStart(const QDateTime &pcNow, qint64 offset)
{
    const qint64 ahead = pcNow.toSecsSinceEpoch() + offset + 90;
    return ahead - ahead % 60;
}

} // namespace

// The synchronised start through the window, its task dialog and the simulated instrument whose
// clock runs apart from the PC's: the moment planned and sent, the dialog left open over
// midnight, the planned start that the instrument holds until it is due, and the PC's clock set
// during a run.
class TestE2eSyncStart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void plannedOnInstrumentsClock_data();
    void plannedOnInstrumentsClock();
    void confirmAfterMidnightAsksAgain();
    void stopWhileHeldCancelsPlannedStart();
    void heldStartRunsWhenDue();
    void pcClockStepDuringRun_data();
    void pcClockStepDuringRun();

private:
    // Pins the PC's clock, connects with the project and sets the instrument's clock apart.
    bool connectAt(MainWindow &window, const QDateTime &pcNow, qint64 instrumentOffset);
    // Shows the task dialog from the window's button and runs the operator's actions in it; the
    // dialog is closed afterwards whatever they did.
    void inTaskDialog(MainWindow &window, const std::function<void(Dialog_SampleTask &)> &actions);
    // Ticks 协同采集 with the instrument's current time of day chosen, as read off the status bar,
    // and lets the dialog's check run.
    void chooseSyncStartNow(Dialog_SampleTask &dialog);
    // Starts a run at line 8 station 80; the planned start the instrument was sent.
    qint64 startAndTakePlannedStart(MainWindow &window);
    int received(uint32_t id) { return fixture->simulator().journal().received(id).size(); }

    std::unique_ptr<E2eFixture> fixture;
    QString projectPath;
};

void TestE2eSyncStart::initTestCase()
{
    qputenv("TZ", "Europe/Berlin"); // summer time from the last Sunday of March to that of October
    tzset();
}

void TestE2eSyncStart::init()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->setUp(), qPrintable(fixture->error()));
    MainWindow::setApplicationDirOverride(fixture->appDir());
    projectPath = makeProject(fixture->appDir());
    // Offline, as the task dialog makes every synchronised start.
    QSettings settings(fixture->systemConfigPath(), QSettings::IniFormat);
    settings.setValue("SystemConfig/SampleOnLineSelect", 0);
}

void TestE2eSyncStart::cleanup()
{
    MainWindow::setApplicationDirOverride(QString());
    fixture.reset();
    Clock::reset();
    machineTimeOffset = 0;
}

bool TestE2eSyncStart::connectAt(MainWindow &window, const QDateTime &pcNow, qint64 instrumentOffset)
{
    Clock::set(pcNow);
    if (!connectWithProject(window, projectPath, pollMs))
        return false;
    fixture->simulator().setClockOffset(instrumentOffset);
    return E2eFixture::waitUntil([instrumentOffset] { return machineTimeOffset == instrumentOffset; });
}

void TestE2eSyncStart::inTaskDialog(MainWindow &window, const std::function<void(Dialog_SampleTask &)> &actions)
{
    Dialog_SampleTask *dialog = taskDialog();
    QVERIFY(dialog);
    dialog->setTaskList({threeMinutes()});
    QTimer::singleShot(0, dialog, [dialog, &actions] {
        actions(*dialog);
        if (dialog->isVisible())
            dialog->done(0);
    });
    button(window, "tbtnSampleTaskConfig")->click();
}

void TestE2eSyncStart::chooseSyncStartNow(Dialog_SampleTask &dialog)
{
    const QTime instrumentTime = Clock::now().addSecs(machineTimeOffset).time();
    child<QCheckBox>(dialog, "checkBox_TimeSync")->setChecked(true);
    child<QComboBox>(dialog, "comboBox_SyncHour")->setCurrentText(QString::number(instrumentTime.hour()));
    child<QComboBox>(dialog, "comboBox_SyncMinute")->setCurrentText(QString::number(instrumentTime.minute()));
    dialog.updateSyncTime();
}

qint64 TestE2eSyncStart::startAndTakePlannedStart(MainWindow &window)
{
    window.findChild<QLineEdit *>("lineEdit_LineNum")->setText("8");
    window.findChild<QLineEdit *>("lineEdit_StationNum")->setText("80");
    if (!clickUntilStarted(*fixture, button(window, "tbtnStartSample")))
        return -1;
    if (!E2eFixture::waitUntil([this] { return received(AMT_CMD_SAMPLE_START) > 0; }))
        return -1;
    const QByteArray text = fixture->simulator().journal().received(AMT_CMD_SAMPLE_START).first().payload();
    return taskField(text, "SampleStartTime").toLongLong();
}

void TestE2eSyncStart::plannedOnInstrumentsClock_data()
{
    QTest::addColumn<QDateTime>("pcNow");
    QTest::addColumn<qint64>("instrumentOffset");

    const QDateTime morning(QDate(2024, 5, 6), QTime(10, 0, 20));
    QTest::newRow("instrument a day behind") << morning << qint64(-86400);
    const QDateTime year2000(QDate(2000, 1, 1), QTime(0, 0, 20));
    QTest::newRow("instrument years behind") << morning << morning.secsTo(year2000);
    QTest::newRow("clocks agreeing at 23:58:30") << QDateTime(QDate(2024, 5, 6), QTime(23, 58, 30)) << qint64(0);
    QTest::newRow("instrument ahead across the date") << QDateTime(QDate(2024, 5, 6), QTime(23, 50)) << qint64(1200);
    // 02:59:30 summer time: 90 s later the clocks read 02:01 of the repeated hour, not 03:01.
    QTest::newRow("end of the first pass of the repeated autumn hour")
        << localAtUtc(QDate(2024, 10, 27), QTime(0, 59, 30)) << qint64(0);
    QTest::newRow("second pass of the repeated autumn hour")
        << localAtUtc(QDate(2024, 10, 27), QTime(1, 30)) << qint64(0);
    QTest::newRow("before the spring gap") << QDateTime(QDate(2024, 3, 31), QTime(1, 59)) << qint64(0);
}

// The dialog's own proposal is planned on the instrument's clock, taken by the start checks and
// sent as that moment; the instrument holds it.
void TestE2eSyncStart::plannedOnInstrumentsClock()
{
    QFETCH(QDateTime, pcNow);
    QFETCH(qint64, instrumentOffset);
    MainWindow window;
    QVERIFY(connectAt(window, pcNow, instrumentOffset));
    inTaskDialog(window, [this](Dialog_SampleTask &dialog) {
        chooseSyncStartNow(dialog);
        child<QPushButton>(dialog, "btn_Confirm")->click();
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(startAndTakePlannedStart(window), proposedStart(pcNow, instrumentOffset));
    QCOMPARE(fixture->promptTexts(), QStringList());
    QVERIFY(fixture->simulator().holdsPlannedStart());
}

// Ticked at 23:54:30 and confirmed at 00:00:30: the 23:56 shown has passed, so the dialog says so,
// shows the next possible start and plans that one once confirmed again.
void TestE2eSyncStart::confirmAfterMidnightAsksAgain()
{
    MainWindow window;
    const QDate evening(2024, 5, 6);
    QVERIFY(connectAt(window, QDateTime(evening, QTime(23, 54, 30)), 0));
    const QDateTime afterMidnight(evening.addDays(1), QTime(0, 0, 30));
    inTaskDialog(window, [&](Dialog_SampleTask &dialog) {
        chooseSyncStartNow(dialog);
        QCOMPARE(child<QComboBox>(dialog, "comboBox_SyncMinute")->currentText(), QStringLiteral("56"));
        Clock::set(afterMidnight);
        child<QPushButton>(dialog, "btn_Confirm")->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(fixture->promptTexts(),
                 QStringList{"协同采集开始时间23:56已过，已改为00:02，请确认后重新点击确定！"});
        QCOMPARE(child<QComboBox>(dialog, "comboBox_SyncHour")->currentText(), QStringLiteral("0"));
        QCOMPARE(child<QComboBox>(dialog, "comboBox_SyncMinute")->currentText(), QStringLiteral("2"));
        child<QPushButton>(dialog, "btn_Confirm")->click();
        QVERIFY(!dialog.isVisible());
    });

    QCOMPARE(startAndTakePlannedStart(window), proposedStart(afterMidnight, 0));
    QCOMPARE(fixture->promptTexts().size(), 1);
}

// While the instrument holds the planned start, Stop is offered; the stop cancels the start, the
// window is idle again and the instrument never starts that run.
void TestE2eSyncStart::stopWhileHeldCancelsPlannedStart()
{
    MainWindow window;
    const QDateTime pcNow(QDate(2024, 5, 6), QTime(10, 0, 20));
    QVERIFY(connectAt(window, pcNow, 0));
    CtrlParam planned = threeMinutes();
    planned.SampleStartTime = qint32(pcNow.toSecsSinceEpoch() + 600);
    window.onSlotTasksSettingSureClicked({planned});
    QCOMPARE(startAndTakePlannedStart(window), qint64(planned.SampleStartTime));
    QVERIFY(fixture->simulator().holdsPlannedStart());

    QToolButton *stop = button(window, "tbtnStopSample");
    QTRY_VERIFY(!stop->isHidden());
    QVERIFY(button(window, "tbtnStartSample")->isHidden());
    // Disconnecting would leave the planned start to the instrument alone: the stop comes first.
    button(window, "tbtnDisconnectNetwork")->click();
    const QString stopFirst = "仪器正在等待协同采集的开始时间，请先停止采集再断开网络！";
    QCOMPARE(fixture->promptTexts(), QStringList{stopFirst});
    fixture->prompt().expectYes();
    stop->click();
    QVERIFY(fixture->waitForCommand(AMT_CMD_SAMPLE_STOP));
    QTRY_COMPARE(fixture->promptTexts(), (QStringList{stopFirst, "请确认是否停止采集?", "仪器已经停止离线采集！"}));
    QVERIFY(!fixture->simulator().holdsPlannedStart());
    QVERIFY(stop->isHidden());
    QVERIFY(!button(window, "tbtnStartSample")->isHidden());

    // Past the planned moment nothing starts; the window starts the next run as usual.
    Clock::set(pcNow.addSecs(700));
    QVERIFY(fixture->waitForCommand(AMT_CMD_MACHINE_STATUS, 2));
    QCOMPARE(fixture->simulator().workStatus(), 0);
    window.onSlotTasksSettingSureClicked({threeMinutes()});
    QVERIFY(clickUntilStarted(*fixture, button(window, "tbtnStartSample")));
    QVERIFY(E2eFixture::waitUntil([this] { return received(AMT_CMD_SAMPLE_START) == 2; }));
}

// Not stopped, the held start begins at its moment: the window takes it as the offline run.
void TestE2eSyncStart::heldStartRunsWhenDue()
{
    fixture->simulator().settings().sampleMs = 60000; // the run stays on while it is looked at
    MainWindow window;
    NoticeLog noticeLog(&window);
    const QDateTime pcNow(QDate(2024, 5, 6), QTime(10, 0, 20));
    QVERIFY(connectAt(window, pcNow, -3600));
    CtrlParam planned = threeMinutes();
    planned.SampleStartTime = qint32(pcNow.toSecsSinceEpoch() - 3600 + 120);
    window.onSlotTasksSettingSureClicked({planned});
    QSignalSpy offlineStart(&window, &MainWindow::offlineSampleStart);
    QCOMPARE(startAndTakePlannedStart(window), qint64(planned.SampleStartTime));
    QVERIFY(fixture->simulator().holdsPlannedStart());

    Clock::set(pcNow.addSecs(120));
    QVERIFY(offlineStart.wait(10000));
    QVERIFY(!button(window, "tbtnStopSample")->isHidden());
    QVERIFY(noticeLog.notices().contains("线8点80数据采集命令下发！"));
    QCOMPARE(fixture->promptTexts(), QStringList());
}

void TestE2eSyncStart::pcClockStepDuringRun_data()
{
    QTest::addColumn<qint64>("step");
    QTest::newRow("an hour ahead") << qint64(3600);
    QTest::newRow("an hour back") << qint64(-3600);
    QTest::newRow("two minutes back") << qint64(-120);
}

// The PC's clock is set by a time sync while an online run's second group is sampled, when no
// status report comes: the status bar goes on showing the instrument's time, and the run ends as
// planned.
void TestE2eSyncStart::pcClockStepDuringRun()
{
    QFETCH(qint64, step);
    QSettings(fixture->systemConfigPath(), QSettings::IniFormat).setValue("SystemConfig/SampleOnLineSelect", 1);
    AMTSimulator &sim = fixture->simulator();
    sim.settings().sampleMs = 2000;
    MainWindow window;
    QVERIFY(connectAt(window, QDateTime(QDate(2024, 5, 6), QTime(10, 0, 20)), 300));
    window.onSlotTasksSettingSureClicked({task(4000, 1, 1), task(1000, 1, 1)});
    window.findChild<QLineEdit *>("lineEdit_LineNum")->setText("8");
    window.findChild<QLineEdit *>("lineEdit_StationNum")->setText("80");
    QVERIFY(clickUntilStarted(*fixture, button(window, "tbtnStartSample")));
    // The poll stops once the first group's transfer is asked for, until the last group's is over.
    QVERIFY(fixture->waitForCommand(AMT_CMD_SAMPLE_START, 2));
    const int polls = received(AMT_CMD_MACHINE_STATUS);

    const qint64 instrumentNow = sim.clockSeconds();
    Clock::step(step);
    sim.setClockOffset(instrumentNow - Clock::currentSecsSinceEpoch()); // the instrument's clock is not set
    auto *statusBar = window.findChild<Form_StatusBar *>();
    QTimer *clockTimer = nullptr;
    for (QTimer *timer : statusBar->findChildren<QTimer *>()) {
        if (timer->interval() == 499)
            clockTimer = timer;
    }
    QVERIFY(clockTimer);
    QSignalSpy ticks(clockTimer, &QTimer::timeout);
    QVERIFY(ticks.wait(2000));
    QCOMPARE(received(AMT_CMD_MACHINE_STATUS), polls);
    const QString instrumentTime = QDateTime::fromSecsSinceEpoch(instrumentNow).toString("hh:mm:ss");
    QCOMPARE(statusBar->findChild<QLabel *>("label_Time")->text(), instrumentTime);
    QCOMPARE(machineTimeOffset, qint32(300 - step));

    QVERIFY(waitForSaveChoice(window));
    QCOMPARE(tempRates(window), (QList<int>{4000, 1000}));
    QCOMPARE(fixture->promptTexts(), QStringList());
}

QTEST_MAIN(TestE2eSyncStart)
#include "tst_e2esyncstart.moc"
