#include "E2eFixture.h"
#include "E2eSteps.h"

#include "common/AMTMessageIds.h"
#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "projectdata/DataModel_Index.h"
#include "tools/simulator/SimServer.h"

#include <QLineEdit>
#include <QTcpSocket>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace e2e;

namespace {

const QString connectFailed = QStringLiteral("控制通信端口连接失败！请确认仪器已开机、网线接好后重新连接。");
const QString connectionLost = QStringLiteral("网络断开！请确认网线接好后重新连接！");

// A listener on 127.0.0.1 whose one-place queue is taken: further connection attempts get no
// answer at all, as from an address where nothing answers.
class SilentListener
{
public:
    SilentListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 0) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        filler.connectToHost(QStringLiteral("127.0.0.1"), port);
        filled = filler.waitForConnected(5000);
    }
    ~SilentListener()
    {
        filler.abort();
        if (fd >= 0)
            ::close(fd);
    }
    bool ready() const { return filled; }

    quint16 port = 0;

private:
    int fd = -1;
    QTcpSocket filler;
    bool filled = false;
};

QLineEdit *edit(MainWindow &window, const char *name)
{
    return window.findChild<QLineEdit *>(name);
}

void enterLineStation(MainWindow &window, int line, double station)
{
    edit(window, "lineEdit_LineNum")->setText(QString::number(line));
    edit(window, "lineEdit_StationNum")->setText(QString::number(station, 'g', 10));
}

bool connectOffered(MainWindow &window)
{
    QToolButton *connect = button(window, "tbtnConnectNetwork");
    return !connect->isHidden() && connect->isEnabled();
}

} // namespace

// The control connection when the instrument is not ready, goes quiet or runs what this window
// did not start, and the run's rules checked before the instrument samples.
class TestE2eLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedConnectIsToldAndTriedAgain_data();
    void failedConnectIsToldAndTriedAgain();
    void quietLinkIsTakenAsLost();
    void runLeftOnTheInstrumentIsOfferedToStop();
    void startRefusesStationsTheSaveRefuses_data();
    void startRefusesStationsTheSaveRefuses();
    void renameOfTheRecordedLineOrStationIsRefused();
    void lateGroupsAnswerIsNotTakenForTheNextStart();

private:
    std::unique_ptr<MainWindow> connectedWindow(const QString &project, const QList<CtrlParam> &tasks,
                                                int pollMs = 300);
    int received(uint32_t id) { return fixture->simulator().journal().received(id).size(); }
    QStringList boxesSince(int count) const { return fixture->promptTexts().mid(count); }

    std::unique_ptr<E2eFixture> fixture;
    QString projectPath;
};

void TestE2eLink::init()
{
    fixture = std::make_unique<E2eFixture>();
    QVERIFY2(fixture->setUp(), qPrintable(fixture->error()));
    MainWindow::setApplicationDirOverride(fixture->appDir());
    projectPath = makeProject(fixture->appDir(), 4, 10);
}

void TestE2eLink::cleanup()
{
    MainWindow::setApplicationDirOverride(QString());
    fixture.reset();
}

std::unique_ptr<MainWindow> TestE2eLink::connectedWindow(const QString &project, const QList<CtrlParam> &tasks,
                                                         int pollMs)
{
    auto window = std::make_unique<MainWindow>();
    window->onSlotTasksSettingSureClicked(tasks);
    if (!connectWithProject(*window, project, pollMs))
        return nullptr;
    window->setStartWatchInterval(1000);
    return window;
}

void TestE2eLink::failedConnectIsToldAndTriedAgain_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("port refuses") << true;
    QTest::newRow("address never answers") << false;
}

