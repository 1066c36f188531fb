// A project whose medium fails on the way. A save: every file operation of the save, the
// database's own included, fails once in turn (and, in a second pass, from there on, as a stick
// that went away while mounted). Each save either is refused, told, with the run kept and nothing
// of it in the project, or stores the station whole; the next save then goes through. A save whose
// undo failed as well leaves its record, which the next change settles before it plans. The same
// for a floating-point export: each file is told written only when it is whole on the disk.
#include "IoFaults.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "projectdata/ProjectJournal.h"
#include "projectdata/RecordingDigest.h"
#include "store/LibHORM.h"

#include <QtTest>

#include <climits>

namespace {

const QString tables = "SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"
                       " SELECT ID, Data_SampleDataID, SampleChannel FROM Data_ProcessData;";

// Station 100 saved before; then a scalar run over 100, 125 and 150 waits to be saved.
bool prepare(RunFixture &f)
{
    if (!f.record(RunFixture::task(1, "Hx,E1", 2000), 1))
        return false;
    StationSampleInfo first = f.station();
    return f.tree->saveStationTempSampleData(first, StationNumAutoConfig{}, 0)
           && f.record(RunFixture::task(0, "Hy,E0,E1,E2"), 2);
}

bool saveRun(RunFixture &f, QString *reason)
{
    StationSampleInfo record = f.station();
    return f.tree->saveStationTempSampleData(record, StationNumAutoConfig{25, false}, 0, reason);
}

// The project holds both runs whole, and opens again so.
QString storedWhole(RunFixture &f)
{
    if (!f.tree->getTempSamples().isEmpty())
        return "the run is still waiting to be saved";
    const QStringList counts = f.sql("SELECT count(*) FROM Data_Station; SELECT count(*) FROM Data_SampleData;"
                                     " SELECT count(*) FROM Data_ProcessData;")
                                   .split('\n', Qt::SkipEmptyParts);
    if (counts != QStringList{"3", "4", "4"})
        return "stations, recordings, curves: " + counts.join(' ');
    if (!f.reopen())
        return "the project does not open again";
    if (f.tree->topLevelItem(0)->childCount() != 3)
        return "the tree shows " + QString::number(f.tree->topLevelItem(0)->childCount()) + " stations";
    return f.folderMismatch();
}

// Station 100 saved with one recording, and a second recording of it waiting to be saved.
bool recordSecond(RunFixture &f)
{
    if (!f.record(RunFixture::task(1, "Hx,E1"), 1))
        return false;
    StationSampleInfo first = f.station();
    return f.tree->saveStationTempSampleData(first, StationNumAutoConfig{}, 0) && f.record(RunFixture::task(1, "Hx,E1"), 2);
}

const char *undoKinds = "flush,remove,truncate";

// How many waits for the disk, removals and truncations under the data folder a save of the
// second recording makes; its last one is the wait for the disk before the database commits.
int undoKindsOfASave()
{
    RunFixture f;
    if (!recordSecond(f))
        return 0;
    IoFaults::arm(f.dataDir(), INT_MAX, IoFaults::Mode::Once, undoKinds);
    StationSampleInfo record = f.station();
    const bool saved = f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0);
    const int counted = IoFaults::disarm();
    return saved ? counted : 0;
}

// What the operator is told of a read the medium failed: an error of the medium (the system's, or
// SQLite's words for it where the system's was lost with the connection), never damage, a backup,
// another file or another program. Empty when it is so.
QString misreadMediumError(const QString &told)
{
    for (const char *untrue : {"已损坏", "备份", "不是工程数据库", "放回", "另一个程序", "进程号", "关闭那个"}) {
        if (told.contains(QString::fromUtf8(untrue)))
            return "says " + QString::fromUtf8(untrue) + ": " + told;
    }
    const bool named = told.contains(qt_error_string(EIO)) || told.contains("disk I/O error");
    if (!named || !told.contains(QString::fromUtf8("恢复正常")))
        return "names no error of the medium: " + told;
    return QString();
}

