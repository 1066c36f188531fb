#include "Holder.h"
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

} // namespace

class TestLock : public QObject
{
    Q_OBJECT

private slots:
    void secondProgramRefused_data();
    void secondProgramRefused();
    void deadHolderTakenOver();
    void abandonedLockTakenOver_data();
    void abandonedLockTakenOver();
    void ownLockOfACopiedProject();
    void abandonedLockTakenOverByOneOfTwo();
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

void TestLock::abandonedLockTakenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("takenOver");
    QTest::newRow("empty, left by a power cut") << QByteArray() << 3600 << true;
    QTest::newRow("zeros, left by a pulled medium") << QByteArray(64, '\0') << 60 << true;
    QTest::newRow("empty, being written just now") << QByteArray() << 0 << false;
}

// A lock file no program holds, as a power cut or a pulled medium leaves it just after the
// project was opened: taken over without a word. One that may still be being written is refused,
// saying when it may be deleted.
void TestLock::abandonedLockTakenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(int, ageSeconds);
    QFETCH(bool, takenOver);
    RunFixture f;
    saveStation(f, 1);
    f.tree.reset();
    const QString lock = ProjectLock::pathFor(f.projectDir() + "/proj.HMT");
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }

    QCOMPARE(f.open(), takenOver);
    if (takenOver) {
        QCOMPARE(f.prompt.count(), 0);
        saveStation(f, 2);
        f.tree->closeProject();
        QVERIFY(!QFileInfo::exists(lock));
        return;
    }
    QCOMPARE(f.prompt.count(), 1);
    QVERIFY2(f.prompt.last().text.contains("可删除锁文件" + QDir::toNativeSeparators(lock)), qPrintable(f.prompt.last().text));
    QCOMPARE(TestFiles::read(lock), content);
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
    {
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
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

QTEST_MAIN(TestLock)
#include "tst_lock.moc"
