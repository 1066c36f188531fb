#include "Holder.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "projectdata/ProjectJournal.h"
#include "projectdata/ProjectLock.h"
#include "store/LibHORM.h"

#include <QDirIterator>
#include <QSet>
#include <QStorageInfo>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// A small file system of its own over a folder, its contents carried over; unmounted when the
// object goes, also when a check failed on the way.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, int kib)
        : folder(folder)
    {
        if (geteuid() != 0) {
            refusal = "mounting a file system needs root";
            return;
        }
        const QString aside = folder + ".aside";
        if (!QDir().rename(folder, aside) || !QDir().mkpath(folder)) {
            refusal = "cannot move the folder aside";
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(kib) + "k";
        if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0) {
            refusal = QString("mount -t tmpfs failed: ") + std::strerror(errno);
            QDir(folder).removeRecursively();
            QDir().rename(aside, folder);
            return;
        }
        mounted = true;
        TestFiles::copyTree(aside, folder);
        QDir(aside).removeRecursively();
    }
    ~SmallDisk()
    {
        if (!mounted)
            return;
        // A connection still open on it keeps it busy: then it goes once that closes.
        if (::umount2(QFile::encodeName(folder).constData(), 0) != 0)
            ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
    }
    bool setReadOnly(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", flags, nullptr) == 0;
    }
    // Writes a filler file so that about bytes stay free; false when that much is not free.
    bool leaveFree(qint64 bytes)
    {
        QFile filler(folder + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const qint64 fill = QStorageInfo(folder).bytesAvailable() - bytes;
        const QByteArray block(4096, 'f');
        for (qint64 written = 0; written < fill; written += block.size()) {
            if (filler.write(block.constData(), qMin<qint64>(block.size(), fill - written)) < 0 || !filler.flush())
                break;
        }
        return fill >= 0;
    }
    void removeFiller() { QFile::remove(folder + "/filler"); }

    QString folder;
    QString refusal;
    bool mounted = false;

};

QString tables(const RunFixture &f)
{
    return f.sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"
                 " SELECT ID, Data_SampleDataID, SampleChannel FROM Data_ProcessData;");
}

// Every recording of the fixture's runs ("Hx,E0,E1") has its two curves, and no curve is left
// without its recording.
QString strayCurves(const RunFixture &f)
{
    return f.sql("SELECT 'recording ' || ID || ': ' || (SELECT count(*) FROM Data_ProcessData p"
                 " WHERE p.Data_SampleDataID = d.ID) || ' curves' FROM Data_SampleData d"
                 " WHERE (SELECT count(*) FROM Data_ProcessData p WHERE p.Data_SampleDataID = d.ID) != 2;"
                 " SELECT 'curve ' || ID || ' of no recording' FROM Data_ProcessData"
                 " WHERE Data_SampleDataID NOT IN (SELECT ID FROM Data_SampleData);");
}

// A refusal for lack of room says so in the system's or the database's words, or in our own.
bool namesAFullDisk(const QString &said)
{
    return !said.contains("Unknown error")
           && (said.contains("No space left on device") || said.contains("database or disk is full")
               || said.contains(QString::fromUtf8("磁盘空间不足")));
}

bool save(RunFixture &f, int group, QString *reason)
{
    if (!f.record(RunFixture::task(1, "Hx,E0,E1"), group))
        return false;
    StationSampleInfo record = f.station();
    return f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, reason);
}

// The fixture's project folder once its first run is saved and the project closed.
QString savedAndClosed(RunFixture &fixture, bool *saved)
{
    QString reason;
    *saved = save(fixture, 1, &reason);
    fixture.tree.reset();
    return fixture.projectDir();
}

// The fixture's project with one run saved, then moved onto a small disk of its own; closed
// before the disk goes.
class ProjectOnSmallDisk
{
public:
    explicit ProjectOnSmallDisk(int kib)
        : disk(savedAndClosed(f, &firstSaved), kib)
    {
    }
    ~ProjectOnSmallDisk() { f.tree.reset(); }
    bool firstSaved = false;
    RunFixture f;
    SmallDisk disk;
};

