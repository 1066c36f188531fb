#include "Holder.h"
#include "IoFaults.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "projectdata/ProjectJournal.h"
#include "projectdata/ProjectLock.h"

#include <QtTest>

namespace {

void saveStation(RunFixture &f, int group)
{
    QVERIFY(f.record(RunFixture::task(1, "Hx,E1"), group));
    StationSampleInfo record = f.station();
    QString reason;
    QVERIFY2(f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason), qPrintable(reason));
}

// A program taking the lock of a database through the lock child on a slow medium.
class Taker
{
public:
    Taker(const QString &database, int flockDelayMs)
    {
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(LOCK_CHILD, {database, QString::number(flockDelayMs)});
    }
    ~Taker()
    {
        child.closeWriteChannel();
        if (!child.waitForFinished(60000))
            child.kill();
    }
    // The next line it prints, without its line end; empty when none came.
    QString nextLine()
    {
        while (!child.canReadLine()) {
            if (!child.waitForReadyRead(60000))
                return QString();
        }
        return QString::fromUtf8(child.readLine()).trimmed();
    }
    // "locked" or "held <refusal>".
    QString outcome()
    {
        QString line = nextLine();
        while (line == "flock")
            line = nextLine();
        return line;
    }
    QProcess child;
};

// A lock file as the toolkit writes it: process id, application, host name, machine and boot id.
QByteArray lockFile(qint64 pid, const QByteArray &host, const QByteArray &machine, const QByteArray &boot)
{
    return QByteArray::number(pid) + "\nprojectdata_lock\n" + host + "\n" + machine + "\n" + boot + "\n";
}

// The id of a process that has ended.
qint64 endedProcess()
{
    QProcess child;
    child.start("true", QStringList());
    const qint64 pid = child.waitForStarted(60000) ? child.processId() : 0;
    child.waitForFinished(60000);
    return pid;
}

void writeOldLock(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
}

const QByteArray otherMachine = "0123456789abcdef0123456789abcdef";
const QByteArray otherBoot = "01234567-89ab-cdef-0123-456789abcdef";

} // namespace

class TestLock : public QObject
{
    Q_OBJECT

private slots:
    void secondProgramRefused_data();
    void secondProgramRefused();
    void deadHolderTakenOver();
    void lockOfThisOrAnotherComputer_data();
    void lockOfThisOrAnotherComputer();
    void incompleteLockRefused_data();
    void incompleteLockRefused();
    void unreadableLockRefused_data();
    void unreadableLockRefused();
    void staleLockOnAnErringMedium_data();
    void staleLockOnAnErringMedium();
    void failedOpeningLeavesNoLockOfItsOwn();
    void ownLockOfACopiedProject();
    void abandonedLockTakenOverByOneOfTwo();
    void guardLeftEmpty_data();
    void guardLeftEmpty();
};

void TestLock::secondProgramRefused_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("step");
    QTest::newRow("project open") << "open" << "";
    QTest::newRow("save held before its commit") << "save" << "synced";
    QTest::newRow("station rename held before its commit") << "rename-station" << "synced";
}

// Another program holds the project, or holds a change just before its database commit: this
// opening is refused, naming the holder, and touches nothing; the change then completes.
void TestLock::secondProgramRefused()
{
    QFETCH(QString, change);
    QFETCH(QString, step);
    RunFixture f;
    saveStation(f, 1);
    f.tree.reset();
    Holder holder(f, change, step);
    QVERIFY(holder.waitHeld());
    QCOMPARE(QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())), change != "open");
    const QStringList files = f.listing(f.projectDir());

    QVERIFY(!f.open());
    QCOMPARE(f.prompt.count(), 1);
    const QString refusal = f.prompt.last().text;
    QVERIFY2(refusal.contains(QString::number(holder.child.processId())), qPrintable(refusal));
    QVERIFY2(refusal.contains(QSysInfo::machineHostName()), qPrintable(refusal));
    QVERIFY2(refusal.contains("可删除锁文件"), qPrintable(refusal));
    QCOMPARE(f.listing(f.projectDir()), files);

    QCOMPARE(holder.finish(), 0);
    QVERIFY(f.open());
    QCOMPARE(f.prompt.count(), 1);
    QVERIFY(!QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())));
    QVERIFY2(f.folderMismatch().isEmpty(), qPrintable(f.folderMismatch()));
    QCOMPARE(f.sql("SELECT count(*) FROM Data_SampleData"), change == "save" ? QString("2") : QString("1"));
    QCOMPARE(f.sql("SELECT StationNum FROM Data_Station"), change == "rename-station" ? QString("130.0") : QString("100.0"));
}

