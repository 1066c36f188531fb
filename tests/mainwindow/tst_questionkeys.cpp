/*
 * Checks that the window's real question box acts as expected when each of six questions is
 * answered with Return or Escape on its focused button. Each row builds a fresh fixture and a
 * connected window with a project, and prepares any run its question needs. It then installs a
 * handler that records the box text and presses the key, and calls a helper for the scenario. The
 * helper asks the question and judges whether the window went on, mostly by whether the instrument
 * received the matching command exactly once after a drain.
 */
#include "ConnectedWindow.h"
#include "E2eSteps.h"

#include "common/AMTMessageIds.h"
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>
#include <QtTest>

using namespace e2e;

// The window's questions in the real question box, answered with Return or Escape on its focused
// button: where "是" stops, discards or switches off something, neither key does it; where "是"
// is harmless, Return goes on.
class TestQuestionKeys : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keysOnTheQuestion_data();
    void keysOnTheQuestion();

private:
    int received(uint32_t id) { return fixture->simulator().journal().received(id).size(); }
    // Every command sent before this one has reached the instrument once it has been handled.
    bool drain();
    bool startRun();
    // Asks the scenario's question and reports whether the window went on with "是".
    bool askPowerOff();
    bool askStop();
    bool askDiscard();
    bool askClose();
    bool askStorageManagement();
    bool askLogExport();

    std::unique_ptr<E2eFixture> fixture;
    std::unique_ptr<MainWindow> window;
    QString projectPath;
};

// The override is set before the window is built. Cleanup clears it only after the window is gone,
// reversing this order.
void TestQuestionKeys::init()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->setUp(), qPrintable(fixture->error()));
    MainWindow::setApplicationDirOverride(fixture->appDir());
    projectPath = makeProject(fixture->appDir());
    window = std::make_unique<MainWindow>();
    window->onSlotTasksSettingSureClicked({task(4000, 1, 1)});
    QVERIFY(connectWithProject(*window, projectPath));
}

void TestQuestionKeys::cleanup()
{
    window.reset();
    MainWindow::setApplicationDirOverride(QString());
    fixture.reset();
}

bool TestQuestionKeys::drain()
{
    const int before = received(AMT_CMD_MACHINE_STATUS);
    window->findChild<LibCom *>()->sendGetMachineStatus();
    // Waiting for the count to pass its earlier value, rather than for any status request, keeps
    // an earlier poll from ending the wait.
    return E2eFixture::waitUntil([&] { return received(AMT_CMD_MACHINE_STATUS) > before; });
}

bool TestQuestionKeys::startRun()
{
    window->findChild<QLineEdit *>("lineEdit_LineNum")->setText("4");
    window->findChild<QLineEdit *>("lineEdit_StationNum")->setText("40");
    // Real questions are off while the run starts, so that only the scenario's own question
    // reaches the real box and the key handler. The earlier setting comes back whether or not the
    // start succeeded.
    const bool wasRealQuestions = fixture->prompt().realQuestions;
    fixture->prompt().realQuestions = false;
    const bool started = clickUntilStarted(*fixture, button(*window, "tbtnStartSample"));
    fixture->prompt().realQuestions = wasRealQuestions;
    return started;
}

bool TestQuestionKeys::askPowerOff()
{
    window->onSlotPowerOffAction();
    // Draining first means a power-off command the window sent has arrived before it is counted.
    // Exactly one arrival counts as going on.
    return drain() && received(AMT_CMD_POWER_OFF) == 1;
}

bool TestQuestionKeys::askStop()
{
    button(*window, "tbtnStopSample")->click();
    return drain() && received(AMT_CMD_SAMPLE_STOP) == 1;
}

bool TestQuestionKeys::askDiscard()
{
    button(*window, "tbtnCancelSave")->click();
    return drain() && received(AMT_CMD_UNSAVE_DATA) == 1;
}

