#include "E2eFixture.h"
#include "ProgramProcess.h"

#include "mainwindow/CloseQuestionText.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {

// An application folder as a session leaves it: a project in the recent list's second slot (the
// first was blanked at load), and an export left in "TempFile". A close writes the settings,
// which moves the project to the first slot, and empties "TempFile".
struct SessionFolder
{
    QTemporaryDir dir;
    QString oldProject;

    bool prepare(const QString &address)
    {
        oldProject = dir.filePath("old/old.HMT");
        const QString temp = dir.filePath("TempFile");
        if (!QDir().mkpath(dir.filePath("InputCalibration")) || !QDir().mkpath(dir.filePath("old"))
            || !QDir().mkpath(temp))
            return false;
        QFile project(oldProject);
        QFile exported(temp + "/export.txt");
        if (!project.open(QIODevice::WriteOnly) || !exported.open(QIODevice::WriteOnly))
            return false;
        QSettings settings(settingsFile(), QSettings::IniFormat);
        settings.setValue("RecentOpenProjectPath2", oldProject);
        settings.setValue("SystemConfig/IPAddress", address);
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
    QString settingsFile() const { return dir.filePath("systemConfig.ini"); }
    bool settingsWritten() const
    {
        return QSettings(settingsFile(), QSettings::IniFormat).value("RecentOpenProjectPath1").toString() == oldProject;
    }
    bool exportLeft() const { return QFile::exists(dir.filePath("TempFile/export.txt")); }
    bool tempLockLeft() const { return QFile::exists(dir.filePath("TempFile.lock")); }
};

} // namespace

// The program ended from outside: by a signal (a shutdown, a logout, Ctrl+C) as its close does,
// and without its display as far as the toolkit lets it.
class TestShutdown : public QObject
{
    Q_OBJECT
private slots:
    void signalEndsTheProgramAsItsCloseDoes_data();
    void signalEndsTheProgramAsItsCloseDoes();
    void lostDisplayStillWritesTheSettings();
    void closeQuestionOfAnUnsavedRun();
};

void TestShutdown::signalEndsTheProgramAsItsCloseDoes_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("address");
    QTest::newRow("SIGTERM, a shutdown") << int(SIGTERM) << "127.0.0.1";
    QTest::newRow("SIGHUP, a logout") << int(SIGHUP) << "127.0.0.1";
    QTest::newRow("SIGINT, Ctrl+C") << int(SIGINT) << "127.0.0.1";
    // The refusal's box is open while nobody is there to answer it.
    QTest::newRow("SIGTERM, a box open at start") << int(SIGTERM) << "instrument.local";
}

// Nothing is asked: the settings are written, the temporary folder is emptied and its lock
// released, and the program ends as after its close, with exit status 0.
void TestShutdown::signalEndsTheProgramAsItsCloseDoes()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, address);
    SessionFolder folder;
    QVERIFY(folder.prepare(address));
    ProgramProcess program;
    QVERIFY(program.startProgramIn(folder.dir.path()));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    // The loader writes back the keys it missed before it tells of the refused address.
    if (address != "127.0.0.1")
        QTRY_VERIFY_WITH_TIMEOUT(QSettings(folder.settingsFile(), QSettings::IniFormat).contains("SystemConfig/PortNumber"),
                                 30000);

    QVERIFY(program.sendSignal(signalNumber));
    QCOMPARE(program.waitForEnd(), QString("exit status 0"));
    QVERIFY2(folder.settingsWritten(), qPrintable(program.output()));
    QVERIFY(!folder.exportLeft());
    QVERIFY(!folder.tempLockLeft());
    QCOMPARE(QSettings(folder.settingsFile(), QSettings::IniFormat).value("SystemConfig/IPAddress").toString(), address);
}

// The toolkit ends the process itself once the X11 connection breaks (exit status 1): the
// settings are written before, and the temporary folder stays as it was.
void TestShutdown::lostDisplayStillWritesTheSettings()
{
    QProcess display;
    display.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1600x1001x24"});
    if (!display.waitForStarted(10000))
        QSKIP("Xvfb is not installed");
    QTRY_VERIFY_WITH_TIMEOUT(display.canReadLine(), 10000);
    const QString displayName = ':' + QString::fromLatin1(display.readLine().trimmed());

    SessionFolder folder;
    QVERIFY(folder.prepare("127.0.0.1"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", displayName);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("QT_XCB_GL_INTEGRATION", "none");
    // The exit unwinds nothing: everything is still allocated then.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    ProgramProcess program;
    QVERIFY(program.startProgramIn(folder.dir.path(), environment));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    // The window is built once the loader has written back the keys it missed.
    QTRY_VERIFY_WITH_TIMEOUT(QSettings(folder.settingsFile(), QSettings::IniFormat).contains("SystemConfig/PortNumber"),
                             30000);

    display.terminate();
    QCOMPARE(program.waitForEnd(), QString("exit status 1"));
    QVERIFY2(program.output().contains("The X11 connection broke"), qPrintable(program.output()));
    QVERIFY(folder.settingsWritten());
    QVERIFY(folder.exportLeft());
    display.waitForFinished(10000);
}

// The groups stay on the instrument: only this computer's copy goes with the close.
void TestShutdown::closeQuestionOfAnUnsavedRun()
{
    const QString text = closeQuestionText(RunPhase::SaveChoice, true);
    QVERIFY2(text.contains("尚未保存") && text.contains("本机") && text.contains("仍保存在仪器中")
                 && text.contains("数据导出"),
             qPrintable(text));
    QVERIFY2(!text.contains("关闭程序将删除这些数据"), qPrintable(text));
    QVERIFY(text.endsWith("请确认是否要关闭程序?"));
}

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