// A refusal for a medium that errs: it says to try again once the medium answers, or names the
// system's error, and never speaks of damage or of another file.
bool refusedAsMediumError(const QString &told)
{
    for (const char *untrue : {"已损坏", "备份", "不是工程数据库", "格式不正确"}) {
        if (told.contains(QString::fromUtf8(untrue)))
            return false;
    }
    return told.contains(QString::fromUtf8("恢复正常")) || told.contains(qt_error_string(EIO));
}

// The faults end when the settling of a kept record ends; settlingFaults then holds how many
// operations it counted.
int settlingFaults = 0;

void endFaultsWhenSettled(const char *step)
{
    if (qstrcmp(step, "settled") == 0 && IoFaults::armed())
        settlingFaults = IoFaults::disarm();
}

// Makes the change (arming the faults first, an opening once its database is open); whether it
// went through. told: what the operator was told last; next: the station's number after it.
bool attemptChange(RunFixture &f, const QString &change, double *next, QString *told, const std::function<void()> &arm)
{
    const int asked = f.prompt.count();
    if (arm && change != "opening")
        arm();
    bool done = false;
    if (change == "station rename") {
        done = f.renameFirst(true, 130);
        *next = 130;
    } else if (change == "line rename") {
        done = f.renameFirst(false, 7);
    } else if (change == "conversion") {
        done = f.tree->convertLineDirectionYToX(0);
    } else if (change == "recalculation") {
        QSignalSpy selected(f.tree.get(), &DataModel_Index::signalSelectStation);
        f.doubleClick(f.stationItem(0));
        f.tree->reCalcStationImpedanceData();
        done = f.prompt.count() == asked && QTest::qWaitFor([&]() { return selected.count() == 2; }, 10000);
    } else if (change == "export") {
        QSignalSpy exported(f.tree.get(), &DataModel_Index::floatDataExported);
        done = f.tree->getStationFloatData(0, 0) && exported.wait(10000);
    } else if (change == "read-back lookup") {
        // The lookup itself goes on; the record it could not settle refuses the read-back's save.
        bool built = false;
        f.tree->buildStoredRecordingIndex([&](const StoredRecordingIndex &) { built = true; });
        done = QTest::qWaitFor([&]() { return built; }, 10000)
               && !QFileInfo::exists(ProjectJournal::pathIn(f.projectDir()));
    } else if (change == "opening") {
        // The project opens, telling what it could not put back; done once it put the record back.
        done = f.reopen(arm) && !QFileInfo::exists(ProjectJournal::pathIn(f.projectDir()));
    } else {
        StationSampleInfo again = f.station();
        done = f.record(RunFixture::task(1, "Hx,E1"), 3) && f.tree->saveStationTempSampleData(again, StationNumAutoConfig{}, 0, told);
    }
    if (f.prompt.count() > asked)
        *told = f.prompt.last().text;
    return done;
}

} // namespace

class TestIoErr : public QObject
{
    Q_OBJECT

private slots:
    void everyOperationFailsInTurn_data();
    void everyOperationFailsInTurn();
    void changeAfterASaveWhoseUndoFailed_data();
    void changeAfterASaveWhoseUndoFailed();
    void everyLockOfAChangeFailsInTurn_data();
    void everyLockOfAChangeFailsInTurn();
    void renameWithUnreadableConfig_data();
    void renameWithUnreadableConfig();
    void everyReadOfAnOpeningFailsInTurn_data();
    void everyReadOfAnOpeningFailsInTurn();
    void everyReadOfASaveFailsInTurn();
    void fileSystemWithoutLocks_data();
    void fileSystemWithoutLocks();
    void floatExportFailsInTurn_data();
    void floatExportFailsInTurn();
    void digestOfAFileWhoseStatusReadFails();
};

