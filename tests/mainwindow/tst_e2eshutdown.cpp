#include "E2eFixture.h"
#include "E2eSteps.h"
#include "ProgramProcess.h"
#include "ReadOnlyMount.h"

#include "mainwindow/MainWindow.h"
#include "mainwindow/UnsavedRunRecord.h"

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

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The record of a run left unsaved as the program writes it: a Scalar run of line 5 from station
// 400 with the step 50 and one group of 4000 Hz, recording Hy, E0, E1 and E2. A key changed to a
// null text is left out.
QByteArray recordText(const QMap<QString, QString> &changes = {})
{
    const QList<QPair<QString, QString>> keys = {
        {"Run/Project", "/survey/survey.HMT"},     {"Run/Line", "5"},
        {"Run/Station", "400"},                    {"Run/Step", "50"},
        {"Groups/1\\SampleRate", "4000"},          {"Groups/1\\StartTime", "1700000000"},
        {"Groups/1\\WatchMachineMode", "0"},       {"Groups/1\\Channels", "Hy E0 E1 E2"},
        {"Groups/size", "1"}};
    QByteArray text;
    QString section;
    for (const auto &key : keys) {
        const QString value = changes.value(key.first, key.second);
        if (value.isNull())
            continue;
        const QString keySection = key.first.section('/', 0, 0);
        if (keySection != section)
            text += QString("\n[%1]\n").arg(section = keySection).toUtf8();
        text += QString("%1=%2\n").arg(key.first.section('/', 1), value).toUtf8();
    }
    return text;
}