// A holder killed while it holds the project leaves its lock file; the next opening takes it over,
// and closing the project gives the lock up.
void TestLock::deadHolderTakenOver()
{
    RunFixture f;
    saveStation(f, 1);
    f.tree.reset();
    Holder holder(f, "open", "");
    QVERIFY(holder.waitHeld());
    QVERIFY(QFileInfo::exists(ProjectLock::pathFor(f.projectDir() + "/proj.HMT")));
    holder.child.kill();
    QVERIFY(holder.child.waitForFinished(60000));

    QVERIFY(QFileInfo::exists(ProjectLock::pathFor(f.projectDir() + "/proj.HMT")));
    QVERIFY(f.open());
    QCOMPARE(f.prompt.count(), 0);
    f.tree->closeProject();
    QVERIFY(!QFileInfo::exists(ProjectLock::pathFor(f.projectDir() + "/proj.HMT")));
}

void TestLock::lockOfThisOrAnotherComputer_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("another computer") << "another computer" << false;
    QTest::newRow("another computer of this host name and process id") << "same name" << false;
    QTest::newRow("this computer, its process gone") << "ended" << true;
    QTest::newRow("this computer, before a restart") << "restarted" << true;
    QTest::newRow("this host name without machine id, its process gone") << "no machine id" << false;
    QTest::newRow("no host, its process gone") << "no host" << false;
    QTest::newRow("no host but this machine id, its process gone") << "no host, this machine" << false;
}

// A lock this very computer left, its process gone or from before a restart, is taken over without
// a word; one naming another computer's machine identity is refused, naming it, whatever its host
// name, and left as it is. So is one that does not say which computer made it (no host name, or
// no machine identity), whose process does not run here: another computer of the same name, on a
// share that grants each computer its own file locks, may hold it.
void TestLock::lockOfThisOrAnotherComputer()
{
    QFETCH(QString, holder);
    QFETCH(bool, takenOver);
    RunFixture f;
    saveStation(f, 1);
    f.tree.reset();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    const QByteArray host = QSysInfo::machineHostName().toUtf8();
    const qint64 self = QCoreApplication::applicationPid();
    QByteArray content = lockFile(self, host, QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId());
    if (holder == "another computer")
        content = lockFile(4242, "field-laptop-2", otherMachine, otherBoot);
    else if (holder == "same name")
        content = lockFile(self, host, otherMachine, otherBoot);
    else if (holder == "ended")
        content = lockFile(endedProcess(), host, QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId());
    else if (holder == "no machine id")
        content = lockFile(endedProcess(), host, QByteArray(), QByteArray());
    else if (holder == "no host")
        content = lockFile(endedProcess(), QByteArray(), QByteArray(), QByteArray());
    else if (holder == "no host, this machine")
        content = lockFile(endedProcess(), QByteArray(), QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId());
    else
        content = lockFile(self, host, QSysInfo::machineUniqueId(), otherBoot);
    writeOldLock(lock, content);

    QCOMPARE(f.open(), takenOver);
    if (takenOver) {
        QCOMPARE(f.prompt.count(), 0);
        saveStation(f, 2);
        f.tree->closeProject();
        QVERIFY(!QFileInfo::exists(lock));
        return;
    }
    QCOMPARE(f.prompt.count(), 1);
    const QString refusal = f.prompt.last().text;
    QVERIFY2(refusal.contains(QString::fromUtf8(content.split('\n').at(2))) && refusal.contains(content.split('\n').at(0))
                 && refusal.contains("可删除锁文件" + QDir::toNativeSeparators(lock)),
             qPrintable(refusal));
    QCOMPARE(TestFiles::read(lock), content);
}

void TestLock::incompleteLockRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty, as a power cut at its making leaves it") << QByteArray();
    QTest::newRow("zeros, as a pulled medium leaves it") << QByteArray(64, '\0');
    QTest::newRow("cut after the process id") << QByteArray("4242\nprojectdata_lock\n");
}

// A lock file that does not say who holds it proves nothing: the holder may have written it on a
// share that has not shown it yet. The opening is refused, naming the file and when it may be
// deleted, and the file is left as it is.
void TestLock::incompleteLockRefused()
{
    QFETCH(QByteArray, content);
    RunFixture f;
    saveStation(f, 1);
    f.tree.reset();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    writeOldLock(lock, content);

    QVERIFY(!f.open());
    QCOMPARE(f.prompt.count(), 1);
    const QString refusal = f.prompt.last().text;
    QVERIFY2(refusal.contains("确认没有别的程序打开这个工程后，可删除锁文件" + QDir::toNativeSeparators(lock)),
             qPrintable(refusal));
    QCOMPARE(TestFiles::read(lock), content);
}

void TestLock::unreadableLockRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("persist");
    QTest::newRow("one read fails with an I/O error") << "read" << EIO << false;
    QTest::newRow("one read of a share times out") << "read" << ETIMEDOUT << false;
    QTest::newRow("every read fails") << "read" << EIO << true;
    QTest::newRow("one status read fails") << "stat" << EIO << false;
    QTest::newRow("one lock operation fails") << "lock" << EIO << false;
}