#define MOUNT_OR_SKIP(project)                                                                                         \
    do {                                                                                                               \
        QVERIFY((project).firstSaved);                                                                                 \
        if (!(project).disk.mounted)                                                                                   \
            QSKIP(qPrintable("no small file system to test on: " + (project).disk.refusal));                         \
    } while (false)

// Fills the small disk once a save has begun, after its checks.
SmallDisk *diskToFill = nullptr;
qint64 bytesLeftFree = 0;

void fillWhenBegun(const char *step)
{
    if (diskToFill && qstrcmp(step, "begun") == 0) {
        diskToFill->leaveFree(bytesLeftFree);
        diskToFill = nullptr;
    }
}

// A removable medium holding a folder: the folder's contents kept aside and bound over it. Pulled,
// it is unmounted and its mount point goes, as a removed stick leaves it; plugged back, the same
// contents are there again.
class Stick
{
public:
    explicit Stick(const QString &folder)
        : folder(folder)
        , contents(folder + ".stick")
    {
        if (geteuid() != 0)
            refusal = "binding a folder needs root";
        else if (!QDir().rename(folder, contents))
            refusal = "cannot move the folder aside";
        else if (!plugIn())
            refusal = QString("mount --bind failed: ") + std::strerror(errno);
    }
    ~Stick()
    {
        if (plugged && !pull())
            return;
        if (QFileInfo(contents).isDir() && !QFileInfo::exists(folder))
            QDir().rename(contents, folder);
    }
    // Plugged in write-protected: bound, then remounted read-only.
    bool plugIn(bool readOnly = false) { return bind(contents, readOnly); }
    // Another medium, holding the folder other, plugged in at the same place.
    bool plugInInstead(const QString &other) { return bind(other, false); }
    bool pull()
    {
        plugged = ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH) != 0;
        return !plugged && QDir().rmdir(folder);
    }

    QString folder;
    QString contents;
    QString refusal;
    bool plugged = false;

private:
    bool bind(const QString &source, bool readOnly)
    {
        const QByteArray mountPoint = QFile::encodeName(folder);
        plugged = QDir().mkpath(folder)
                  && ::mount(QFile::encodeName(source).constData(), mountPoint.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (plugged && readOnly)
            return ::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        return plugged;
    }
};

// The fixture's project with one run saved, moved onto a stick, opened again, and a second group
// recorded; closed before the stick goes.
class ProjectOnStick
{
public:
    ProjectOnStick()
        : stick(savedAndClosed(f, &firstSaved))
    {
        opened = stick.plugged && f.open() && f.record(RunFixture::task(1, "Hx,E0,E1"), 2);
    }
    ~ProjectOnStick() { f.tree.reset(); }
    bool firstSaved = false;
    bool opened = false;
    RunFixture f;
    Stick stick;
};

#define PLUG_OR_SKIP(project)                                                                                          \
    do {                                                                                                               \
        QVERIFY((project).firstSaved);                                                                                 \
        if (!(project).stick.plugged)                                                                                  \
            QSKIP(qPrintable("no medium to pull: " + (project).stick.refusal));                                       \
        QVERIFY((project).opened);                                                                                     \
    } while (false)

bool execSql(const QString &database, const char *sql)
{
    sqlite3 *db = nullptr;
    const bool done = sqlite3_open(QFile::encodeName(database).constData(), &db) == SQLITE_OK
                      && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The save of the fixture's run, refused once the project's stick is pulled.
bool refusedWhilePulled(RunFixture &f, Stick &stick)
{
    StationSampleInfo record = f.station();
    return stick.pull() && !f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0);
}

Stick *stickToPull = nullptr;
QByteArray pullAtStep;

void pullWhenReached(const char *step)
{
    if (stickToPull && pullAtStep == step) {
        stickToPull->pull();
        stickToPull = nullptr;
    }
}

} // namespace