void TestIoErr::everyOperationFailsInTurn_data()
{
    QTest::addColumn<bool>("persist");
    QTest::newRow("one operation fails") << false;
    QTest::newRow("every operation from there on fails") << true;
}

void TestIoErr::everyOperationFailsInTurn()
{
    QFETCH(bool, persist);
    const IoFaults::Mode mode = persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once;
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        RunFixture f;
        QVERIFY(prepare(f));
        const QString database = f.sql(tables);
        const QStringList data = f.listing(f.dataDir());
        const QStringList temp = f.listing(f.tempDir());

        IoFaults::arm(f.root, failAt, mode);
        QString reason;
        const bool saved = saveRun(f, &reason);
        const int operations = IoFaults::disarm();
        const QString failed = IoFaults::failed().value(0);
        const QByteArray where = QString("operation %1 (%2): %3").arg(failAt).arg(failed, reason).toUtf8();

        if (!saved) {
            ++refused;
            QVERIFY2(!reason.isEmpty(), where.constData());
            QVERIFY2(f.listing(f.tempDir()) == temp, where.constData());
            QCOMPARE(f.tree->getTempSamples().size(), 1);
            // A medium that stays failing keeps what it was left with until it works again.
            if (!persist) {
                QVERIFY2(f.sql(tables) == database, where.constData());
                QVERIFY2(f.listing(f.dataDir()) == data, where.constData());
            }
            // The same run saved again, the medium working.
            QString again;
            QVERIFY2(saveRun(f, &again), (where + " / again: " + again.toUtf8()).constData());
        }
        const QString whole = storedWhole(f);
        QVERIFY2(whole.isEmpty(), (where + " / " + whole.toUtf8()).constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(refused > 10);
}

void TestIoErr::changeAfterASaveWhoseUndoFailed_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("fault");
    const char *changes[] = {"station rename", "line rename", "conversion", "recalculation", "export",
                             "read-back lookup", "save", "opening"};
    for (const char *change : changes) {
        // The medium still fails every removal, truncation and wait for the disk.
        QTest::addRow("%s, medium erring", change) << change << "erring";
        // Each read, status read or lock operation of the settling fails in turn.
        for (const char *kind : {"read", "stat", "lock"})
            QTest::addRow("%s, each %s in turn", change, kind) << change << kind;
        // Every read of the record ends at once without an error, and its status reads fail from
        // each in turn on.
        QTest::addRow("%s, short reads, status reads failing", change) << change << "short read";
    }
}