// An application folder that a start finds in order: the settings point at 127.0.0.1, the
// calibration folder is there.
bool prepareAppFolder(const QString &appDir)
{
    return E2eFixture::writeSystemConfig(appDir + "/systemConfig.ini", 8010) && QDir().mkpath(appDir + "/InputCalibration");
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
    void noticeNamesEveryStationOfTheRun_data();
    void noticeNamesEveryStationOfTheRun();
    void recordThatCannotBeRightIsToldAsUnreadable_data();
    void recordThatCannotBeRightIsToldAsUnreadable();
    void hugeGroupCountNeitherHangsNorOutlivesASignal();
    void recordBehindALinkIsLeftAlone_data();
    void recordBehindALinkIsLeftAlone();
    void settingsEditedWhileRunningSurviveItsClose();
    void twoCopiesSaveInTurn();
    void unusableSystemTemporaryFolder_data();
    void unusableSystemTemporaryFolder();

private:
    // The shutdown child (ShutdownChild.cpp) in the test's folder, brought to the state; more
    // arguments name another run.
    bool startFieldDay(ProgramProcess &program, const QString &state, const QStringList &run = {},
                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    void verifySessionSettings();
    void verifyNotice(const PromptRequest &notice, const QStringList &rates);
    void verifyUnreadableNotice(const QString &record);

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

bool TestE2eShutdown::startFieldDay(ProgramProcess &program, const QString &state, const QStringList &run,
                                    const QProcessEnvironment &environment)
{
    const bool ready = program.start(QStringLiteral(SHUTDOWN_CHILD), QStringList{appDir, project, state} + run, environment)
                       && program.waitForLine("ready");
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

// Told at the start, once: the record goes, the recordings stay until the close.
void TestE2eShutdown::verifyUnreadableNotice(const QString &record)
{
    const int boxes = prompt->count();
    {
        MainWindow next;
        QCoreApplication::processEvents();
        QCOMPARE(prompt->count(), boxes + 1);
        const QString text = prompt->last().text;
        QVERIFY2(text.contains("记录" + record + "无法读取") && text.contains("仍保存在仪器中")
                     && text.contains("数据导出"),
                 qPrintable(text));
    }
    QVERIFY(!QFile::exists(record));
    MainWindow again;
    QCoreApplication::processEvents();
    QCOMPARE(prompt->count(), boxes + 1);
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

void TestE2eShutdown::noticeNamesEveryStationOfTheRun_data()
{
    QTest::addColumn<QStringList>("run"); // observation mode, station, channels
    QTest::addColumn<QString>("stations");
    QTest::newRow("Scalar, three electric channels") << QStringList{"Scalar", "400", "Hy E0 E1 E2"} << "线1点400、450、500";
    QTest::newRow("Multipolarity, Hx Hy E1 E2") << QStringList{"Multipolarity", "400", "Hx Hy E1 E2"} << "线1点400、450采集";
}

// The save puts one electric channel per station, a step apart (50 here): each of those stations
// was recorded, and 数据导出 reads each back.
void TestE2eShutdown::noticeNamesEveryStationOfTheRun()
{
    QFETCH(QStringList, run);
    QFETCH(QString, stations);
    {
        ProgramProcess cut;
        QVERIFY(startFieldDay(cut, "savechoice", run));
        QVERIFY(cut.sendSignal(SIGKILL));
        QCOMPARE(cut.waitForEnd(), QString("killed by signal 9"));
    }
    MainWindow next;
    QCoreApplication::processEvents();
    QCOMPARE(prompt->count(), 1);
    QVERIFY2(prompt->last().text.contains(stations) && prompt->last().text.contains("4000Hz")
                 && prompt->last().text.contains("1000Hz"),
             qPrintable(prompt->last().text));
}

void TestE2eShutdown::recordThatCannotBeRightIsToldAsUnreadable_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("recordings"); // channel files in the folder
    QTest::addColumn<QString>("told");   // empty: told as unreadable

    QTest::newRow("as written") << recordText() << 4 << "线5点400、450、500采集";
    QTest::newRow("older record, no mode, channels or step")
        << recordText({{"Run/Step", QString()}, {"Groups/1\\WatchMachineMode", QString()}, {"Groups/1\\Channels", QString()}})
        << 4 << "线5点400采集";
    QTest::newRow("more groups than recording files") << recordText({{"Groups/size", "5"}}) << 4 << "";
    QTest::newRow("group count no number") << recordText({{"Groups/size", "1e9"}}) << 4 << "";
    QTest::newRow("rate the instrument has not") << recordText({{"Groups/1\\SampleRate", "4001"}}) << 4 << "";
    QTest::newRow("line of seven digits") << recordText({{"Run/Line", "1000000"}}) << 4 << "";
    QTest::newRow("station no number") << recordText({{"Run/Station", "nan"}}) << 4 << "";
    QTest::newRow("split station of seven digits") << recordText({{"Run/Station", "999950"}}) << 4 << "";
    QTest::newRow("start time no number") << recordText({{"Groups/1\\StartTime", "yesterday"}}) << 4 << "";
    QTest::newRow("mode out of range") << recordText({{"Groups/1\\WatchMachineMode", "6"}}) << 4 << "";
    QTest::newRow("channel unknown") << recordText({{"Groups/1\\Channels", "Hy Ez"}}) << 4 << "";
    QTest::newRow("larger than a record") << recordText() + QByteArray(2 * 1024 * 1024, ';') << 4 << "";
}

// A record that cannot be right says so, with where it is, and goes once told; the groups are
// still on the instrument. One that can names its line, stations and groups.
void TestE2eShutdown::recordThatCannotBeRightIsToldAsUnreadable()
{
    QFETCH(QByteArray, record);
    QFETCH(int, recordings);
    QFETCH(QString, told);
    QVERIFY(prepareAppFolder(appDir));
    const QString folder = appDir + "/TempFile";
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < recordings; ++i)
        QVERIFY(writeFile(folder + QString("/0_Scalar_Line5_Station400_E%1_4000Hz_1.ats").arg(i), "1234"));
    const QString path = folder + "/UnsavedRun.ini";
    QVERIFY(writeFile(path, record));

    if (told.isEmpty()) {
        verifyUnreadableNotice(path);
        return;
    }
    MainWindow next;
    QCoreApplication::processEvents();
    QCOMPARE(prompt->count(), 1);
    QVERIFY2(prompt->last().text.contains(told) && prompt->last().text.contains("4000Hz"),
             qPrintable(prompt->last().text));
    QVERIFY(!QFile::exists(path));
}

// A damaged digit once made every start hang and grow past 1.5 GB, deaf to SIGTERM. The program
// tells the record as unreadable at once, and a signal ends it as its close does.
void TestE2eShutdown::hugeGroupCountNeitherHangsNorOutlivesASignal()
{
    QVERIFY(prepareAppFolder(appDir));
    const QString folder = appDir + "/TempFile";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + "/0_Scalar_Line5_Station400_E0_4000Hz_1.ats", "1234"));
    const QString record = folder + "/UnsavedRun.ini";
    QVERIFY(writeFile(record, recordText({{"Groups/size", "30000000"}})));

    ProgramProcess program;
    QVERIFY(program.startProgramIn(appDir));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    QVERIFY2(E2eFixture::waitUntil([&program] { return program.output().contains("cannot be read"); }, 30000),
             qPrintable(program.output()));
    QVERIFY(program.sendSignal(SIGTERM));
    QVERIFY2(program.waitForEnd(30000) == "exit status 0", qPrintable(program.output()));
    // Its box went unanswered: the next start tells again.
    verifyUnreadableNotice(record);
}

void TestE2eShutdown::recordBehindALinkIsLeftAlone_data()
{
    QTest::addColumn<QString>("link");   // in the application folder
    QTest::addColumn<QString>("target"); // in the folder outside; empty: the folder
    QTest::addColumn<QString>("folder"); // of the record, in the application folder
    QTest::newRow("slot folder a link") << "TempFile-2" << "" << "TempFile-2";
    QTest::newRow("record a link") << "TempFile/UnsavedRun.ini" << "UnsavedRun.ini" << "TempFile";
}