class TestMedium : public QObject
{
    Q_OBJECT

private slots:
    void diskFullDuringASave();
    void diskFullDuringARename();
    void fullDiskIsNamedBeforeAChange();
    void readOnlyMediumOpensForViewing();
    void mediumReadOnlyAfterOpening();
    void exportOnAFullDisk();
    void recalculationOnAFullDisk();
    void changeCutOffOnAReadOnlyMedium_data();
    void changeCutOffOnAReadOnlyMedium();
    void mediumPulledDuringASave_data();
    void mediumPulledDuringASave();
    void otherFileAtTheProjectsPlace_data();
    void otherFileAtTheProjectsPlace();
    void lockOfAnotherProgramAfterAPull_data();
    void lockOfAnotherProgramAfterAPull();
    void projectFileNameTooLong_data();
    void projectFileNameTooLong();
};

// The disk fills while a save runs, at every level a save passes through: a failed save leaves
// the database as before, with no curve of its own committed, and says why; the next save of
// the run, once there is room, stores exactly its own curves.
void TestMedium::diskFullDuringASave()
{
    ProjectOnSmallDisk project(2048);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    QString reason;
    QVERIFY(f.open());
    ProjectJournal::setStepHook(fillWhenBegun);
    int failed = 0;
    for (qint64 free = 0; free <= 96 * 1024; free += 2048) {
        const QString before = tables(f);
        const QStringList files = f.listing(f.dataDir());
        diskToFill = &disk;
        bytesLeftFree = free;
        reason.clear();
        const bool saved = save(f, 2 + int(free / 2048), &reason);
        disk.removeFiller();
        QCOMPARE(f.sql("PRAGMA integrity_check"), QString("ok"));
        QVERIFY2(strayCurves(f).isEmpty(), qPrintable(QString("%1 bytes free: %2").arg(free).arg(strayCurves(f))));
        if (saved)
            continue;
        ++failed;
        QVERIFY2(namesAFullDisk(reason), qPrintable(QString("%1 bytes free: %2").arg(free).arg(reason)));
        QCOMPARE(tables(f), before);
        QCOMPARE(f.listing(f.dataDir()), files);
        StationSampleInfo record = f.station();
        QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
        QVERIFY2(strayCurves(f).isEmpty(), qPrintable(QString("%1 bytes free: %2").arg(free).arg(strayCurves(f))));
    }
    ProjectJournal::setStepHook(nullptr);
    QVERIFY2(failed > 0, "the disk never filled during a save");
    QVERIFY(!QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())));
}

// The disk fills while a station is renamed: the rename is refused with the reason and changes
// nothing, until there is room.
void TestMedium::diskFullDuringARename()
{
    ProjectOnSmallDisk project(2048);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    QVERIFY(f.open());
    ProjectJournal::setStepHook(fillWhenBegun);
    bool renamed = false;
    int failed = 0;
    const QString config = f.dataDir() + "/Line 5/Station 100/config.ini";
    for (qint64 free = 0; !renamed && free <= 32 * 1024; free += 4096) {
        const QString before = tables(f);
        const QStringList files = f.listing(f.dataDir());
        const QByteArray configBefore = TestFiles::read(config);
        diskToFill = &disk;
        bytesLeftFree = free;
        renamed = f.renameFirst(true, 130);
        disk.removeFiller();
        if (renamed)
            break;
        const QString said = f.prompt.last().text;
        QVERIFY2(namesAFullDisk(said), qPrintable(QString("%1 bytes free: %2").arg(free).arg(said)));
        QCOMPARE(TestFiles::read(config), configBefore);
        QCOMPARE(tables(f), before);
        QCOMPARE(f.listing(f.dataDir()), files);
        ++failed;
    }
    ProjectJournal::setStepHook(nullptr);
    QVERIFY2(failed > 0, "the disk never filled during a rename");
    QVERIFY(renamed || f.renameFirst(true, 130));
    QCOMPARE(f.sql("SELECT StationNum FROM Data_Station"), QString("130.0"));
    QVERIFY(!QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())));
}

