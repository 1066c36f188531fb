// The project's database file while the project is open: replaced by a backup (copied over it,
// restored into it by sqlite3, or put in its folder's place), or held by another program (a
// database tool reading or writing it). Nothing is written into a file that is not the one opened,
// a held file is said to be held, at once, and neither is ever called damaged.
#include "RunFixture.h"
#include "TestFiles.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace {

QByteArray digest(const QString &path)
{
    return QCryptographicHash::hash(TestFiles::read(path), QCryptographicHash::Sha1).toHex();
}

// The sqlite3 command-line client run once on the file; its error output, empty when it did.
QString sqlite3(const QString &database, const QString &command)
{
    QProcess tool;
    tool.start("sqlite3", {database, command});
    if (!tool.waitForFinished(10000))
        return "sqlite3 did not finish";
    return QString::fromUtf8(tool.readAllStandardError()) + (tool.exitCode() != 0 ? "exit code" : "");
}

bool saveRun(RunFixture &f, double station, QString *reason)
{
    StationSampleInfo record = f.station(station);
    return f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, reason);
}

// The sqlite3 command-line client on the project's file, holding the lock its statements take
// until it ends.
class DatabaseTool
{
public:
    bool hold(const QString &database, const QString &statements)
    {
        tool.start("sqlite3", {database});
        if (!tool.waitForStarted(5000))
            return false;
        tool.write((statements + "\nSELECT 'held';\n").toUtf8());
        while (!tool.readAllStandardOutput().contains("held")) {
            if (!tool.waitForReadyRead(5000))
                return false;
        }
        return true;
    }
    void end()
    {
        if (tool.state() == QProcess::NotRunning)
            return;
        tool.write("ROLLBACK;\n.quit\n");
        tool.closeWriteChannel();
        if (!tool.waitForFinished(5000))
            tool.kill();
        tool.waitForFinished(5000);
    }
    ~DatabaseTool() { end(); }

private:
    QProcess tool;
};

// Saved as a backup before the project's first save, then put back while the project is open.
enum class Restore { CopiedOver, RestoredBySqlite, FolderReplaced };

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT

private slots:
    void backupPutBackWhileOpen_data();
    void backupPutBackWhileOpen();
    void copyOfTheFileAsItIsTakesTheSave();
    void heldByAnotherProgram_data();
    void heldByAnotherProgram();
};

void TestProjectFile::backupPutBackWhileOpen_data()
{
    QTest::addColumn<int>("restore");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("said");
    const QString backup = "同一工程（编号P1）的另一份文件（例如备份的副本）";
    QTest::newRow("noon backup copied over the file") << int(Restore::CopiedOver) << "P1" << backup;
    QTest::newRow("noon backup restored by sqlite3") << int(Restore::RestoredBySqlite) << "P1" << backup;
    QTest::newRow("folder replaced by the noon backup's") << int(Restore::FolderReplaced) << "P1" << backup;
    QTest::newRow("another project copied over the file") << int(Restore::CopiedOver) << "P2" << "另一个工程（编号P2";
}

// The backup lacks the line the next station goes to: that save is refused with what is at the
// project's place, nothing is written into the file there, and the run stays. Once the project
// is opened again (it is now the backup), the same run is saved into it.
void TestProjectFile::backupPutBackWhileOpen()
{
    QFETCH(int, restore);
    QFETCH(QString, projectId);
    QFETCH(QString, said);
    RunFixture f;
    const QString database = f.projectDir() + "/proj.HMT";
    const QString backupFolder = f.root + "/noon";
    TestFiles::copyTree(f.projectDir(), backupFolder);
    if (projectId != "P1")
        QCOMPARE(sqlite3(backupFolder + "/proj.HMT", "UPDATE Data_Project SET ProjectId = 'P2';"), QString());
    QString reason;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 1));
    QVERIFY2(saveRun(f, 100, &reason), qPrintable(reason));
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 2, 120));

    switch (Restore(restore)) {
    case Restore::CopiedOver:
        QVERIFY(TestFiles::write(database, TestFiles::read(backupFolder + "/proj.HMT")));
        break;
    case Restore::RestoredBySqlite:
        QCOMPARE(sqlite3(database, ".restore '" + backupFolder + "/proj.HMT'"), QString());
        break;
    case Restore::FolderReplaced:
        QVERIFY(QDir().rename(f.projectDir(), f.root + "/proj.old"));
        TestFiles::copyTree(backupFolder, f.projectDir());
        break;
    }
    const QByteArray there = digest(database);
    const QStringList data = f.listing(f.dataDir());

    QVERIFY(!saveRun(f, 120, &reason));
    QVERIFY2(reason.contains(said) && reason.contains("数据没有保存，临时数据已保留") && reason.contains("再点“保存”"),
             qPrintable(reason));
    QCOMPARE(digest(database), there);
    QCOMPARE(f.listing(f.dataDir()), data);
    QCOMPARE(f.tree->getTempSamples().size(), 1);

    if (projectId != "P1")
        return;
    QVERIFY(f.reopen());
    QVERIFY2(saveRun(f, 120, &reason), qPrintable(reason));
    QCOMPARE(f.sql("SELECT l.LineName || '/' || s.StationNum FROM Data_Station s JOIN Data_Line l ON s.Data_LineID = l.ID"),
             QString("5/120.0"));
    QVERIFY(f.reopen());
    QCOMPARE(f.tree->topLevelItem(0)->childCount(), 1);
    // A file restored alone leaves the folder of station 100, which it does not know, to the crew.
    const QString orphan = "station folders Line 5/Station 100,Line 5/Station 120, database Line 5/Station 120";
    QCOMPARE(f.folderMismatch(), Restore(restore) == Restore::FolderReplaced ? QString() : orphan);
}