// Each click that cannot connect is told; the next one tries again, and connects once the
// instrument listens.
void TestE2eLink::failedConnectIsToldAndTriedAgain()
{
    QFETCH(bool, refused);
    AMTSimulator &sim = fixture->simulator();
    SilentListener silent;
    if (refused) {
        addFault(*fixture, "on=control fault=refuse");
        sim.server().applyRefusals();
    } else {
        QVERIFY(silent.ready());
        QVERIFY(E2eFixture::writeSystemConfig(fixture->systemConfigPath(), silent.port));
    }
    MainWindow window;
    window.setConnectWaitInterval(1500);
    const int boxes = fixture->prompt().count();
    for (int click = 1; click <= 2; ++click) {
        button(window, "tbtnConnectNetwork")->click();
        QTRY_COMPARE_WITH_TIMEOUT(fixture->prompt().count(), boxes + click, 10000);
        QCOMPARE(fixture->prompt().last().title, QString("网络错误"));
        QCOMPARE(fixture->prompt().last().text, connectFailed);
        QVERIFY(connectOffered(window));
    }
    if (!refused)
        return;
    sim.faults().clear();
    sim.server().applyRefusals();
    QSignalSpy up(window.findChild<LibCom *>(), &LibCom::AMTMachineNetWorkConnected);
    button(window, "tbtnConnectNetwork")->click();
    QVERIFY(up.wait(10000));
    QTRY_VERIFY(!button(window, "tbtnDisconnectNetwork")->isHidden());
    QCOMPARE(fixture->prompt().count(), boxes + 2);
}

// The instrument stops answering without closing the connection: after a few unanswered status
// requests the window takes the connection as lost, with its box, and connects again.
void TestE2eLink::quietLinkIsTakenAsLost()
{
    auto window = connectedWindow(projectPath, {task(4000, 1, 1)});
    QVERIFY(window);
    window->setSilentLinkInterval(1500);
    const int boxes = fixture->prompt().count();
    addFault(*fixture, "on=control nth=all fault=drop");
    QTRY_VERIFY_WITH_TIMEOUT(fixture->prompt().count() > boxes, 10000);
    QCOMPARE(boxesSince(boxes), QStringList({connectionLost}));
    QVERIFY(connectOffered(*window));
    QVERIFY(!button(*window, "tbtnExportData")->isEnabled());

    fixture->simulator().faults().clear();
    QSignalSpy up(window->findChild<LibCom *>(), &LibCom::AMTMachineNetWorkConnected);
    button(*window, "tbtnConnectNetwork")->click();
    QVERIFY(up.wait(10000));
    QVERIFY(fixture->waitForCommand(AMT_CMD_MACHINE_STATUS, 3));
    QCOMPARE(boxesSince(boxes).size(), 1);
}

