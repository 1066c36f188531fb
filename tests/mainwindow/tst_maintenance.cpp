#include "ConnectedWindow.h"

#include "common/AMTMessageIds.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "link/LibCom.h"
#include "mainwindow/DeveloperPassword.h"
#include "mainwindow/MainWindow.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

const QByteArray testSalt("maintenance-test");
const QString testPassword("tiny-secret");

QStandardItemModel *storageTree(Dialog_DiskSpaceDelete *dialog)
{
    return qobject_cast<QStandardItemModel *>(dialog->findChild<QTreeView *>()->model());
}

// The tree's entries, depth first.
QStringList entries(const QStandardItem *parent)
{
    QStringList texts;
    for (int row = 0; row < parent->rowCount(); ++row) {
        texts << parent->child(row)->text();
        texts << entries(parent->child(row));
    }
    return texts;
}

// Checks the station entry of the given text under the first line of the first project.
void checkStation(Dialog_DiskSpaceDelete *dialog, const QString &station)
{
    QStandardItem *line = storageTree(dialog)->item(0)->child(0);
    for (int row = 0; row < line->rowCount(); ++row) {
        if (line->child(row)->text() == station)
            line->child(row)->setCheckState(Qt::Checked);
    }
}

template <class Widget>
bool visibleTopLevel()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Widget *>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

bool progressShown()
{
    return visibleTopLevel<QProgressDialog>();
}

void closeShownProgress()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
            widget->close();
    }
}

bool addFault(ConnectedWindow &w, const QString &rule)
{
    SimFault fault;
    QString error;
    if (!SimFault::parse(rule, &fault, &error))
        return false;
    w.fixture.simulator().faults().add(fault);
    return true;
}

QString logFolder(ConnectedWindow &w)
{
    return w.fixture.appDir() + "/InstrumentLog";
}

// The status poll runs: requests keep coming at its 200 ms interval.
bool pollRuns(ConnectedWindow &w)
{
    return w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS, 5, 3000);
}

enum class Command { Deletion, Format, Log };