// The project folder copied away after the last save and put back (a copy that is the file as it
// was): the save goes into it, as after a stick pulled and plugged back.
void TestProjectFile::copyOfTheFileAsItIsTakesTheSave()
{
    RunFixture f;
    QString reason;
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 1));
    QVERIFY2(saveRun(f, 100, &reason), qPrintable(reason));
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 2, 120));
    TestFiles::copyTree(f.projectDir(), f.root + "/copy");
    QVERIFY(QDir().rename(f.projectDir(), f.root + "/proj.old"));
    QVERIFY(QDir().rename(f.root + "/copy", f.projectDir()));

    QVERIFY2(saveRun(f, 120, &reason), qPrintable(reason));
    QCOMPARE(f.sql("SELECT StationNum FROM Data_Station"), QString("100.0\n120.0"));
    QVERIFY(f.reopen());
    QCOMPARE(f.folderMismatch(), QString());
}

void TestProjectFile::heldByAnotherProgram_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("when");
    const QStringList holds = {"BEGIN EXCLUSIVE;", "BEGIN IMMEDIATE;", "BEGIN; SELECT count(*) FROM Data_Line;"};
    const QStringList names = {"a tool writing", "a tool in a long write", "a tool reading"};
    for (const QString when : {"opening", "save", "save after the folder was replaced"}) {
        for (int i = 0; i < holds.size(); ++i)
            QTest::newRow(qPrintable(names.at(i) + " at the " + when)) << holds.at(i) << when;
    }
}

// Told as held, within a fraction of a second, naming the file; never as damaged nor with the
// advice to replace the file. Once the tool lets go, the same opening or save goes through.
void TestProjectFile::heldByAnotherProgram()
{
    QFETCH(QString, statements);
    QFETCH(QString, when);
    RunFixture f;
    const QString database = f.projectDir() + "/proj.HMT";
    QVERIFY(f.record(RunFixture::task(1, "Hx,E0,E1"), 1));
    if (when == "opening")
        f.tree->closeProject();
    if (when.contains("replaced")) {
        TestFiles::copyTree(f.projectDir(), f.root + "/copy");
        QVERIFY(QDir().rename(f.projectDir(), f.root + "/proj.old"));
        QVERIFY(QDir().rename(f.root + "/copy", f.projectDir()));
    }
    DatabaseTool tool;
    QVERIFY(tool.hold(database, statements));
    const QByteArray before = digest(database);

    QString told;
    QElapsedTimer clock;
    clock.start();
    if (when == "opening") {
        QVERIFY(!f.reopen());
        told = f.prompt.last().text;
    } else {
        QVERIFY(!saveRun(f, 100, &told));
    }
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed()) + " ms"));
    QVERIFY2(told.contains(QDir::toNativeSeparators(database)) && told.contains("正被另一个程序使用")
                 && !told.contains("已损坏") && !told.contains("替换"),
             qPrintable(told));
    QCOMPARE(digest(database), before);

    tool.end();
    QString reason;
    if (when == "opening")
        QVERIFY(f.reopen());
    QVERIFY2(saveRun(f, 100, &reason), qPrintable(reason));
    QVERIFY(f.reopen());
    QCOMPARE(f.folderMismatch(), QString());
}

QTEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