// The save of station 100's second recording fails at its last wait for the disk, and its undo
// fails too: the medium errs for a while (every removal, truncation and wait for the disk fails),
// then works again but for one operation. The record stays, with the failed save's copies and its
// row in config.ini. Every change settles the record before it looks at the folders: while the
// medium errs, or fails a read, status read or lock of the settling, or answers the record's reads
// with nothing while its status reads fail, it is refused, saying so, changes nothing and keeps
// the record (a read that failed, or whose length is not known, is never taken for "nothing there");
// once the medium works it goes through on the project as the database has it, the folders match
// the database, and the next save into the station goes through.
void TestIoErr::changeAfterASaveWhoseUndoFailed()
{
    QFETCH(QString, change);
    QFETCH(QString, fault);
    const int lastWait = undoKindsOfASave();
    QVERIFY(lastWait > 0);
    for (int failAt = 1;; ++failAt) {
        RunFixture f;
        QVERIFY(recordSecond(f));
        const QString record = ProjectJournal::pathIn(f.projectDir());
        IoFaults::arm(f.dataDir(), lastWait, IoFaults::Mode::Persist, undoKinds);
        StationSampleInfo station = f.station();
        QString reason;
        QVERIFY(!f.tree->saveStationTempSampleData(station, StationNumAutoConfig{}, 0, &reason));
        QVERIFY2(QFileInfo::exists(record), qPrintable(reason));
        QVERIFY2(f.folderMismatch().contains("Station 100: 2 rows"), qPrintable(f.folderMismatch()));
        f.tree->clearTempSampleData();
        if (fault != "erring")
            IoFaults::disarm();

        const QStringList erring = f.listing(f.dataDir());
        double next = 100;
        // The settling's operations of the kind are counted until it ends.
        settlingFaults = 0;
        ProjectJournal::setStepHook(endFaultsWhenSettled);
        const bool done = attemptChange(f, change, &next, &reason, [&]() {
            if (fault == "short read") {
                IoFaults::arm(record, failAt, IoFaults::Mode::Persist, "stat");
                IoFaults::armAlso(record, 1, IoFaults::Mode::Persist, "read", IoFaults::endOfFile);
            } else if (fault != "erring") {
                IoFaults::arm(f.projectDir(), failAt, IoFaults::Mode::Once, qPrintable(fault));
            }
        });
        ProjectJournal::setStepHook(nullptr);
        const int counted = IoFaults::armed() ? IoFaults::disarm() : settlingFaults;
        const QString failed = IoFaults::failed().value(0);
        const QByteArray where = QString("%1 %2 of %3 (%4): %5").arg(fault).arg(failAt).arg(counted).arg(failed, reason).toUtf8();
        if (fault == "erring" || QFileInfo::exists(record)) {
            QVERIFY2(!done && QFileInfo::exists(record), where.constData());
            // An undo cut off part way has put back some files; the kept record finishes it.
            QVERIFY2(fault != "erring" || f.listing(f.dataDir()) == erring, where.constData());
            // Told as an error of the medium, never as damage; a record that could not be read is
            // named, with the system's error, or, read short without one, with the bytes read. The
            // lookup tells nothing: the read-back's save does.
            if (change != "read-back lookup") {
                const bool readShort = fault == "short read" && reason.contains(QString::fromUtf8("读到0字节"));
                QVERIFY2(refusedAsMediumError(reason), where.constData());
                QVERIFY2(!failed.endsWith(record)
                             || (reason.contains(record) && (readShort || reason.contains(qt_error_string(EIO)))),
                         where.constData());
            }
            QVERIFY2(attemptChange(f, change, &next, &reason, nullptr), (where + " / again: " + reason.toUtf8()).constData());
        }
        QVERIFY2(!QFileInfo::exists(record), where.constData());
        QVERIFY2(f.folderMismatch().isEmpty(), (where + " / " + f.folderMismatch().toUtf8()).constData());
        if (change != "line rename") {
            QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 4, next));
            StationSampleInfo later = f.station(next);
            QVERIFY2(f.tree->saveStationTempSampleData(later, StationNumAutoConfig{}, 0, &reason),
                     (where + " / next save: " + reason.toUtf8()).constData());
            QVERIFY2(f.folderMismatch().isEmpty(), (where + " / " + f.folderMismatch().toUtf8()).constData());
        }
        if (fault == "erring" || counted < failAt)
            break;
    }
}

void TestIoErr::everyLockOfAChangeFailsInTurn_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("changed"); // what the query gives once the change is in the database
    QTest::newRow("save") << "save" << "SELECT count(*) FROM Data_SampleData" << "2";
    QTest::newRow("station rename") << "station rename" << "SELECT StationNum FROM Data_Station" << "130.0";
    QTest::newRow("line rename") << "line rename" << "SELECT LineName FROM Data_Line" << "7";
}