// Too little room for a save or a rename: refused before anything is written, with the figures.
void TestMedium::fullDiskIsNamedBeforeAChange()
{
    ProjectOnSmallDisk project(4096);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    QString reason;
    QVERIFY(f.open());
    QVERIFY(disk.leaveFree(512 * 1024));
    const QString before = tables(f);
    const QStringList files = f.listing(f.projectDir());

    QVERIFY(!save(f, 2, &reason));
    QVERIFY2(reason.contains("磁盘空间不足") && reason.contains("KiB"), qPrintable(reason));
    QCOMPARE(f.tree->getTempSamples().size(), 1);
    QVERIFY(!f.renameFirst(true, 130));
    QVERIFY2(f.prompt.last().text.contains("磁盘空间不足"), qPrintable(f.prompt.last().text));
    QCOMPARE(tables(f), before);
    QCOMPARE(f.listing(f.projectDir()), files);

    disk.removeFiller();
    StationSampleInfo record = f.station();
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
}

// A project on a read-only medium opens for viewing, and the operator is told so. A save, a
// rename, a conversion and a recalculation are each refused with that reason before anything is
// written; the medium is left as it was.
void TestMedium::readOnlyMediumOpensForViewing()
{
    ProjectOnSmallDisk project(2048);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    QVERIFY(project.disk.setReadOnly(true));
    const QString before = tables(f);
    const QStringList files = f.listing(f.projectDir());

    QVERIFY(f.open());
    QCOMPARE(f.prompt.count(), 1);
    const QString refusal = f.tree->writeRefusal();
    QVERIFY2(refusal.contains("不能写入") && refusal.contains(f.projectDir()), qPrintable(refusal));
    QVERIFY2(f.prompt.last().text.contains("只读") && f.prompt.last().text.contains(refusal),
             qPrintable(f.prompt.last().text));
    QSignalSpy curves(f.tree.get(), &DataModel_Index::showProcessData);
    f.doubleClick(f.stationItem(0));
    QCOMPARE(curves.count(), 1);

    QString reason;
    QVERIFY(!save(f, 2, &reason));
    QCOMPARE(reason, refusal);
    QCOMPARE(f.tree->getTempSamples().size(), 1);
    QVERIFY(!f.renameFirst(true, 130));
    QCOMPARE(f.prompt.last().text, refusal);
    QVERIFY(!f.renameFirst(false, 7));
    QCOMPARE(f.prompt.last().text, refusal);
    QVERIFY(!f.tree->convertLineDirectionYToX(0));
    QCOMPARE(f.prompt.last().text, refusal);
    // From the menu: refused before a number is asked for.
    for (const char *action : {"点号重命名", "重新计算阻抗图"}) {
        const int asked = f.prompt.count();
        f.menuAction(f.stationItem(0), QString::fromUtf8(action))->trigger();
        f.tree->waitForCalculations();
        QCOMPARE(f.prompt.count(), asked + 1);
        QCOMPARE(f.prompt.last().text, refusal);
    }
    QCOMPARE(tables(f), before);
    QCOMPARE(f.listing(f.projectDir()), files);
}

// The medium becomes read-only after the opening (a stick pulled and plugged back write-protected,
// a share remounted read-only): the save says so with advice the save choice allows, keeps the
// run, and once the medium can be written again the same save goes through.
void TestMedium::mediumReadOnlyAfterOpening()
{
    ProjectOnStick project;
    PLUG_OR_SKIP(project);
    RunFixture &f = project.f;
    Stick &stick = project.stick;
    QString reason;
    QVERIFY(f.tree->writeRefusal().isEmpty());
    QVERIFY(stick.pull() && stick.plugIn(true));

    StationSampleInfo record = f.station();
    QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
    QVERIFY2(reason.contains("工程所在的介质") && reason.contains("再点“保存”"), qPrintable(reason));
    for (const char *unclear : {"关闭", "Read-only file system", "project.journal"})
        QVERIFY2(!reason.contains(QString::fromUtf8(unclear)), qPrintable(reason));
    QCOMPARE(f.tree->getTempSamples().size(), 1);

    QVERIFY(stick.pull() && stick.plugIn());
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
    QCOMPARE(f.sql("SELECT SampleStartTime FROM Data_SampleData"), QString("1700000001\n1700000002"));
    QCOMPARE(f.folderMismatch(), QString());
}