// The program went away in the middle of an online run, after its first group had come, and is
// started again: the instrument still runs it. The start tells of the group left unsaved; the
// window says the instrument runs and offers the stop ("否" first, then again at 开始采集); once
// stopped, the project configuration goes and a run starts. The groups sampled stay on the
// instrument.
void TestE2eLink::runLeftOnTheInstrumentIsOfferedToStop()
{
    AMTSimulator &sim = fixture->simulator();
    sim.settings().sampleMs = 300;
    {
        auto first = connectedWindow(projectPath, {task(4000, 1, 1), task(1000, 1, 1), task(500, 1, 1)});
        QVERIFY(first);
        QSignalSpy started(first.get(), &MainWindow::sampleStart);
        enterLineStation(*first, 4, 20);
        QVERIFY(clickUntilStarted(*fixture, button(*first, "tbtnStartSample")));
        QVERIFY(started.count() == 1 || started.wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(sim.storage().count({projectId, 4, 20}) >= 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!tempRates(*first).isEmpty(), 10000);
    }
    QCOMPARE(sim.workStatus(), 1);

    const int boxes = fixture->prompt().count();
    MainWindow window;
    window.onSlotTasksSettingSureClicked({task(4000, 1, 1)});
    window.setTimerIntervals(300, 2000);
    QCoreApplication::processEvents();
    QCOMPARE(fixture->prompt().count(), boxes + 1);
    const QString unsaved = fixture->prompt().last().text;
    QVERIFY2(unsaved.contains("线4点20") && unsaved.contains("尚未保存"), qPrintable(unsaved));
    window.openProject(projectPath);
    button(window, "tbtnConnectNetwork")->click();
    QTRY_COMPARE_WITH_TIMEOUT(fixture->prompt().count(), boxes + 2, 10000);
    const PromptRequest offer = fixture->prompt().last();
    QVERIFY2(offer.text.contains("是否停止仪器采集") && offer.text.contains("数据导出"), qPrintable(offer.text));
    // "否" leaves it running and is not asked again at each report.
    QVERIFY(fixture->waitForCommand(AMT_CMD_MACHINE_STATUS, 3));
    QCOMPARE(fixture->prompt().count(), boxes + 2);
    QCOMPARE(received(AMT_CMD_SAMPLE_STOP), 0);

    QSignalSpy configured(window.findChild<LibCom *>(), &LibCom::AMTMachineProjectConfigSuccess);
    fixture->prompt().expectYes();
    enterLineStation(window, 4, 30);
    button(window, "tbtnStartSample")->click();
    QCOMPARE(boxesSince(boxes), QStringList({unsaved, offer.text, offer.text}));
    QVERIFY(configured.wait(10000));
    QCOMPARE(received(AMT_CMD_SAMPLE_STOP), 1);
    const int kept = sim.storage().count({projectId, 4, 20});
    QVERIFY(kept >= 1 && kept < 3);

    QSignalSpy over(&window, &MainWindow::sampleOver);
    QVERIFY(clickUntilStarted(*fixture, button(window, "tbtnStartSample")));
    QVERIFY(over.wait(10000));
    QCOMPARE(boxesSince(boxes).size(), 3);
    QCOMPARE(sim.storage().count({projectId, 4, 20}), kept);
}

void TestE2eLink::startRefusesStationsTheSaveRefuses_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("station");
    QTest::addColumn<QString>("refusal"); // empty: the run starts
    // The scalar mode saves the second electric channel at the station + 25.
    QTest::newRow("scalar, split station of seven digits") << "Scalar" << 999990.0 << "点号1000015超过6位有效数字";
    QTest::newRow("scalar, split station of six digits") << "Scalar" << 999970.0 << "";
    QTest::newRow("vector, one station of six digits") << "Vector" << 999990.0 << "";
    QTest::newRow("station of seven significant digits") << "Vector" << 12.34567 << "点号12.34567超过6位有效数字";
}

// A station number the save would refuse refuses the start, with the save's reason, before
// anything is sent to the instrument.
void TestE2eLink::startRefusesStationsTheSaveRefuses()
{
    QFETCH(QString, mode);
    QFETCH(double, station);
    QFETCH(QString, refusal);
    QVERIFY(E2eFixture::writeSystemConfig(fixture->systemConfigPath(), fixture->basePort(), E2eSensors(), mode));
    auto window = connectedWindow(projectPath, {task(4000, 1, 1)});
    QVERIFY(window);
    QSignalSpy started(window.get(), &MainWindow::sampleStart);
    const int statusAsked = received(AMT_CMD_MACHINE_STATUS);
    const int boxes = fixture->prompt().count();
    enterLineStation(*window, 4, station);
    button(*window, "tbtnStartSample")->click();
    if (refusal.isEmpty()) {
        QVERIFY(started.wait(10000));
        return;
    }
    QCOMPARE(fixture->prompt().count(), boxes + 1);
    QVERIFY2(fixture->prompt().last().text.startsWith(refusal), qPrintable(fixture->prompt().last().text));
    QVERIFY(fixture->waitForCommand(AMT_CMD_MACHINE_STATUS, 2));
    QCOMPARE(received(AMT_CMD_SAMPLE_GROUPS_NUM), 0);
    QCOMPARE(received(AMT_CMD_SAMPLE_START), 0);
    QCOMPARE(started.count(), 0);
    QVERIFY(received(AMT_CMD_MACHINE_STATUS) > statusAsked);
    QVERIFY(button(*window, "tbtnStartSample")->isEnabled());
}