// A save or rename on a medium that fails one lock operation (the database's own among them), each
// in turn. A commit whose letting go of the locks failed has committed all the same: a change is
// in the database whenever it is told done, and once any record it left is settled the station
// folders match the database.
void TestIoErr::everyLockOfAChangeFailsInTurn()
{
    QFETCH(QString, change);
    QFETCH(QString, query);
    QFETCH(QString, changed);
    for (int failAt = 1;; ++failAt) {
        RunFixture f;
        QVERIFY(recordSecond(f));
        if (change != "save")
            f.tree->clearTempSampleData();
        QString reason;
        StationSampleInfo station = f.station();
        IoFaults::arm(f.projectDir(), failAt, IoFaults::Mode::Once, "lock");
        const bool done = change == "save" ? f.tree->saveStationTempSampleData(station, StationNumAutoConfig{}, 0, &reason)
                                           : f.renameFirst(change == "station rename", change == "station rename" ? 130 : 7);
        const int counted = IoFaults::disarm();
        const QByteArray where = QString("lock %1 of %2 (%3): %4")
                                     .arg(failAt)
                                     .arg(counted)
                                     .arg(IoFaults::failed().value(0), f.prompt.count() ? f.prompt.last().text : reason)
                                     .toUtf8();
        QVERIFY2(f.reopen(), where.constData());
        QVERIFY2(!done || f.sql(query) == changed, where.constData());
        QVERIFY2(f.folderMismatch().isEmpty(), (where + " / " + f.folderMismatch().toUtf8()).constData());
        if (counted < failAt)
            break;
    }
}

void TestIoErr::renameWithUnreadableConfig_data()
{
    QTest::addColumn<bool>("station");
    QTest::addColumn<bool>("shortRead"); // or a read that fails
    QTest::newRow("station rename, reads fail") << true << false;
    QTest::newRow("line rename, reads fail") << false << false;
    QTest::newRow("station rename, reads end at once, status reads fail") << true << true;
    QTest::newRow("line rename, reads end at once, status reads fail") << false << true;
}

// A rename while the medium fails every read of the station's sound config.ini, or answers them
// with nothing while its status reads fail: refused as the medium's error, naming the file and the
// system's error (never as a file of the wrong form), nothing changed; once the medium works the
// rename goes through.
void TestIoErr::renameWithUnreadableConfig()
{
    QFETCH(bool, station);
    QFETCH(bool, shortRead);
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 1));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    const QString database = f.sql(tables);
    const QStringList files = f.listing(f.dataDir());
    const QString config = f.dataDir() + "/Line 5/Station 100/config.ini";

    if (shortRead) {
        IoFaults::arm(config, 1, IoFaults::Mode::Persist, "stat");
        IoFaults::armAlso(config, 1, IoFaults::Mode::Persist, "read", IoFaults::endOfFile);
    } else {
        IoFaults::arm(config, 1, IoFaults::Mode::Persist, "read");
    }
    const bool renamed = f.renameFirst(station, station ? 130 : 7);
    IoFaults::disarm();
    QVERIFY(!renamed);
    const QString told = f.prompt.last().text;
    QVERIFY2(told.contains(QDir::toNativeSeparators(config)) && told.contains(qt_error_string(EIO))
                 && !told.contains(QString::fromUtf8("格式不正确")),
             qPrintable(told));
    QCOMPARE(f.sql(tables), database);
    QCOMPARE(f.listing(f.dataDir()), files);

    QVERIFY2(f.renameFirst(station, station ? 130 : 7), qPrintable(f.prompt.last().text));
    QVERIFY2(f.folderMismatch().isEmpty(), qPrintable(f.folderMismatch()));
}

void TestIoErr::everyReadOfAnOpeningFailsInTurn_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("persist");
    QTest::newRow("one read fails") << "read" << false;
    QTest::newRow("every read from there on fails") << "read" << true;
    QTest::newRow("one status read fails") << "stat" << false;
    QTest::newRow("every status read from there on fails") << "stat" << true;
}

