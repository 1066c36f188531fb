/*
 * Prepares what an end-to-end test needs around the window: the instrument simulator on local
 * ports, an application folder with the demo calibration tables and a settings file aimed at the
 * simulator's port, and helpers that wait while the event loop runs. The constructor picks the
 * folder and remembers the global appDirPath. setUp() then starts the simulator, copies the tables
 * and writes the settings, in that order, and points appDirPath at the folder only after all three
 * succeed. The destructor stops the simulator and puts the earlier appDirPath back.
 */
#include "E2eFixture.h"

#include "common/Global_Variables.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString programDir = QStringLiteral(AMT_PROGRAM_DIR);
const QStringList calibrationFolders = {QStringLiteral("InputCalibration"), QStringLiteral("GainCalibration")};

// Copies every file below from, at any depth, to the same relative path below to, making folders
// on the way; it stops at the first failure and keeps what it copied so far. QFile::copy does not
// overwrite, so a target file that already exists makes the copy fail.
bool copyTree(const QString &from, const QString &to)
{
    if (!QDir(from).exists())
        return false;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

// An empty appDir selects the fixture's own temporary folder; if that folder could not be made,
// its path is empty and setUp() reports it.
E2eFixture::E2eFixture(const QString &appDir)
    : dir(appDir.isEmpty() ? ownDir.path() : appDir), previousAppDirPath(appDirPath)
{
    qRegisterMetaType<uint32_t>("uint32_t");
    // The earth's response, so that the program's impedance curves can be checked.
    sim.settings().byteExactSamples = false;
}

E2eFixture::~E2eFixture()
{
    sim.stop();
    appDirPath = previousAppDirPath;
}

QString E2eFixture::appDir() const
{
    return dir;
}

QString E2eFixture::systemConfigPath() const
{
    return dir + QStringLiteral("/systemConfig.ini");
}

bool E2eFixture::setUp()
{
    if (dir.isEmpty()) {
        failure = QStringLiteral("no temporary folder");
        return false;
    }
    // The simulator starts first because the settings file must carry the base port it ended up
    // with.
    if (!sim.start(0)) {
        failure = QStringLiteral("the simulator found no free ports on 127.0.0.1");
        return false;
    }
    if (!copyDemoCalibration(dir)) {
        failure = QStringLiteral("demo calibration tables missing under %1").arg(programDir);
        return false;
    }
    if (!writeSystemConfig(systemConfigPath(), basePort())) {
        failure = QStringLiteral("cannot write %1").arg(systemConfigPath());
        return false;
    }
    // Set last, so a failed setUp() leaves the global path as it was.
    appDirPath = dir;
    return true;
}

bool E2eFixture::writeSystemConfig(const QString &path, quint16 basePort, const E2eSensors &sensors, const QString &mode)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("SystemConfig"));
    settings.setValue(QStringLiteral("IPAddress"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("PortNumber"), int(basePort));
    settings.setValue(QStringLiteral("WatchMachineMode"), mode);
    for (const char *channel : {"Hx", "Hy"})
        settings.setValue(QString("%1InputNum").arg(channel), sensors.coil);
    for (const char *channel : {"E0", "E1", "E2"})
        settings.setValue(QString("%1InputNum").arg(channel), sensors.electrode);
    settings.endGroup();
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool E2eFixture::copyDemoCalibration(const QString &toDir)
{
    for (const QString &folder : calibrationFolders) {
        if (!copyTree(programDir + '/' + folder, toDir + '/' + folder))
            return false;
    }
    return true;
}

bool E2eFixture::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so one that holds at once returns true even
    // with a zero time-out; otherwise it is polled about every 10 ms while qWait runs events.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

bool E2eFixture::waitForSignal(QObject *sender, const char *signal, int timeoutMs)
{
    QSignalSpy spy(sender, signal);
    return spy.isValid() && spy.wait(timeoutMs);
}

bool E2eFixture::waitForCommand(uint32_t id, int count, int timeoutMs)
{
    // Made before waiting, so only commands handled from this call on count; with id 3 and count
    // 2, recorded ids 3, 5, 3 meet the condition at the third emission.
    QSignalSpy spy(&sim, &AMTSimulator::commandHandled);
    return waitUntil(
        [&spy, id, count] {
            int handled = 0;
            for (const QList<QVariant> &args : spy)
                handled += args.at(0).toUInt() == id ? 1 : 0;
            return handled >= count;
        },
        timeoutMs);
}

QStringList E2eFixture::promptTexts() const
{
    QStringList texts;
    for (const PromptRequest &request : scriptedPrompt.asked)
        texts.append(request.text);
    return texts;
}
