// The built program in a folder on a disk that is nearly full, as a laptop's gets while recordings
// fill it: 8 KB free when it starts. Its settings file stays whole whatever ends it (a kill after
// the start, a shutdown, a logout), and a write that the disk refuses is told once; a close that
// changes nothing writes nothing, and has nothing to tell.
#include "E2eFixture.h"
#include "ProgramProcess.h"

#include <QSettings>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const char settingsFailure[] = "设置无法保存到文件";
constexpr qint64 leftFree = 8192;

// A small file system of its own (tmpfs) mounted at a folder: needs root; refusal says why when
// it cannot be made. Unmounted when the object goes.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes)
        : path(QFile::encodeName(folder))
    {
        if (geteuid() != 0) {
            why = QStringLiteral("mounting a small file system needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", path.constData(), "tmpfs", 0, options.constData()) != 0) {
            why = QStringLiteral("mount -t tmpfs failed: ") + QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        mounted = true;
    }
    ~SmallDisk()
    {
        if (mounted && ::umount2(path.constData(), 0) != 0)
            ::umount2(path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    QString refusal() const { return why; }

private:
    QByteArray path;
    QString why;
    bool mounted = false;
};

qint64 freeBytes(const QString &folder)
{
    struct statvfs disk;
    if (::statvfs(QFile::encodeName(folder).constData(), &disk) != 0)
        return -1;
    return qint64(disk.f_bavail) * qint64(disk.f_bsize);
}

// Fills the disk of the folder until bytes are left free; false when that cannot be done.
bool fillUntilFree(const QString &folder, qint64 bytes)
{
    QFile filler(folder + "/filler");
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(1024 * 1024, '\0');
    for (qint64 toWrite = freeBytes(folder) - bytes; toWrite > 0;) {
        const qint64 written = filler.write(block.constData(), qMin<qint64>(toWrite, block.size()));
        if (written <= 0)
            return false;
        toWrite -= written;
    }
    filler.close();
    return freeBytes(folder) == bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

// The settings a session leaves, with twelve tasks: larger than one block of the disk. Written by
// the settings class in a folder of its own, as the program writes them.
QByteArray sessionSettings(bool withPort)
{
    QTemporaryDir dir;
    {
        QSettings settings(dir.filePath("systemConfig.ini"), QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (int slot = 1; slot <= 10; ++slot)
            settings.setValue(QString("RecentOpenProjectPath%1").arg(slot), QString());
        settings.setValue("SystemConfig/IPAddress", "127.0.0.1");
        if (withPort)
            settings.setValue("SystemConfig/PortNumber", 8010);
        settings.setValue("SystemConfig/WatchMachineMode", "Scalar");
        for (const char *input : {"HxInputNum", "HyInputNum", "E0InputNum", "E1InputNum", "E2InputNum"})
            settings.setValue(QString("SystemConfig/") + input, "未设置");
        settings.setValue("SystemConfig/StationNumAutoEnable", false);
        settings.setValue("SystemConfig/StationNumAutoStepSize", 25.0);
        settings.setValue("SystemConfig/SampleOnLineSelect", 1);
        for (int n = 1; n <= 12; ++n) {
            const QString prefix = QString("Task%1/Task%1").arg(n);
            for (const char *flag : {"HxChannelIsUse", "HyChannelIsUse", "E0ChannelIsUse", "E1ChannelIsUse", "E2ChannelIsUse"})
                settings.setValue(prefix + flag, true);
            for (const char *distance : {"E0PoleDistance", "E1PoleDistance", "E2PoleDistance"})
                settings.setValue(prefix + distance, 50.0);
            settings.setValue(prefix + "EGain", 40);
            settings.setValue(prefix + "HGain", 1);
            settings.setValue(prefix + "SampleRate", 4000);
            settings.setValue(prefix + "SampleTimeHour", 0);
            settings.setValue(prefix + "SampleTimeMinute", 3);
            settings.setValue(prefix + "SampleTimeSecond", n);
            settings.setValue(prefix + "ElectrodeType", 1);
            settings.setValue(prefix + "Chopper", 0);
        }
    }
    return contents(dir.filePath("systemConfig.ini"));
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

class TestE2eFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void settingsStayWhole_data();
    void settingsStayWhole();

private:
    QString app() const { return base.filePath("disk/app"); }

    QTemporaryDir base;
    std::unique_ptr<SmallDisk> disk;
};

// One disk for every case: the program's copy (as large as the sanitizers make it) and a little
// room beside it.
void TestE2eFullDisk::initTestCase()
{
    const qint64 program = QFileInfo(QStringLiteral(AMT_PROGRAM)).size();
    QVERIFY(program > 0 && QDir().mkpath(base.filePath("disk")));
    disk = std::make_unique<SmallDisk>(base.filePath("disk"), program + 4 * 1024 * 1024);
    if (!disk->refusal().isEmpty())
        QSKIP(qPrintable(disk->refusal()));
    QVERIFY(QDir().mkpath(app() + "/InputCalibration"));
    QVERIFY(QFile::copy(QStringLiteral(AMT_PROGRAM), app() + "/AMTControl"));
}

void TestE2eFullDisk::settingsStayWhole_data()
{
    QTest::addColumn<bool>("withPort");    // false: the start writes the key it missed
    QTest::addColumn<int>("signalNumber"); // what ends the program once it is up
    QTest::newRow("killed after the start wrote") << false << int(SIGKILL);
    QTest::newRow("a shutdown") << true << int(SIGTERM);
    QTest::newRow("a logout") << true << int(SIGHUP);
    QTest::newRow("a shutdown after the start wrote") << false << int(SIGTERM);
}

void TestE2eFullDisk::settingsStayWhole()
{
    QFETCH(bool, withPort);
    QFETCH(int, signalNumber);
    // What the case before left, but the program and its calibration folder.
    for (const QFileInfo &entry : QDir(app()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.fileName() != "AMTControl" && entry.fileName() != "InputCalibration")
            QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
    }
    const QString settings = app() + "/systemConfig.ini";
    const QByteArray session = sessionSettings(withPort);
    QVERIFY(session.size() > 4096);
    QVERIFY(writeFile(settings, session));
    QVERIFY(fillUntilFree(app(), leftFree));

    ProgramProcess program;
    QVERIFY(program.startProgramIn(app()));
    QVERIFY2(program.waitUntilUp(), qPrintable(program.output()));
    // The start writes the key it missed, or tells why it cannot.
    if (!withPort)
        QVERIFY2(E2eFixture::waitUntil([&] {
                     return program.output().contains(settingsFailure) || contents(settings) != session;
                 }, 30000),
                 qPrintable(program.output()));
    QVERIFY(program.sendSignal(signalNumber));
    const QString end = program.waitForEnd();
    QCOMPARE(end, signalNumber == SIGKILL ? QString("killed by signal 9") : QString("exit status 0"));

    const QString output = program.output();
    QVERIFY2(contents(settings) == session, qPrintable(output + "\nsettings:\n" + contents(settings)));
    QVERIFY2(output.count(settingsFailure) == (withPort ? 0 : 1), qPrintable(output));
}

QTEST_MAIN(TestE2eFullDisk)
#include "tst_e2efulldisk.moc"