// A sound project on a medium that fails a read or a status read while it is opened (each in turn,
// or every one from there on): the opening either goes through, showing the whole project, or is
// refused as an error of the medium, with the path and the system's error; the next opening, the medium
// working, shows the project as it was, and leaves no lock of its own behind.
void TestIoErr::everyReadOfAnOpeningFailsInTurn()
{
    QFETCH(QString, operation);
    QFETCH(bool, persist);
    RunFixture f;
    QVERIFY(prepare(f));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{25, false}, 0));
    f.tree->closeProject();
    const QString database = f.sql(tables);
    const QStringList files = f.listing(f.dataDir());
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        const int asked = f.prompt.count();
        const bool opened = f.reopen([&]() {
            IoFaults::arm(f.projectDir(), failAt, persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once,
                          qPrintable(operation));
        });
        QCoreApplication::processEvents();
        const int reads = IoFaults::disarm();
        const QByteArray where = operation.toUtf8() + " " + QByteArray::number(failAt) + " of " + QByteArray::number(reads)
                                 + " (" + IoFaults::failed().value(0).toUtf8() + ")";
        for (int i = asked; i < f.prompt.count(); ++i) {
            const QString told = f.prompt.asked.at(i).text;
            QVERIFY2(misreadMediumError(told).isEmpty(), qPrintable(where + ": " + misreadMediumError(told)));
            const QString failedFile = IoFaults::failed().value(0).section(' ', 1);
            QVERIFY2(opened || told.contains(f.projectDir() + "/proj.HMT") || told.contains(failedFile),
                     qPrintable(where + ": " + told));
        }
        if (opened)
            QCOMPARE(f.tree->topLevelItem(0)->childCount(), 3);
        else
            ++refused;
        f.tree->closeProject();
        QVERIFY2(f.reopen(), qPrintable(where + ": " + (f.prompt.count() ? f.prompt.last().text : QString())));
        QCOMPARE(f.tree->topLevelItem(0)->childCount(), 3);
        f.tree->closeProject();
        QCOMPARE(f.sql(tables), database);
        QCOMPARE(f.listing(f.dataDir()), files);
        if (reads < failAt)
            break;
    }
    QVERIFY(refused > 0);
}

// A save into a project on a medium that fails a read on the way, each read in turn: the save
// either goes through or is refused as an error of the medium, never as another file at the
// project's place or as damage, with the run kept; the next save goes through.
void TestIoErr::everyReadOfASaveFailsInTurn()
{
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 1));
    StationSampleInfo first = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(first, StationNumAutoConfig{}, 0));
    int refused = 0;
    int group = 2;
    for (int failAt = 1;; ++failAt) {
        QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), group++));
        IoFaults::arm(f.projectDir(), failAt, IoFaults::Mode::Once, "read");
        StationSampleInfo record = f.station();
        QString reason;
        const bool saved = f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason);
        const int reads = IoFaults::disarm();
        const QByteArray where = "read " + QByteArray::number(failAt) + " of " + QByteArray::number(reads);
        if (!saved) {
            ++refused;
            QVERIFY2(misreadMediumError(reason).isEmpty(), qPrintable(where + ": " + misreadMediumError(reason)));
            QCOMPARE(f.tree->getTempSamples().size(), 1);
            QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason),
                     qPrintable(where + " / again: " + reason));
        }
        QVERIFY2(f.folderMismatch().isEmpty(), qPrintable(where + ": " + f.folderMismatch()));
        if (reads < failAt)
            break;
    }
    QVERIFY(refused > 0);
}

void TestIoErr::fileSystemWithoutLocks_data()
{
    QTest::addColumn<bool>("opening");
    QTest::newRow("opening") << true;
    QTest::newRow("save") << false;
}