// Sends the command as the operator would; its busy dialog follows the instrument's notice.
void startCommand(ConnectedWindow &w, Command command)
{
    if (command == Command::Deletion) {
        QByteArray request("ProjectID=AMT_DEL\r\nLineNum=3\r\nStationNum=20\r\n");
        w.window->onSlotInstrumentDiskSpaceDelete(&request);
    } else if (command == Command::Format) {
        w.fixture.prompt().expectText("恢复");
        w.window->onSlotSDCardFormatAction();
    } else {
        w.fixture.prompt().expectYes();
        w.window->onSlotExportLogFileAction();
    }
}

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT
private slots:
    void init() { DeveloperPassword::installed() = DeveloperPassword(testSalt, DeveloperPassword::digestOf(testSalt, testPassword).toHex()); }
    void cleanup() { DeveloperPassword::installed() = DeveloperPassword(); }

    void developerModeAfterSevenClicks()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        auto *exportLog = w.window->findChild<QToolButton *>("tbtnExportLog");
        ScriptedPrompt &prompt = w.fixture.prompt();

        prompt.expectText("wrong");
        for (int click = 1; click <= 7; ++click)
            w.window->onTryDeveloperMode();
        QCOMPARE(prompt.count(), 1);
        QCOMPARE(prompt.last().kind, PromptRequest::Password);
        QCOMPARE(prompt.last().title, QString("密码验证"));
        QVERIFY(exportLog->isHidden());
        QVERIFY(w.notices().isEmpty());

        prompt.expectText(testPassword);
        for (int click = 1; click <= 6; ++click)
            w.window->onTryDeveloperMode();
        QCOMPARE(prompt.count(), 1); // a new count of seven after the wrong password
        w.window->onTryDeveloperMode();
        QCOMPARE(prompt.count(), 2);
        QVERIFY(!exportLog->isHidden());
        QCOMPARE(w.notices(), QStringList{"欢迎进入开发者模式！"});

        w.window->onTryDeveloperMode();
        QVERIFY(exportLog->isHidden());

        // A cancelled question changes nothing; the built-in password is not the test's.
        DeveloperPassword::installed() = DeveloperPassword();
        prompt.expectText(testPassword);
        for (int click = 1; click <= 6; ++click)
            w.window->onTryDeveloperMode();
        QVERIFY(exportLog->isHidden());
    }

    // The program's own password, typed into the real question after seven clicks on the logo.
    void builtInPasswordTypedOpensDeveloperMode()
    {
        DeveloperPassword::installed() = DeveloperPassword();
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->show();
        OperatorPrompt::setHandler(nullptr);
        actWhenShown<QInputDialog>(w.window.get(), [](QInputDialog *dialog) {
            auto *field = dialog->findChild<QLineEdit *>();
            QTest::keyClicks(field, "40731952");
            QTest::keyClick(field, Qt::Key_Return);
        });
        auto *logo = w.window->findChild<QPushButton *>("labIco");
        for (int click = 1; click <= 7; ++click)
            QTest::mouseClick(logo, Qt::LeftButton);
        OperatorPrompt::setHandler(&w.fixture.prompt());
        QVERIFY(!w.window->findChild<QToolButton *>("tbtnExportLog")->isHidden());
        QCOMPARE(w.notices(), QStringList{"欢迎进入开发者模式！"});
    }

    // Exported logs stay in a folder of their own that closing the program leaves alone; the
    // notice names the file.
    void logSavedByteForByte()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        const QString logPath = logFolder(w) + "/syslog.txt";
        for (qint64 bytes : {qint64(5000), qint64(700)}) {
            w.fixture.simulator().settings().logBytes = bytes;
            w.fixture.prompt().expectYes();
            w.clearNotices();
            w.window->onSlotExportLogFileAction();
            QVERIFY(E2eFixture::waitUntil([&] { return !w.notices().isEmpty(); }));
            QCOMPARE(w.notices(), QStringList{"系统日志导出成功！已保存为 " + QDir::toNativeSeparators(logPath)});
            QCOMPARE(fileContents(logPath), AMTSimulator::logText(bytes));
        }
        QCOMPARE(w.fixture.prompt().last().text, QString("请确认是否导出Log文件?"));
        w.fixture.prompt().expectYes();
        w.window->close();
        QCOMPARE(fileContents(logPath), AMTSimulator::logText(700));
        QCOMPARE(QDir(logFolder(w)).entryList(QDir::Files).size(), 2); // the first log kept beside
    }

    // A log that cannot be stored is reported, and the instrument still gets its connection back.
    void logThatCannotBeWritten()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        QFile blocker(logFolder(w));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        w.fixture.prompt().expectYes();
        w.window->onSlotExportLogFileAction();
        QVERIFY(E2eFixture::waitUntil([&] { return w.fixture.prompt().last().text.startsWith("系统日志保存失败！"); }));
        QVERIFY(w.fixture.prompt().last().text.contains(QDir::toNativeSeparators(logFolder(w))));
        QVERIFY(w.notices().isEmpty());
    }

    // Only a log that arrived whole becomes syslog.txt; the log of an earlier export is then kept
    // under its own time, so it never passes for the new one, and stays syslog.txt otherwise.
    // Whatever ends the export, its busy dialog goes and the status poll runs again.
    void logExportOutcome_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("failure"); // the box, or one of the boxes split by '|'; empty: the log is stored
        QTest::newRow("whole") << "" << qint64(5000) << "";
        const QString notWhole("系统日志导出失败！没有收到完整的日志：日志为空，或日志连接在传完之前断开。");
        QTest::newRow("empty") << "" << qint64(0) << notWhole;
        // The instrument's reply may come before the log connection is seen closed, or after.
        QTest::newRow("log connection dropped halfway")
            << "msg=EXPORT_LOG on=log fault=disconnect" << qint64(5000)
            << notWhole + "|系统日志导出失败！日志连接在日志传完之前断开，日志不完整，没有保存。";
        QTest::newRow("ending reply lost") << "msg=EXPORT_LOG on=control fault=drop" << qint64(5000) << "";
    }
    void logExportOutcome()
    {
        QFETCH(QString, fault);
        QFETCH(qint64, bytes);
        QFETCH(QString, failure);
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        w.window->setMaintenanceWatchInterval(1500);
        w.fixture.simulator().settings().logBytes = bytes;
        w.fixture.simulator().settings().logReplyDelayMs = 100;
        QVERIFY(fault.isEmpty() || addFault(w, fault));
        QVERIFY(QDir().mkpath(logFolder(w)));
        QFile earlier(logFolder(w) + "/syslog.txt");
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier log\n") == 12);
        earlier.close();

        startCommand(w, Command::Log);
        QVERIFY(E2eFixture::waitUntil([&] { return w.fixture.promptTexts().size() > 1 || !w.notices().isEmpty(); }));
        QVERIFY(!progressShown());
        const QString path = logFolder(w) + "/syslog.txt";
        if (failure.isEmpty()) {
            QCOMPARE(w.notices(), QStringList{"系统日志导出成功！已保存为 " + QDir::toNativeSeparators(path)});
            QCOMPARE(fileContents(path), AMTSimulator::logText(bytes));
            const QStringList kept = QDir(logFolder(w)).entryList({"syslog-*.txt"}, QDir::Files);
            QCOMPARE(kept.size(), 1);
            QCOMPARE(fileContents(logFolder(w) + "/" + kept.first()), QByteArray("earlier log\n"));
        } else {
            QVERIFY2(failure.split('|').contains(w.fixture.promptTexts().last()), qPrintable(w.fixture.promptTexts().last()));
            QVERIFY(w.notices().isEmpty());
            QCOMPARE(fileContents(path), QByteArray("earlier log\n"));
            QCOMPARE(QDir(logFolder(w)).entryList(QDir::Files), QStringList{"syslog.txt"});
        }
        QVERIFY(pollRuns(w));
    }

    // A wait the instrument never ends: the operator closes its busy dialog, or it runs out.
    // Either way the dialog goes, what happened is told, and the status poll runs again.
    void unansweredBusyWaitEnds_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("closedByOperator");
        QTest::addColumn<QString>("told"); // the box, when one is shown
        const QString formatUnanswered("msg=SDCARD_FORMAT on=control fault=drop");
        QTest::newRow("format closed") << int(Command::Format) << formatUnanswered << true << "";
        QTest::newRow("format timed out") << int(Command::Format) << formatUnanswered << false
                                          << "仪器没有回应恢复出厂设置，请检查仪器的状态！";
        QTest::newRow("log closed before the log came") << int(Command::Log) << "msg=EXPORT_LOG on=log fault=delay arg=8000"
                                                        << true << "系统日志导出已取消！";
        QTest::newRow("log never begun") << int(Command::Log) << "msg=NOTIFY sub=0x14 fault=drop" << false
                                         << "系统日志导出失败！仪器没有回应。";
        QTest::newRow("deletion timed out") << int(Command::Deletion) << "msg=DATA_DELETE on=control fault=drop"
                                            << false << "仪器没有回应内存删除，删除的结果未知！";
    }
    void unansweredBusyWaitEnds()
    {
        QFETCH(int, command);
        QFETCH(QString, fault);
        QFETCH(bool, closedByOperator);
        QFETCH(QString, told);
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        if (!closedByOperator)
            w.window->setMaintenanceWatchInterval(1000);
        QVERIFY(addFault(w, fault));
        const int boxesBefore = w.fixture.promptTexts().size();
        startCommand(w, Command(command));
        if (closedByOperator) {
            QVERIFY(E2eFixture::waitUntil(progressShown));
            closeShownProgress();
        }
        const int asked = command == int(Command::Deletion) ? 0 : 1;
        QVERIFY(E2eFixture::waitUntil([&] {
            return !progressShown() && w.fixture.promptTexts().size() == boxesBefore + asked + (told.isEmpty() ? 0 : 1);
        }));
        if (!told.isEmpty())
            QCOMPARE(w.fixture.promptTexts().last(), told);
        QVERIFY(pollRuns(w));
        // Maintenance is over: the power off is offered again.
        w.fixture.prompt().expectNo();
        w.window->onSlotPowerOffAction();
        QCOMPARE(w.fixture.prompt().last().text, QString("请确认是否关闭仪器电源?"));
    }

    // The link drops while a busy dialog waits for the instrument: the dialog goes with it.
    void lostLinkEndsBusyDialogs_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("fault");
        QTest::newRow("format") << int(Command::Format) << "msg=SDCARD_FORMAT on=control fault=drop";
        QTest::newRow("log") << int(Command::Log) << "msg=EXPORT_LOG on=log fault=delay arg=8000";
        QTest::newRow("deletion") << int(Command::Deletion) << "msg=DATA_DELETE on=control fault=drop";
    }
    void lostLinkEndsBusyDialogs()
    {
        QFETCH(int, command);
        QFETCH(QString, fault);
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        QVERIFY(addFault(w, fault));
        startCommand(w, Command(command));
        QVERIFY(E2eFixture::waitUntil(progressShown));
        w.fixture.simulator().server().disconnectPort(SimControlPort);
        const QString lost("网络断开！请确认网线接好后重新连接！");
        QVERIFY(E2eFixture::waitUntil([&] { return w.fixture.promptTexts().contains(lost); }));
        QVERIFY(!progressShown());
        QCOMPARE(w.fixture.promptTexts().last(), lost);
    }

    void formatNeedsTheExactWord_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        QTest::newRow("word") << true << "恢复" << true;
        QTest::newRow("trailing space") << true << "恢复 " << false;
        QTest::newRow("pre-filled text") << true << "请认真阅读上方文字" << false;
        QTest::newRow("cancelled") << false << "恢复" << false;
    }
    void formatNeedsTheExactWord()
    {
        QFETCH(bool, confirmed);
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        if (confirmed)
            w.fixture.prompt().expectText(typed);
        else
            w.fixture.prompt().expectCancel();
        w.window->onSlotSDCardFormatAction();
        QCOMPARE(w.fixture.prompt().last().initial, QString("请认真阅读上方文字"));
        if (sent) {
            QVERIFY(E2eFixture::waitUntil([&] { return w.notices().contains("仪器正在进行恢复出厂设置！"); }));
            return;
        }
        // A status request makes a round trip after which a format request would have arrived.
        w.com->sendGetMachineStatus();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        QCOMPARE(w.sentCount(AMT_CMD_SDCARD_FORMAT), 0);
    }

    void unconnectedOperationsWarn()
    {
        E2eFixture fixture;
        QVERIFY2(fixture.setUp(), qPrintable(fixture.error()));
        MainWindow::setApplicationDirOverride(fixture.appDir());
        MainWindow window;
        window.onSlotMachineSettingAction();
        window.onSlotSystemUpdateAction();
        window.onSlotSDCardFormatAction();
        window.onSlotExportLogFileAction();
        QCOMPARE(fixture.promptTexts(), QStringList() << "请先连接网络！" << "请先连接网络！" << "请先连接网络！" << "请先连接网络！");
    }

    // One station checked in the instrument's listing and deleted: the request's bytes reach the
    // instrument, and the storage dialog comes back with a listing without that station.
    void deletedStationLeavesTheListing()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        SimStorage &storage = w.fixture.simulator().storage();
        for (int station : {10, 20}) {
            SimStoredGroup group;
            group.key = {"AMT_DEL", 3, station};
            storage.add(group);
        }
        storage.setProjectName("AMT_DEL", "DEL");
        QStringList listed, relisted;
        actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), [&](Dialog_DiskSpaceDelete *dialog) {
            listed = entries(storageTree(dialog)->invisibleRootItem());
            checkStation(dialog, "20");
            w.fixture.prompt().expectYes();
            dialog->onDelete();
            actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), [&](Dialog_DiskSpaceDelete *again) {
                relisted = entries(storageTree(again)->invisibleRootItem());
                again->onDeleteCancel();
            });
        });
        w.fixture.prompt().expectYes();
        w.window->onSlotMachineSettingAction();
        QVERIFY2(E2eFixture::waitUntil([&] { return !relisted.isEmpty(); }, 20000),
                 qPrintable(w.fixture.promptTexts().join("|")));
        QCOMPARE(listed, QStringList({"DEL  --  AMT_DEL", "3", "10", "20"}));
        const QList<SimJournalEntry> requests = w.fixture.simulator().journal().received(AMT_CMD_DATA_DELETE);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().payload(), QByteArray("ProjectID=AMT_DEL\r\nLineNum=3\r\nStationNum=20\r\n"));
        QCOMPARE(relisted, QStringList({"DEL  --  AMT_DEL", "3", "10"}));
        QCOMPARE(storage.count({"AMT_DEL", 3, 20}), 0);
        QVERIFY(!progressShown());
    }

    // The instrument answers the storage listing twice: the storage dialog opens once.
    void repeatedListingOpensNoSecondDialog()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        SimFault twice;
        QString error;
        QVERIFY2(SimFault::parse("msg=DISK_SPACE_FILE on=control nth=1 fault=duplicate", &twice, &error),
                 qPrintable(error));
        w.fixture.simulator().faults().add(twice);
        SimStoredGroup group;
        group.key = {"AMT_TWO", 1, 10};
        w.fixture.simulator().storage().add(group);
        int shown = 0;
        std::function<void(Dialog_DiskSpaceDelete *)> cancel = [&](Dialog_DiskSpaceDelete *dialog) {
            ++shown;
            actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), cancel);
            dialog->onDeleteCancel();
        };
        actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), cancel);
        w.fixture.prompt().expectYes();
        w.window->onSlotMachineSettingAction();
        QVERIFY(E2eFixture::waitUntil([&] { return shown > 0; }));
        // The repeated answer was sent right behind the first, before the status answer.
        QSignalSpy reports(w.com, &LibCom::AMTMachineStatus);
        w.com->sendGetMachineStatus();
        QVERIFY(E2eFixture::waitUntil([&] {
            return !reports.isEmpty() && !visibleTopLevel<Dialog_DiskSpaceDelete>();
        }));
        QCOMPARE(shown, 1);
    }

    // While the instrument deletes, power off waits; once the operator has closed the busy dialog
    // of a deletion the instrument never confirms, it is offered again.
    void closedDeletionWaitEndsTheMaintenance()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        SimFault drop;
        QString error;
        QVERIFY2(SimFault::parse("msg=DATA_DELETE on=control nth=1 fault=drop", &drop, &error), qPrintable(error));
        w.fixture.simulator().faults().add(drop);
        QByteArray request("ProjectID=AMT_DEL\r\nLineNum=3\r\nStationNum=20\r\n");
        w.window->onSlotInstrumentDiskSpaceDelete(&request);
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_DATA_DELETE));
        w.window->onSlotPowerOffAction();
        QCOMPARE(w.fixture.prompt().last().text,
                 QString("<p>请在仪器空闲时进行关机！</p><p>或者当前数据<strong>未保存</strong></p>"));

        closeShownProgress();
        w.fixture.prompt().expectYes(); // the power off is asked first
        w.window->onSlotPowerOffAction();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_POWER_OFF));
    }

    // The instrument is ready to send its log, but the log connection cannot be started (the
    // settings name a base port whose log port wraps to 0): a box says so and the status poll,
    // stopped for the export, runs again.
    void logConnectionThatCannotStart()
    {
        ConnectedWindow w;
        w.settingsPort = 65530;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        w.fixture.prompt().expectYes();
        w.window->onSlotExportLogFileAction();
        QVERIFY(E2eFixture::waitUntil([&] { return w.fixture.prompt().last().text == "日志端口未成功连接！"; }));
        QCOMPARE(w.fixture.prompt().last().title, QString("通讯出错"));
        QVERIFY(!progressShown());
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
    }

    void powerOffWhenIdle()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.fixture.prompt().expectYes(); // the power off is asked first
        w.window->onSlotPowerOffAction();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_POWER_OFF));
        // The instrument going off drops the link, which the window reports; no refusal is shown.
        for (const QString &text : w.fixture.promptTexts())
            QVERIFY2(!text.contains("请在仪器空闲时进行关机"), qPrintable(text));
    }
};

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