// Another computer holds the project on a share that fails a read of its lock file (each read in
// turn, or every one; or each status read or lock operation in turn): the opening is refused, saying that the lock file could not be read and
// what to do once the crew knows that no other program has the project, or naming the holder
// when a later read got through; the lock file is never taken over.
void TestLock::unreadableLockRefused()
{
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(bool, persist);
    RunFixture f;
    saveStation(f, 1);
    f.tree->closeProject();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    const QByteArray content = lockFile(4242, "field-laptop-2", otherMachine, otherBoot);
    writeOldLock(lock, content);
    const QString unreadable = QString("锁文件%1无法读取（%2）").arg(QDir::toNativeSeparators(lock), qt_error_string(error));

    for (int failAt = 1;; ++failAt) {
        const int asked = f.prompt.count();
        const bool opened = f.reopen([&]() {
            IoFaults::arm(f.projectDir(), failAt, persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once,
                          qPrintable(operation), error);
        });
        const int reads = IoFaults::disarm();
        const QByteArray where = operation.toUtf8() + " " + QByteArray::number(failAt) + " of " + QByteArray::number(reads);
        QVERIFY2(!opened, where.constData());
        QCOMPARE(f.prompt.count(), asked + 1);
        const QString refusal = f.prompt.last().text;
        QVERIFY2(refusal.contains("可删除锁文件" + QDir::toNativeSeparators(lock)), qPrintable(where + ": " + refusal));
        QVERIFY2(refusal.contains(unreadable) || (!persist && refusal.contains("field-laptop-2")),
                 qPrintable(where + ": " + refusal));
        QCOMPARE(TestFiles::read(lock), content);
        if (persist || reads < failAt)
            break;
    }
}

void TestLock::staleLockOnAnErringMedium_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("each read in turn") << "read";
    QTest::newRow("each status read in turn") << "stat";
    QTest::newRow("each lock operation in turn") << "lock";
}

// The lock of this computer's ended process on a medium that fails one operation of the opening,
// each in turn: the opening takes it over, or is refused and keeps the lock file as it was; the
// next opening, the medium working, takes it over.
void TestLock::staleLockOnAnErringMedium()
{
    QFETCH(QString, operation);
    RunFixture f;
    saveStation(f, 1);
    f.tree->closeProject();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    const QByteArray content = lockFile(endedProcess(), QSysInfo::machineHostName().toUtf8(),
                                        QSysInfo::machineUniqueId(), QSysInfo::bootUniqueId());
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        writeOldLock(lock, content);
        const int asked = f.prompt.count();
        const bool opened = f.reopen([&]() { IoFaults::arm(f.projectDir(), failAt, IoFaults::Mode::Once, qPrintable(operation)); });
        const int counted = IoFaults::disarm();
        const QByteArray where = operation.toUtf8() + " " + QByteArray::number(failAt) + " of " + QByteArray::number(counted)
                                 + " (" + IoFaults::failed().value(0).toUtf8() + "): "
                                 + (f.prompt.count() > asked ? f.prompt.last().text.toUtf8() : QByteArray());
        if (!opened && TestFiles::read(lock) == content)
            ++refused;
        else
            QVERIFY2(opened || !QFileInfo::exists(lock), where.constData());
        f.tree->closeProject();
        QVERIFY2(!QFileInfo::exists(lock) || TestFiles::read(lock) == content, where.constData());
        if (QFileInfo::exists(lock))
            QVERIFY2(f.reopen(), where.constData());
        f.tree->closeProject();
        QVERIFY2(!QFileInfo::exists(lock), where.constData());
        if (counted < failAt)
            break;
    }
    QVERIFY(operation == "lock" || refused > 0);
}

// An opening that fails while the medium still errs, the lock file unreadable when the project is
// given up, leaves this program no lock of its own: once the medium answers, the project opens
// again, and closing it removes the lock file. A later opening of another project lets such a
// lock go as well, so that no other program is kept out.
void TestLock::failedOpeningLeavesNoLockOfItsOwn()
{
    RunFixture f;
    saveStation(f, 1);
    f.tree->closeProject();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    const auto failOpening = [&]() {
        QVERIFY(!f.reopen([&]() { IoFaults::arm(f.projectDir(), 1, IoFaults::Mode::Persist, "read"); }));
        IoFaults::disarm();
        QVERIFY2(!f.prompt.last().text.contains(QString::number(QCoreApplication::applicationPid())),
                 qPrintable(f.prompt.last().text));
    };

    failOpening();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(f.reopen(), qPrintable(f.prompt.last().text));
    QCOMPARE(f.prompt.count(), 1);
    saveStation(f, 2);
    f.tree->closeProject();
    QVERIFY(!QFileInfo::exists(lock));

    failOpening();
    if (QTest::currentTestFailed())
        return;
    RunFixture other;
    QVERIFY(!QFileInfo::exists(lock));
}