// A share that cannot lock files (every lock fails with ENOLCK): the opening, or a save once the
// share lost its locks, is refused, saying that the project's place cannot lock files and that
// the project can be used from the laptop's own disk, never that another program holds it.
void TestIoErr::fileSystemWithoutLocks()
{
    QFETCH(bool, opening);
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), 1));
    StationSampleInfo record = f.station();
    QString told;
    if (opening) {
        QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
        QVERIFY(!f.reopen([&]() { IoFaults::arm(f.projectDir(), 1, IoFaults::Mode::Persist, "lock", ENOLCK); }));
        told = f.prompt.last().text;
    } else {
        IoFaults::arm(f.projectDir(), 1, IoFaults::Mode::Persist, "lock", ENOLCK);
        QVERIFY(!f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &told));
        QCOMPARE(f.tree->getTempSamples().size(), 1);
    }
    IoFaults::disarm();
    QVERIFY2(told.contains(qt_error_string(ENOLCK)) && told.contains("本机硬盘"), qPrintable(told));
    for (const char *untrue : {"另一个程序", "关闭", "已损坏"})
        QVERIFY2(!told.contains(QString::fromUtf8(untrue)), qPrintable(told));
    if (opening)
        QVERIFY(f.reopen());
    else
        QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &told));
    QCOMPARE(f.sql("SELECT count(*) FROM Data_SampleData"), QString("1"));
}

void TestIoErr::floatExportFailsInTurn_data()
{
    everyOperationFailsInTurn_data();
}

// Line 5, station 100 with Hx and E0 recorded, exported once before. An export whose medium fails
// names each file that failed, and leaves none of it; one whose every operation went through says
// so, and its files hold a line per sample.
void TestIoErr::floatExportFailsInTurn()
{
    QFETCH(bool, persist);
    RunFixture f;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0"), 1));
    StationSampleInfo record = f.station();
    QVERIFY(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
    QSignalSpy done(f.tree.get(), &DataModel_Index::floatDataExported);
    QVERIFY(f.tree->getStationFloatData(0, 0) && done.wait(10000));
    const QStringList exported = QDir(f.exportDir()).entryList(QDir::Files);
    QCOMPARE(exported.size(), 2);
    const QString station = f.dataDir() + "/Line 5/Station 100/";
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        IoFaults::arm(f.projectDir(), failAt, persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once);
        QVERIFY(f.tree->getStationFloatData(0, 0) && done.wait(10000));
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QString text = f.prompt.last().text;
        const QByteArray where = QString("operation %1 (%2): %3").arg(failAt).arg(failed.join(", "), text).toUtf8();
        if (failed.isEmpty()) {
            QVERIFY2(text.startsWith(QString::fromUtf8("线5点100浮点数据已经导出！")), where.constData());
        } else {
            ++failures;
            QVERIFY2(text.startsWith(QString::fromUtf8("线5点100浮点数据导出未完成")), where.constData());
        }
        const QString failedPart = text.section(QString::fromUtf8("没有留下导出文件："), 1).section("\n\n", 0, 0);
        for (const QString &name : exported) {
            const QString channel = station + name.left(name.indexOf("_FloatData.txt")) + ".ats";
            const bool named = failedPart.contains(QDir::toNativeSeparators(channel) + QString::fromUtf8("（"));
            const QString output = f.exportDir() + "/" + name;
            if (!named)
                QVERIFY2(TestFiles::read(output).count('\n') == TestFiles::read(channel).size() / 4, where.constData());
            else if (!persist)
                QVERIFY2(!QFileInfo::exists(output), where.constData());
        }
        if (!persist)
            QVERIFY2(QDir(f.exportDir()).entryList(QDir::Files).size() <= 2, where.constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 4);
}

// A held recording's channel file whose status read fails gives no digest (its length would be
// taken for 0, and the recording for another one): the read-back doubts it, naming the error.
void TestIoErr::digestOfAFileWhoseStatusReadFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("channel.ats");
    QVERIFY(TestFiles::write(path, QByteArray(1000, 'x')));
    RecordingDigest digest;
    QString error;
    IoFaults::arm(path, 1, IoFaults::Mode::Persist, "stat");
    const bool added = digest.addFile(path, &error);
    IoFaults::disarm();
    QVERIFY(!added);
    QVERIFY2(error.contains(path) && error.contains(qt_error_string(EIO)), qPrintable(error));
    QVERIFY2(digest.addFile(path, &error), qPrintable(error));
}

QTEST_MAIN(TestIoErr)
#include "tst_ioerr.moc"