// The export folder fills while the channel files of a station are exported: every file left
// there is a whole export, every other one is named with the system's reason, and the box says
// that the export is not complete.
void TestMedium::exportOnAFullDisk()
{
    ProjectOnSmallDisk project(8192);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    const QStringList channels = QDir(station).entryList({"*.ats"}, QDir::Files);
    QCOMPARE(channels.size(), 3);
    QByteArray samples;
    for (qint32 i = 0; i < 40000; ++i)
        samples.append(reinterpret_cast<const char *>(&i), 4);
    for (const QString &channel : channels)
        QVERIFY(TestFiles::write(station + channel, samples));
    QVERIFY(f.open());
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);
    QAction *exportAction = f.menuAction(f.stationItem(0), QString::fromUtf8("导出浮点数"));
    QVERIFY(exportAction);
    QSet<int> writtenCounts;
    // About 1 MiB is written per file; -1: no filler.
    for (qint64 free : {0, 256 * 1024, 1200 * 1024, 2400 * 1024, -1}) {
        QDir(f.exportDir()).removeRecursively();
        QVERIFY(QDir().mkpath(f.exportDir()));
        QVERIFY(free < 0 || disk.leaveFree(free));
        exportAction->trigger();
        QVERIFY(done.wait(20000));
        disk.removeFiller();
        const QString said = f.prompt.last().text;
        const QStringList left = QDir(f.exportDir()).entryList(QDir::Files | QDir::Hidden);
        for (const QString &file : left) {
            QVERIFY2(file.endsWith("_FloatData.txt"), qPrintable(file));
            QCOMPARE(TestFiles::read(f.exportDir() + "/" + file).count('\n'), 40000);
        }
        QVERIFY2(said.contains(QString::fromUtf8("写出%1个文件").arg(left.size())), qPrintable(said));
        writtenCounts << left.size();
        if (left.size() == 3)
            continue;
        QVERIFY2(said.contains(QString::fromUtf8("导出未完成")) && namesAFullDisk(said), qPrintable(said));
        for (const QString &channel : channels) {
            const bool exported = left.contains(channel.chopped(4) + "_FloatData.txt");
            QCOMPARE(said.contains(channel), !exported);
        }
    }
    QVERIFY2(writtenCounts.contains(0) && writtenCounts.contains(3), "the disk did not fill as planned");
}

// The disk fills while a recalculation of the chosen station is written: the operator is told,
// the database keeps its curves, and the view shows those, also at the next double click.
void TestMedium::recalculationOnAFullDisk()
{
    ProjectOnSmallDisk project(2048);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    QVERIFY(f.open());
    QSignalSpy curves(f.tree.get(), &DataModel_Index::showProcessData);
    const auto shownResistivity = [&curves]() {
        return curves.last().at(0).value<QVector<OneFreqImpedance>>().value(0).apparentResistivity;
    };
    const QString stored = "SELECT DISTINCT hex(Data_Impedance) FROM Data_ProcessData WHERE SampleChannel = 0";
    f.doubleClick(f.stationItem(0));
    QCOMPARE(shownResistivity(), 100.0);
    QAction *recalculate = f.menuAction(f.stationItem(0), QString::fromUtf8("重新计算阻抗图"));
    QVERIFY(recalculate);
    int failed = 0;
    for (qint64 free = 0; free <= 32 * 1024; free += 4096) {
        const QString before = f.sql(stored);
        const double shownBefore = shownResistivity();
        f.calculator.rho = 1000 + free;
        const int asked = f.prompt.count();
        QVERIFY(disk.leaveFree(free));
        recalculate->trigger();
        f.tree->waitForCalculations();
        QTRY_VERIFY(curves.count() > 0 && (shownResistivity() == f.calculator.rho || f.prompt.count() > asked));
        disk.removeFiller();
        QCOMPARE(f.sql("PRAGMA integrity_check"), QString("ok"));
        if (f.prompt.count() == asked)
            continue;
        ++failed;
        const QString said = f.prompt.last().text;
        QVERIFY2(said.contains(QString::fromUtf8("没有保存任何结果")) && namesAFullDisk(said), qPrintable(said));
        QCOMPARE(f.sql(stored), before);
        QCOMPARE(shownResistivity(), shownBefore);
        f.doubleClick(f.stationItem(0));
        QCOMPARE(shownResistivity(), shownBefore);
    }
    QVERIFY2(failed > 0, "the disk never filled during a recalculation");
}

