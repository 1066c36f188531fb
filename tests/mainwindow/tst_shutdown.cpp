#include "E2eFixture.h"
#include "ProgramProcess.h"

#include "mainwindow/CloseQuestionText.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <csignal>

namespace {

constexpr int handWrittenKeys = 3000;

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

// The settings of a session with every key, but for the recent-project slot left out (which the
// start then writes), the online choice and the observation mode as given, and many keys an
// operator wrote by hand: a save reads, merges and writes them all, which takes a while.
QByteArray sessionSettings(int missingSlot, const QByteArray &online, const QByteArray &mode)
{
    QByteArray text = "[General]\n";
    for (int slot = 1; slot <= 10; ++slot) {
        if (slot != missingSlot)
            text += "RecentOpenProjectPath" + QByteArray::number(slot) + "=\n";
    }
    text += "\n[Notes]\n";
    for (int n = 0; n < handWrittenKeys; ++n)
        text += "note" + QByteArray::number(n) + "=line " + QByteArray::number(n) + " of the crew's notes\n";
    return text
           + "\n[SystemConfig]\nE0InputNum=E0\nE1InputNum=E1\nE2InputNum=E2\nHxInputNum=Hx\nHyInputNum=Hy\n"
             "IPAddress=127.0.0.1\nPortNumber=8010\nSampleOnLineSelect="
           + online + "\nStationNumAutoEnable=false\nStationNumAutoStepSize=25\nWatchMachineMode=" + mode + "\n";
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts a copy of the program in the folder and waits until its start has written the slot the
// file missed: it has read the file.
bool startCopy(ProgramProcess &program, const QString &folder, int missingSlot)
{
    const QByteArray written = "\nRecentOpenProjectPath" + QByteArray::number(missingSlot) + "=\n";
    return program.startProgramIn(folder) && program.waitUntilUp()
           && E2eFixture::waitUntil([&] { return contents(folder + "/systemConfig.ini").contains(written); }, 60000);
}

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
    void twoCopiesClosedAtOnceKeepEachOthersSetting();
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

// Two copies of the program started from one folder, each with a setting of its own that its
// close writes: the first read the online choice as "true" (written as 1), the second the
// observation mode as "scalar" (written as "Scalar"), typed so by hand meanwhile. A shutdown closes both at the same
// moment: the saves take turns, so the file holds both settings and every key written by hand.
void TestShutdown::twoCopiesClosedAtOnceKeepEachOthersSetting()
{
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QTemporaryDir dir;
        const QString settings = dir.filePath("systemConfig.ini");
        QVERIFY(QDir().mkpath(dir.filePath("InputCalibration")));
        QVERIFY(writeFile(settings, sessionSettings(9, "true", "Scalar")));
        ProgramProcess first;
        QVERIFY2(startCopy(first, dir.path(), 9), qPrintable(first.output()));
        QVERIFY(writeFile(settings, sessionSettings(10, "0", "scalar")));
        ProgramProcess second;
        QVERIFY2(startCopy(second, dir.path(), 10), qPrintable(second.output()));

        QVERIFY(first.sendSignal(SIGTERM) && second.sendSignal(SIGTERM));
        QCOMPARE(first.waitForEnd(), QString("exit status 0"));
        QCOMPARE(second.waitForEnd(), QString("exit status 0"));
        const QByteArray where = "attempt " + QByteArray::number(attempt) + ": " + first.output().toUtf8() + "\n"
                                 + second.output().toUtf8();
        const QByteArray text = contents(settings);
        const QByteArray saved = text.mid(text.indexOf("[SystemConfig]"));
        QVERIFY2(saved.contains("\nSampleOnLineSelect=1\n"), (where + saved).constData());
        QVERIFY2(saved.contains("\nWatchMachineMode=Scalar\n"), (where + saved).constData());
        QCOMPARE(QSettings(settings, QSettings::IniFormat).allKeys().size(), 10 + handWrittenKeys + 11);
    }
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