// What a link leads to lies outside the program's folder: it is not read, told, written or
// deleted through the link, as the folder's emptying does not follow links either.
void TestE2eShutdown::recordBehindALinkIsLeftAlone()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QVERIFY(prepareAppFolder(appDir));
    QTemporaryDir outside;
    const QByteArray record = recordText();
    QVERIFY(writeFile(outside.filePath("UnsavedRun.ini"), record));
    QVERIFY(writeFile(outside.filePath("0_Scalar_Line5_Station400_E0_4000Hz_1.ats"), "1234"));
    QVERIFY(QDir().mkpath(appDir + "/TempFile"));
    QVERIFY(QFile::link(target.isEmpty() ? outside.path() : outside.filePath(target), appDir + '/' + link));

    {
        MainWindow next;
        QCoreApplication::processEvents();
        QCOMPARE(prompt->count(), 0);
        UnsavedRunRecord::Run run;
        run.groups.append(UnsavedRunRecord::Group());
        UnsavedRunRecord::write(appDir + '/' + folder, run);
        UnsavedRunRecord::remove(appDir + '/' + folder);
        prompt->expectYes();
        next.onClickBtnClose();
    }
    QCOMPARE(contents(outside.filePath("UnsavedRun.ini")), record);
    QCOMPARE(channelFiles(outside.path()).size(), 1);
}

// The settings the field day's session changed, as its close writes them.
void TestE2eShutdown::verifySessionSettings()
{
    QSettings settings(appDir + "/systemConfig.ini", QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    QCOMPARE(settings.value("RecentOpenProjectPath1").toString(), project);
    QCOMPARE(settings.value("SystemConfig/StationNumAutoStepSize").toDouble(), 50.0);
}

// The crew gives the program the second instrument's port by hand while it runs (and a sensor it
// never changed): its close keeps both, and the keys its start wrote.
void TestE2eShutdown::settingsEditedWhileRunningSurviveItsClose()
{
    QVERIFY(prepareAppFolder(appDir));
    const QString path = appDir + "/systemConfig.ini";
    const QByteArray prepared = contents(path);
    ProgramProcess program;
    QVERIFY(program.startProgramIn(appDir));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    QVERIFY2(E2eFixture::waitUntil([&] { return contents(path) != prepared; }, 30000), qPrintable(program.output()));
    {
        QSettings file(path, QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        file.setValue("SystemConfig/PortNumber", 8020);
        file.setValue("SystemConfig/E0InputNum", "electrode-9");
    }
    QVERIFY(program.sendSignal(SIGTERM));
    QVERIFY2(program.waitForEnd() == "exit status 0", qPrintable(program.output()));
    QSettings file(path, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    QCOMPARE(file.value("SystemConfig/PortNumber").toInt(), 8020);
    QCOMPARE(file.value("SystemConfig/E0InputNum").toString(), QStringLiteral("electrode-9"));
    QCOMPARE(file.value("SystemConfig/StationNumAutoStepSize").toDouble(), 25.0);
}

// Two copies from one folder: the program, idle all along, and a field day that opens a project,
// changes the step and ends first. The program's close, later, keeps what the field day saved.
void TestE2eShutdown::twoCopiesSaveInTurn()
{
    QVERIFY(prepareAppFolder(appDir));
    ProgramProcess idle;
    QVERIFY(idle.startProgramIn(appDir));
    QVERIFY2(idle.waitUntilUp(), qPrintable(idle.output()));
    ProgramProcess fieldDay;
    QVERIFY(startFieldDay(fieldDay, "idle"));
    QVERIFY(fieldDay.sendSignal(SIGTERM));
    QVERIFY2(fieldDay.waitForEnd() == "exit status 0", qPrintable(fieldDay.output()));
    verifySessionSettings();

    QVERIFY(idle.sendSignal(SIGTERM));
    QVERIFY2(idle.waitForEnd() == "exit status 0", qPrintable(idle.output()));
    verifySessionSettings();
}

void TestE2eShutdown::unusableSystemTemporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir"); // in the test's folder
    QTest::newRow("a file, not a folder") << "file";
    QTest::newRow("a read-only file system") << "readonly";
}

// The system's temporary folder cannot take a file: the field day's record of its unsaved run and
// its settings are written all the same, in their own folders, and nothing is told.
void TestE2eShutdown::unusableSystemTemporaryFolder()
{
    QFETCH(QString, tmpdir);
    QTemporaryDir outside;
    QVERIFY(writeFile(outside.filePath("file"), "not a folder") && QDir().mkpath(outside.filePath("readonly")));
    ReadOnlyMount readOnly(outside.filePath("readonly"));
    if (tmpdir == "readonly" && !readOnly.mounted())
        QSKIP(qPrintable(readOnly.refusal()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", outside.filePath(tmpdir));

    ProgramProcess program;
    QVERIFY(startFieldDay(program, "savechoice", {}, environment));
    QVERIFY(program.sendSignal(SIGTERM));
    QVERIFY2(program.waitForEnd() == "exit status 0", qPrintable(program.output()));
    const QString output = program.output();
    QVERIFY2(!output.contains("设置无法保存") && !output.contains("could not be written"), qPrintable(output));
    verifySessionSettings();
    const UnsavedRunRecord::Run run = UnsavedRunRecord::read(appDir + "/TempFile");
    QVERIFY2(run.readable(), qPrintable(run.fault));
    QCOMPARE(run.groups.size(), 2);
}

QTEST_MAIN(TestE2eShutdown)
#include "tst_e2eshutdown.moc"
