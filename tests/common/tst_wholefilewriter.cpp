// The one writer of the program's own files, its every file operation failing in turn (once, and
// from there on): a write either puts the whole new file in place or keeps the old one and says
// why, and leaves no new file of its own behind.
#include "IoFaults.h"

#include "common/WholeFileWriter.h"

#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestWholeFileWriter : public QObject
{
    Q_OBJECT
private slots:
    void everyOperationFailsInTurn_data();
    void everyOperationFailsInTurn();
    void newFileTakesOnlyAFreeName();
    void permissionsOfTheFileReplaced();
};

void TestWholeFileWriter::everyOperationFailsInTurn_data()
{
    QTest::addColumn<bool>("persist");
    QTest::newRow("one operation fails") << false;
    QTest::newRow("every operation from there on fails") << true;
}

void TestWholeFileWriter::everyOperationFailsInTurn()
{
    QFETCH(bool, persist);
    const QByteArray old("old settings\n");
    const QByteArray part(5000, 'n');
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        QTemporaryDir root;
        const QString folder = root.filePath("app");
        const QString path = folder + "/settings.ini";
        QVERIFY(QDir().mkpath(folder) && writeFile(path, old));

        IoFaults::arm(root.path(), failAt, persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once);
        QString error;
        bool written = false;
        {
            WholeFileWriter writer(path);
            written = writer.open() && writer.write(part) && writer.write(part) && writer.commit();
            error = writer.errorString();
        }
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QByteArray where = QString("operation %1 (%2): %3").arg(failAt).arg(failed.join(", "), error).toUtf8();

        // Every operation of the writer matters: none fails unseen.
        QVERIFY2(written == failed.isEmpty(), where.constData());
        const QByteArray now = contents(path);
        if (written) {
            QCOMPARE(now, part + part);
        } else {
            ++failures;
            QVERIFY2(!error.isEmpty(), where.constData());
            // Once renamed, only the folder's flush can fail: the file is then the new one, whole.
            const bool folderUnflushed = failed.first() == "flush " + folder;
            QVERIFY2(now == old || (folderUnflushed && now == part + part), where.constData());
        }
        if (!persist)
            QVERIFY2(QDir(folder).entryList(QDir::Files) == QStringList{"settings.ini"}, where.constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 5);
}

// An earlier file is never replaced where the new one is to take only a free name: the new file
// waits until the name is free, and is then put there whole.
void TestWholeFileWriter::newFileTakesOnlyAFreeName()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("syslog.txt");
    QVERIFY(writeFile(path, "earlier"));
    WholeFileWriter writer(path);
    QVERIFY(writer.open() && writer.write("new log"));
    QVERIFY(!writer.commit(WholeFileWriter::Earlier::Keep));
    QVERIFY(writer.earlierInTheWay());
    QCOMPARE(contents(path), QByteArray("earlier"));

    QVERIFY(WholeFileWriter::renameWithoutReplacing(path, dir.filePath("aside.txt")));
    QVERIFY(!WholeFileWriter::renameWithoutReplacing(writer.newFilePath(), dir.filePath("aside.txt")));
    QCOMPARE(errno, EEXIST);
    QVERIFY(writer.commit(WholeFileWriter::Earlier::Keep));
    QCOMPARE(contents(path), QByteArray("new log"));
    QCOMPARE(contents(dir.filePath("aside.txt")), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"aside.txt", "syslog.txt"}));
}

// The new file takes the permissions of the one it replaces; while a status read of that one fails
// they are not known, and nothing is written.
void TestWholeFileWriter::permissionsOfTheFileReplaced()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("record.ini");
    QVERIFY(writeFile(path, "earlier"));
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QVERIFY(QFile::setPermissions(path, own));
    IoFaults::arm(path, 1, IoFaults::Mode::Persist, "stat");
    QString error;
    const bool written = WholeFileWriter::writeWhole(path, "new", &error);
    IoFaults::disarm();
    QVERIFY(!written);
    QCOMPARE(error, qt_error_string(EIO));
    QCOMPARE(contents(path), QByteArray("earlier"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"record.ini"});

    QVERIFY(WholeFileWriter::writeWhole(path, "new", &error));
    QCOMPARE(contents(path), QByteArray("new"));
    QCOMPARE(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser), own);
}

QTEST_MAIN(TestWholeFileWriter)
#include "tst_wholefilewriter.moc"