void TestMedium::changeCutOffOnAReadOnlyMedium_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("opens");
    // SQLite had written into the database: it cannot be read before its journal is played back.
    QTest::newRow("database written") << "spill" << "" << false;
    // The save had copied its files: the database reads as before, the files wait for the recovery.
    QTest::newRow("files copied") << "save" << "synced" << true;
}

// A program killed during a change; the medium is then read-only. The operator is told that the
// change was cut off and where to open the project, and nothing there is touched. Opened where it
// can be written, the project is as before the change.
void TestMedium::changeCutOffOnAReadOnlyMedium()
{
    QFETCH(QString, change);
    QFETCH(QString, step);
    QFETCH(bool, opens);
    ProjectOnSmallDisk project(2048);
    MOUNT_OR_SKIP(project);
    RunFixture &f = project.f;
    SmallDisk &disk = project.disk;
    const QString before = tables(f);
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(HOLDING_CHILD, {f.root, change, step});
        QVERIFY(child.waitForReadyRead(60000));
        child.kill();
        QVERIFY(child.waitForFinished(60000));
    }
    QVERIFY(disk.setReadOnly(true));
    const QStringList files = f.listing(f.projectDir());

    QCOMPARE(f.open(), opens);
    const QString said = f.prompt.last().text;
    QVERIFY2(said.contains("被中断") && said.contains("可写入的位置") && said.contains("没有丢失"), qPrintable(said));
    QVERIFY2(!said.contains("不是工程数据库"), qPrintable(said));
    QCOMPARE(f.listing(f.projectDir()), files);

    f.tree.reset();
    QVERIFY(disk.setReadOnly(false));
    QVERIFY(f.open());
    QCOMPARE(tables(f), before);
    QVERIFY(!QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())));
}

void TestMedium::mediumPulledDuringASave_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::newRow("the record begun") << QByteArray("begun");
    QTest::newRow("files copied") << QByteArray("copied");
    QTest::newRow("files on the disk") << QByteArray("synced");
}

// The project's stick is pulled while a save runs: the box says that the project's medium could
// not be written, in the program's words, with advice the save choice allows. Plugged back, the
// same save goes through in the same session, after the change the pull cut off is undone.
void TestMedium::mediumPulledDuringASave()
{
    QFETCH(QByteArray, step);
    ProjectOnStick project;
    PLUG_OR_SKIP(project);
    RunFixture &f = project.f;
    Stick &stick = project.stick;
    QString reason;

    stickToPull = &stick;
    pullAtStep = step;
    ProjectJournal::setStepHook(pullWhenReached);
    StationSampleInfo record = f.station();
    const bool saved = f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason);
    ProjectJournal::setStepHook(nullptr);
    QVERIFY(!stick.plugged);
    QVERIFY(!saved);
    QVERIFY2(reason.contains("工程所在的介质") && reason.contains("无法写入") && reason.contains("再点“保存”"),
             qPrintable(reason));
    for (const char *unclear : {"Unknown error", "disk I/O error", "project.journal", "关闭"})
        QVERIFY2(!reason.contains(QString::fromUtf8(unclear)), qPrintable(reason));
    QCOMPARE(f.tree->getTempSamples().size(), 1);
    QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
    QVERIFY2(reason.contains("再点“保存”"), qPrintable(reason));

    QVERIFY(stick.plugIn());
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
    QCOMPARE(f.tree->getTempSamples().size(), 0);
    QVERIFY(!QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())));
    f.tree.reset();
    const int asked = f.prompt.count();
    QVERIFY(f.open());
    QCOMPARE(f.prompt.count(), asked);
    QCOMPARE(f.sql("PRAGMA integrity_check"), QString("ok"));
    QCOMPARE(f.sql("SELECT SampleStartTime FROM Data_SampleData"), QString("1700000001\n1700000002"));
    QCOMPARE(f.folderMismatch(), QString());
    QVERIFY2(save(f, 3, &reason), qPrintable(reason));
}

