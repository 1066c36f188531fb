#include "E2eFixture.h"
#include "E2eSteps.h"
#include "ProgramProcess.h"

#include "mainwindow/MainWindow.h"

#include <QDirIterator>
#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {

// The names of the channel files under the folder.
QStringList channelFiles(const QString &folder)
{
    QStringList names;
    QDirIterator it(folder, {"*.ats"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << it.next();
    names.sort();
    return names;
}

} // namespace

// A field day ended by the laptop: a shutdown, a logout, Ctrl+C or a power cut with a project
// open, during a run or in its save choice. The program ends as its close does, and a run left
// unsaved is told at the next start before anything of it is deleted.
class TestE2eShutdown : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void runLeftUnsavedIsToldAtTheNextStart_data();
    void runLeftUnsavedIsToldAtTheNextStart();
    void noticeClosedByASignalIsToldAgain();

private:
    // The shutdown child (ShutdownChild.cpp) in the test's folder, brought to the state.
    bool startFieldDay(ProgramProcess &program, const QString &state);
    void verifyNotice(const PromptRequest &notice, const QStringList &rates);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScriptedPrompt> prompt;
    QString appDir;
    QString project;
};

void TestE2eShutdown::init()
{
    dir = std::make_unique<QTemporaryDir>();
    prompt = std::make_unique<ScriptedPrompt>();
    appDir = dir->path();
    MainWindow::setApplicationDirOverride(appDir);
    project = e2e::makeProject(appDir);
}

void TestE2eShutdown::cleanup()
{
    MainWindow::setApplicationDirOverride(QString());
    prompt.reset();
    dir.reset();
}

bool TestE2eShutdown::startFieldDay(ProgramProcess &program, const QString &state)
{
    const bool ready = program.start(QStringLiteral(SHUTDOWN_CHILD), {appDir, project, state}) && program.waitForLine("ready");
    if (!ready)
        qWarning().noquote() << program.output();
    return ready;
}

void TestE2eShutdown::verifyNotice(const PromptRequest &notice, const QStringList &rates)
{
    QCOMPARE(notice.title, QString("提醒"));
    QVERIFY2(notice.text.contains("线1点100") && notice.text.contains("尚未保存") && notice.text.contains(project)
                 && notice.text.contains("仍保存在仪器中") && notice.text.contains("数据导出"),
             qPrintable(notice.text));
    for (const QString &rate : rates)
        QVERIFY2(notice.text.contains(rate + "Hz"), qPrintable(notice.text));
}

void TestE2eShutdown::runLeftUnsavedIsToldAtTheNextStart_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QStringList>("rates"); // of the groups told; none: nothing to tell

    QTest::newRow("project open, SIGTERM") << "idle" << int(SIGTERM) << QStringList();
    QTest::newRow("first group received, SIGINT") << "sampling" << int(SIGINT) << QStringList{"4000"};
    QTest::newRow("save choice, SIGTERM") << "savechoice" << int(SIGTERM) << QStringList{"4000", "1000"};
    // The box goes unanswered: the run is not discarded.
    QTest::newRow("discard question open, SIGHUP") << "question" << int(SIGHUP) << QStringList{"4000", "1000"};
    QTest::newRow("save choice, power cut") << "savechoice" << int(SIGKILL) << QStringList{"4000", "1000"};
}

// A signal closes the project (its lock released) and writes the session's settings, as the
// close does; the run's temporary recordings stay. Another copy of the program from the same
// folder closing meanwhile leaves them too. The next start tells which line, station and groups
// were not saved, once; only the close after that deletes the files.
void TestE2eShutdown::runLeftUnsavedIsToldAtTheNextStart()
{
    QFETCH(QString, state);
    QFETCH(int, signalNumber);
    QFETCH(QStringList, rates);
    auto runningAllAlong = std::make_unique<MainWindow>();
    ProgramProcess program;
    QVERIFY(startFieldDay(program, state));
    QVERIFY(program.sendSignal(signalNumber));
    const QString ending = program.waitForEnd();
    if (signalNumber == SIGKILL) {
        QCOMPARE(ending, QString("killed by signal 9"));
    } else {
        QVERIFY2(ending == "exit status 0", qPrintable(ending + '\n' + program.output()));
        QVERIFY(!QFile::exists(project + ".lock"));
        const QSettings settings(appDir + "/systemConfig.ini", QSettings::IniFormat);
        QCOMPARE(settings.value("RecentOpenProjectPath1").toString(), project);
        QCOMPARE(settings.value("SystemConfig/StationNumAutoStepSize").toDouble(), 50.0);
    }
    // The program took the second temporary folder: the first was held by the other copy.
    const QString folder = appDir + "/TempFile-2";
    const QStringList left = channelFiles(folder);
    QCOMPARE(left.isEmpty(), rates.isEmpty());

    prompt->expectYes();
    runningAllAlong->onClickBtnClose();
    runningAllAlong.reset();
    QCOMPARE(channelFiles(folder), left);

    int boxes = prompt->count();
    {
        MainWindow next;
        QCoreApplication::processEvents();
        if (!rates.isEmpty()) {
            QCOMPARE(prompt->count(), ++boxes);
            verifyNotice(prompt->last(), rates);
        }
        QCOMPARE(prompt->count(), boxes);
        QCOMPARE(channelFiles(folder), left);
    }
    MainWindow again;
    QCoreApplication::processEvents();
    QCOMPARE(prompt->count(), boxes);
    prompt->expectYes();
    again.onClickBtnClose();
    QCOMPARE(channelFiles(folder), QStringList());
}

// The program started after a power cut in the save choice is ended by a signal while it tells of
// the run (or before it could): the box went unanswered, so the next start tells again.
void TestE2eShutdown::noticeClosedByASignalIsToldAgain()
{
    {
        ProgramProcess cut;
        QVERIFY(startFieldDay(cut, "savechoice"));
        QVERIFY(cut.sendSignal(SIGKILL));
        QCOMPARE(cut.waitForEnd(), QString("killed by signal 9"));
    }
    const QStringList left = channelFiles(appDir + "/TempFile");
    QVERIFY(!left.isEmpty());

    ProgramProcess program;
    QVERIFY(program.startProgramIn(appDir));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    QVERIFY(program.sendSignal(SIGTERM));
    QVERIFY2(program.waitForEnd() == "exit status 0", qPrintable(program.output()));
    QCOMPARE(channelFiles(appDir + "/TempFile"), left);

    MainWindow next;
    QCoreApplication::processEvents();
    QCOMPARE(prompt->count(), 1);
    verifyNotice(prompt->last(), {"4000", "1000"});
}

QTEST_MAIN(TestE2eShutdown)
#include "tst_e2eshutdown.moc"