// The line and the station of the run, while it samples and while it waits for its save, keep
// their numbers; once the run is discarded the line can be renamed.
void TestE2eLink::renameOfTheRecordedLineOrStationIsRefused()
{
    fixture->simulator().settings().sampleMs = 1500;
    auto window = connectedWindow(projectPath, {task(4000, 1, 1)});
    QVERIFY(window);
    auto *tree = window->findChild<DataModel_Index *>();
    tree->expandAll();
    QTreeWidgetItem *line = tree->topLevelItem(0);
    QVERIFY(line && line->childCount() == 1);
    QTreeWidgetItem *station = line->child(0);
    QCOMPARE(station->text(0), QString("10"));
    const auto renameRefused = [&](QTreeWidgetItem *item, const QString &where) {
        const int boxes = fixture->prompt().count();
        QVERIFY(tree->rememberItemAt(tree->visualItemRect(item).center()));
        fixture->prompt().expectInt(7);
        tree->openRenameEditor();
        QCOMPARE(boxesSince(boxes + 1), QStringList({where + "正在采集数据，现在不能修改点线号，请稍后再试！"}));
    };

    QSignalSpy started(window.get(), &MainWindow::sampleStart);
    enterLineStation(*window, 4, 10);
    fixture->prompt().expectYes(); // the same line and station again
    button(*window, "tbtnStartSample")->click();
    QVERIFY(started.wait(10000));
    renameRefused(line, "线4点10");
    renameRefused(station, "线4点10");
    QVERIFY(waitForSaveChoice(*window));
    renameRefused(station, "线4点10");
    renameRefused(line, "线4点10");
    QCOMPARE(line->text(0), QString("4"));
    QCOMPARE(station->text(0), QString("10"));

    fixture->prompt().expectYes();
    button(*window, "tbtnCancelSave")->click();
    QTRY_VERIFY(!button(*window, "tbtnStartSample")->isHidden());
    QVERIFY(QDir().mkpath(QFileInfo(projectPath).absolutePath() + "/data/Line 4/Station 10"));
    tree->rememberItemAt(tree->visualItemRect(line).center());
    fixture->prompt().expectInt(7);
    tree->openRenameEditor();
    QCOMPARE(fixture->prompt().last().text, QString("线号修改成功！"));
}

// The groups answer for a start that was dropped comes only after the next start (of another
// station) has asked its own question: the next start numbers its groups by its own answer.
void TestE2eLink::lateGroupsAnswerIsNotTakenForTheNextStart()
{
    AMTSimulator &sim = fixture->simulator();
    for (int group = 0; group < 2; ++group)
        sim.storage().add(storedGroup({projectId, 4, 10}, 1700000000 + group * 100, 1, {4000, 1, 16000}));
    // Status requests only now and then, so that the first start's question is asked again
    // while the next start's status is on its way.
    auto window = connectedWindow(projectPath, {task(4000, 1, 1)}, 5000);
    QVERIFY(window);
    window->findChild<LibCom *>()->setRequestTimeout(2000);
    // The first groups answer is lost: the start is dropped once its watch runs out.
    addFault(*fixture, "msg=SAMPLE_GROUPS_NUM nth=1 fault=drop");
    const int boxes = fixture->prompt().count();
    enterLineStation(*window, 4, 10);
    fixture->prompt().expectYes(); // the same line and station again
    button(*window, "tbtnStartSample")->click();
    QTRY_COMPARE_WITH_TIMEOUT(fixture->prompt().count(), boxes + 2, 10000);
    QCOMPARE(fixture->prompt().last().text, QString("仪器没有开始第1组采集！"));

    // The next start's status comes late, behind it whatever else the instrument answers.
    window->setStartWatchInterval(15000);
    sim.faults().clear();
    addFault(*fixture, "msg=MACHINE_STATUS nth=1 fault=delay arg=3500");
    QSignalSpy started(window.get(), &MainWindow::sampleStart);
    enterLineStation(*window, 4, 20);
    button(*window, "tbtnStartSample")->click();
    QVERIFY2(started.wait(15000), qPrintable(boxesSince(boxes).join(" | ")));
    QTRY_COMPARE_WITH_TIMEOUT(sim.storage().count({projectId, 4, 20}), 1, 10000);
    QCOMPARE(sim.storage().groups({projectId, 4, 20}).first().task.groupId, 1);
}

QTEST_MAIN(TestE2eLink)
#include "tst_e2elink.moc"