void TestMedium::otherFileAtTheProjectsPlace_data()
{
    QTest::addColumn<QString>("other"); // what the medium plugged in instead holds
    QTest::addColumn<QString>("said");
    QTest::newRow("backup copied before the opening") << "backup before opening" << "同一工程（编号P1）的另一份文件";
    QTest::newRow("backup copied between two saves") << "backup between saves" << "同一工程（编号P1）的另一份文件";
    QTest::newRow("another project") << "project P2" << "另一个工程（编号P2，名称South）";
    QTest::newRow("no project file") << "no file" << "没有工程文件proj.HMT";
    QTest::newRow("a file that is no database") << "no database" << "不是工程数据库";
}

// A save the pulled stick cut off; another medium is then plugged in at the project's place: a
// backup copy of the same project, another project, or no project. The next save is refused,
// saying what is there, and writes nothing there; with the project's own stick plugged back, the
// same save goes through.
void TestMedium::otherFileAtTheProjectsPlace()
{
    QFETCH(QString, other);
    QFETCH(QString, said);
    ProjectOnStick project;
    PLUG_OR_SKIP(project);
    RunFixture &f = project.f;
    Stick &stick = project.stick;
    const QString otherStick = f.root + "/other.stick";
    QString reason;
    if (other == "backup before opening") {
        f.tree.reset();
        TestFiles::copyTree(stick.contents, otherStick);
        QVERIFY(f.open() && f.record(RunFixture::task(1, "Hx,E0,E1"), 2));
    } else if (other == "backup between saves") {
        StationSampleInfo record = f.station();
        QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
        TestFiles::copyTree(stick.contents, otherStick);
        QVERIFY2(save(f, 3, &reason), qPrintable(reason));
        QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 4));
    } else if (other == "project P2") {
        TestFiles::copyTree(stick.contents, otherStick);
        QVERIFY(execSql(otherStick + "/proj.HMT", "UPDATE Data_Project SET ProjectId = 'P2', ProjectName = 'South';"));
    } else {
        QVERIFY(QDir().mkpath(otherStick));
        QVERIFY(other == "no file" ? TestFiles::write(otherStick + "/notes.txt", "field notes\n")
                                   : TestFiles::write(otherStick + "/proj.HMT", QByteArray(4096, 'x')));
    }
    const QString stored = f.sql("SELECT SampleStartTime FROM Data_SampleData");
    QCOMPARE(f.tree->getTempSamples().size(), 1);
    const int recorded = f.tree->getTempSamples().first().SampleStartTime;
    QVERIFY(refusedWhilePulled(f, stick));
    QVERIFY(stick.plugInInstead(otherStick));
    const QStringList there = f.listing(otherStick);

    StationSampleInfo record = f.station();
    QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
    QVERIFY2(reason.contains(f.projectDir()) && reason.contains(said) && reason.contains("再点“保存”"), qPrintable(reason));
    QCOMPARE(f.listing(otherStick), there);
    QCOMPARE(f.tree->getTempSamples().size(), 1);

    QVERIFY(stick.pull() && stick.plugIn());
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
    QCOMPARE(f.sql("SELECT SampleStartTime FROM Data_SampleData"),
             stored + "\n" + QString::number(recorded));
    QCOMPARE(f.folderMismatch(), QString());
}