// A project folder copied while this program had it open carries this program's lock: refused
// while this program holds a project, taken over once it holds none.
void TestLock::ownLockOfACopiedProject()
{
    RunFixture copy;
    saveStation(copy, 1);
    copy.tree.reset();
    RunFixture original;
    const QString lock = ProjectLock::pathFor(original.projectDir() + "/proj.HMT");
    const QString copiedLock = ProjectLock::pathFor(copy.projectDir() + "/proj.HMT");
    QVERIFY(QFile::copy(lock, copiedLock));
    QVERIFY(TestFiles::read(copiedLock).startsWith(QByteArray::number(QCoreApplication::applicationPid()) + "\n"));

    // The boxes go to the prompt installed last.
    ScriptedPrompt &prompt = original.prompt;
    QVERIFY(!copy.open());
    QCOMPARE(prompt.count(), 1);
    QVERIFY2(prompt.last().text.contains("可删除锁文件"), qPrintable(prompt.last().text));
    original.tree->closeProject();
    QVERIFY(copy.open());
    QCOMPARE(prompt.count(), 1);
    saveStation(copy, 2);
    copy.tree->closeProject();
    QVERIFY(!QFileInfo::exists(copiedLock));
}

// Two programs find the same abandoned lock on a slow medium, the second while the first is taking
// it over: exactly one holds the project, and the other is told which program does.
void TestLock::abandonedLockTakenOverByOneOfTwo()
{
    QTemporaryDir dir;
    const QString database = dir.path() + "/proj.HMT";
    const QString lock = ProjectLock::pathFor(database);
    writeOldLock(lock, lockFile(endedProcess(), QSysInfo::machineHostName().toUtf8(), QSysInfo::machineUniqueId(),
                                QSysInfo::bootUniqueId()));
    const int flockDelayMs = 1500;
    Taker first(database, flockDelayMs);
    QCOMPARE(first.nextLine(), QString("flock"));
    Taker second(database, flockDelayMs);
    const QString outcomes[] = {first.outcome(), second.outcome()};
    const int winner = outcomes[0] == "locked" ? 0 : 1;
    Taker *takers[] = {&first, &second};
    QCOMPARE(outcomes[winner], QString("locked"));
    const QString &refusal = outcomes[1 - winner];
    QVERIFY2(refusal.startsWith("held ") && refusal.contains(QString::number(takers[winner]->child.processId())),
             qPrintable(refusal));
    QVERIFY(TestFiles::read(lock).startsWith(QByteArray::number(takers[winner]->child.processId()) + "\n"));

    // The loser ends first and leaves the winner's lock file in place.
    takers[1 - winner]->child.closeWriteChannel();
    QVERIFY(takers[1 - winner]->child.waitForFinished(60000));
    QVERIFY(TestFiles::read(lock).startsWith(QByteArray::number(takers[winner]->child.processId()) + "\n"));
}

void TestLock::guardLeftEmpty_data()
{
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("still empty") << false;
    QTest::newRow("another program's since, its reads ending at once") << true;
}

// An opening whose guard file the medium let this program make but neither write nor remove
// leaves it empty. The next opening removes it while it reads empty, whole; one that another
// program has written since is never removed, also when its reads end at once (it would read as
// empty): the opening waits for it and is refused, the guard as that program wrote it.
void TestLock::guardLeftEmpty()
{
    QFETCH(bool, takenOver);
    RunFixture f;
    f.tree->closeProject();
    const QString guard = ProjectLock::pathFor(f.projectDir() + "/proj.HMT") + ".rmlock";
    QVERIFY(f.reopen([&]() { IoFaults::arm(guard, 1, IoFaults::Mode::Persist, "write,remove"); }));
    IoFaults::disarm();
    f.tree->closeProject();
    QCOMPARE(TestFiles::read(guard), QByteArray());

    const QByteArray other = lockFile(4242, "field-laptop-2", otherMachine, otherBoot);
    if (takenOver) {
        QVERIFY(TestFiles::write(guard, other));
        IoFaults::arm(guard, 1, IoFaults::Mode::Persist, "read", IoFaults::endOfFile);
    }
    const bool opened = f.reopen();
    IoFaults::disarm();
    QCOMPARE(opened, !takenOver);
    QCOMPARE(TestFiles::read(guard), takenOver ? other : QByteArray("missing"));
    if (takenOver)
        QVERIFY2(f.prompt.last().text.contains("另一个程序正在打开这个工程"), qPrintable(f.prompt.last().text));
}

QTEST_MAIN(TestLock)
#include "tst_lock.moc"