// "是" keeps the settings and empties the temporary folder before the window closes.
bool TestQuestionKeys::askClose()
{
    // Going on empties the temporary folder, so a file placed there beforehand tells the answer:
    // if it is gone, the window went on.
    const QString kept = fixture->appDir() + "/TempFile/kept.txt";
    QDir().mkpath(fixture->appDir() + "/TempFile");
    QFile file(kept);
    file.open(QIODevice::WriteOnly);
    file.close();
    window->onClickBtnClose();
    return !QFile::exists(kept);
}

bool TestQuestionKeys::askStorageManagement()
{
    // If the storage dialog opens, it is cancelled at once so that the test is not held up. The
    // disk-space file request alone decides the result.
    actWhenShown<Dialog_DiskSpaceDelete>(window.get(), [](Dialog_DiskSpaceDelete *storage) { storage->onDeleteCancel(); });
    window->onSlotMachineSettingAction();
    return drain() && received(AMT_CMD_DISK_SPACE_FILE) == 1;
}

bool TestQuestionKeys::askLogExport()
{
    window->onSlotExportLogFileAction();
    return drain() && received(AMT_CMD_EXPORT_LOG) == 1;
}

void TestQuestionKeys::keysOnTheQuestion_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("goesOn");
    const QList<std::tuple<const char *, QString, bool>> scenarios = {
        {"power off", "请确认是否关闭仪器电源?", false},
        {"stop", "请确认是否停止采集?", false},
        {"discard", "请确认是否放弃保存?", false},
        {"close", "请确认是否要关闭程序?", false},
        {"storage management", "请确认是否进入仪器内存管理操作?", true},
        {"log export", "请确认是否导出Log文件?", true},
    };
    // Each scenario gives two rows. Return expects the scenario's flag and Escape always expects
    // false; for example, "log export, Return" expects true and "log export, Escape" expects
    // false.
    for (const auto &scenario : scenarios) {
        const QString name = std::get<0>(scenario);
        QTest::newRow(qPrintable(name + ", Return"))
            << name << int(Qt::Key_Return) << std::get<1>(scenario) << std::get<2>(scenario);
        QTest::newRow(qPrintable(name + ", Escape")) << name << int(Qt::Key_Escape) << std::get<1>(scenario) << false;
    }
}

void TestQuestionKeys::keysOnTheQuestion()
{
    QFETCH(QString, scenario);
    QFETCH(int, key);
    QFETCH(QString, question);
    QFETCH(bool, goesOn);
    // The stop question needs a run still sampling, which sampleMs of 60000 keeps going. The
    // discard question needs a finished run waiting for the save choice.
    if (scenario == "stop") {
        fixture->simulator().settings().sampleMs = 60000;
        QVERIFY(startRun());
        QTRY_VERIFY_WITH_TIMEOUT(!button(*window, "tbtnStopSample")->isHidden(), 10000);
    } else if (scenario == "discard") {
        QVERIFY(startRun());
        QVERIFY2(waitForSaveChoice(*window), qPrintable(fixture->promptTexts().join(" | ")));
    }
    // Switched on only after the setup, so that no question asked while preparing is the one
    // answered below.
    fixture->prompt().realQuestions = true;
    QString asked;
    // Installed before the ask call, so it is in place when the box appears.
    actWhenShown<QMessageBox>(window.get(), [&](QMessageBox *box) {
        asked = box->text();
        pressOnFocus(box, Qt::Key(key));
    });
    const QMap<QString, bool (TestQuestionKeys::*)()> ask = {
        {"power off", &TestQuestionKeys::askPowerOff},
        {"stop", &TestQuestionKeys::askStop},
        {"discard", &TestQuestionKeys::askDiscard},
        {"close", &TestQuestionKeys::askClose},
        {"storage management", &TestQuestionKeys::askStorageManagement},
        {"log export", &TestQuestionKeys::askLogExport},
    };
    const bool wentOn = (this->*ask.value(scenario))();
    // Only the end of the text is compared, so the box may carry more text before the question.
    QVERIFY2(asked.endsWith(question), qPrintable(asked));
    QCOMPARE(wentOn, goesOn);
    // Declining the discard must leave the save choice open.
    if (scenario == "discard")
        QVERIFY(!button(*window, "tbtnSave")->isHidden());
}

QTEST_MAIN(TestQuestionKeys)
#include "tst_questionkeys.moc"