void TestMedium::lockOfAnotherProgramAfterAPull_data()
{
    QTest::addColumn<bool>("closing");
    QTest::newRow("the next save") << false;
    QTest::newRow("closing the project") << true;
}

// A save the pulled stick cut off; the stick comes back without this program's lock file (it had
// not reached the stick), and another program opens the project there. Neither the next save nor
// closing the project deletes that program's lock: the save is refused, naming it, and goes
// through once it has closed the project.
void TestMedium::lockOfAnotherProgramAfterAPull()
{
    QFETCH(bool, closing);
    ProjectOnStick project;
    PLUG_OR_SKIP(project);
    RunFixture &f = project.f;
    Stick &stick = project.stick;
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    QVERIFY(refusedWhilePulled(f, stick));
    QVERIFY(QFile::remove(ProjectLock::pathFor(stick.contents + "/proj.HMT")));
    QVERIFY(stick.plugIn());
    Holder holder(f, "open", "");
    QVERIFY(holder.waitHeld());
    const QByteArray held = TestFiles::read(lock);
    QVERIFY(held.startsWith(QByteArray::number(holder.child.processId()) + "\n"));

    QString reason;
    StationSampleInfo record = f.station();
    if (closing) {
        f.tree->closeProject();
    } else {
        QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
        QVERIFY2(reason.contains(QString::number(holder.child.processId())) && reason.contains("可删除锁文件")
                     && reason.contains("再点“保存”"),
                 qPrintable(reason));
        QCOMPARE(f.tree->getTempSamples().size(), 1);
    }
    QCOMPARE(TestFiles::read(lock), held);
    QCOMPARE(f.sql("SELECT SampleStartTime FROM Data_SampleData"), QString("1700000001"));
    QCOMPARE(holder.finish(), 0);
    if (closing)
        return;
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
    QCOMPARE(f.sql("SELECT SampleStartTime FROM Data_SampleData"), QString("1700000001\n1700000002"));
    QVERIFY(TestFiles::read(lock).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));
}

void TestMedium::projectFileNameTooLong_data()
{
    QTest::addColumn<QString>("name"); // of the project file
    QTest::addColumn<bool>("opens");
    const QString hmt = ".HMT";
    QTest::newRow("journal name at the limit") << QString(243, 'p') + hmt << true;
    QTest::newRow("journal name one byte over") << QString(244, 'p') + hmt << false;
    QTest::newRow("lock name over as well") << QString(247, 'p') + hmt << false;
    QTest::newRow("Chinese, journal name over") << QString::fromUtf8("工").repeated(82) + hmt << false;
}

// SQLite's journal takes the project file's name plus "-journal": a name whose journal name passes
// the file system's limit is refused at opening, saying that the name is too long; one that fits
// opens and saves.
void TestMedium::projectFileNameTooLong()
{
    QFETCH(QString, name);
    QFETCH(bool, opens);
    RunFixture f;
    f.tree.reset();
    const QString path = f.projectDir() + "/" + name;
    QVERIFY(QFile::rename(f.projectDir() + "/proj.HMT", path));
    const QStringList files = f.listing(f.projectDir());

    f.tree = std::make_unique<DataModel_Index>();
    f.tree->setNewProjectDialog(&f.dialog);
    f.tree->setImpedanceCalculator(&f.calculator);
    auto store = std::make_unique<LibHORM>();
    QVERIFY(store->openSqlite(path));
    f.tree->setProjectDir(f.projectDir());
    const bool loaded = f.tree->loadProject(store.get());
    if (loaded)
        store.release();
    QCOMPARE(loaded, opens);
    if (opens) {
        QString reason;
        QVERIFY2(save(f, 1, &reason), qPrintable(reason));
        return;
    }
    QCOMPARE(f.prompt.count(), 1);
    QVERIFY2(f.prompt.last().text.contains("工程文件名太长"), qPrintable(f.prompt.last().text));
    store.reset();
    QCOMPARE(f.listing(f.projectDir()), files);
}

QTEST_MAIN(TestMedium)
#include "tst_medium.moc"
