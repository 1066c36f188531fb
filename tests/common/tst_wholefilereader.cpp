// The one reader of the program's own files: a file read whole, or a failure that names the file
// and the reason; never a shorter or an empty file, and "not there" only for a file not there.
#include "IoFaults.h"

#include "common/WholeFileReader.h"

#include <QtTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

class TestWholeFileReader : public QObject
{
    Q_OBJECT
private slots:
    void readsWholeOrTellsWhy_data();
    void readsWholeOrTellsWhy();
    void mediumFaultsFromEachReadOn_data();
    void mediumFaultsFromEachReadOn();
    void openFileReadFromItsStartKeepingItsPosition();
};

void TestWholeFileReader::readsWholeOrTellsWhy_data()
{
    QTest::addColumn<QString>("name"); // under the folder, which holds "file" (1000 bytes) and "empty"
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    using S = WholeFileReader::Status;
    QTest::newRow("a file") << "file" << WholeFileReader::defaultLimit << int(S::Read) << "";
    QTest::newRow("an empty file") << "empty" << WholeFileReader::defaultLimit << int(S::Read) << "";
    QTest::newRow("not there") << "none" << WholeFileReader::defaultLimit << int(S::Missing) << "";
    QTest::newRow("below a file") << "file/below" << WholeFileReader::defaultLimit << int(S::Missing) << "";
    QTest::newRow("a folder") << "." << WholeFileReader::defaultLimit << int(S::Failed) << "不是文件";
    QTest::newRow("longer than the limit") << "file" << qint64(999) << int(S::TooLarge) << "文件大于999字节";
    QTest::newRow("as long as the limit") << "file" << qint64(1000) << int(S::Read) << "";
}

void TestWholeFileReader::readsWholeOrTellsWhy()
{
    QFETCH(QString, name);
    QFETCH(qint64, limit);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QByteArray bytes(1000, 'x');
    QVERIFY(writeFile(dir.filePath("file"), bytes) && writeFile(dir.filePath("empty"), QByteArray()));
    const WholeFileReader reader = WholeFileReader::read(dir.filePath(name), limit);
    QCOMPARE(int(reader.status()), status);
    QCOMPARE(reader.reason(), reason);
    QCOMPARE(reader.bytes(), reader.ok() ? (name == "file" ? bytes : QByteArray()) : QByteArray());
    if (!reason.isEmpty())
        QCOMPARE(reader.failure(), dir.filePath(name) + "：" + reason);
}

void TestWholeFileReader::mediumFaultsFromEachReadOn_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::newRow("opening fails") << "open" << EIO;
    QTest::newRow("status read fails") << "stat" << EIO;
    QTest::newRow("read fails") << "read" << EIO;
    QTest::newRow("read ends at once") << "read" << IoFaults::endOfFile;
    QTest::newRow("opening refused") << "open" << EACCES;
}

// A file of 3 MB read while the medium fails each operation of the kind from the n-th on: a
// failure naming the file and the system's error (or the bytes read against the length), never a
// shorter file; then, the medium sound, the file whole.
void TestWholeFileReader::mediumFaultsFromEachReadOn()
{
    QFETCH(QString, operation);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QString path = dir.filePath("record.ini");
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * 1024 * 1024; ++i)
        bytes += QByteArray::number(i) + '\n';
    QVERIFY(writeFile(path, bytes));
    int failed = 0;
    for (int failAt = 1;; ++failAt) {
        IoFaults::arm(path, failAt, IoFaults::Mode::Persist, qPrintable(operation), error);
        const WholeFileReader reader = WholeFileReader::read(path);
        const int counted = IoFaults::disarm();
        const QByteArray where = QByteArray::number(failAt) + " of " + QByteArray::number(counted) + ": "
                                 + reader.failure().toUtf8();
        // A read that ends at once where the file ends anyway tells the truth.
        if (reader.ok()) {
            QVERIFY2(reader.bytes() == bytes, where.constData());
            if (counted < failAt)
                break;
            continue;
        }
        ++failed;
        QCOMPARE(int(reader.status()), int(WholeFileReader::Status::Failed));
        QVERIFY(reader.bytes().isEmpty());
        const QString expected = error == IoFaults::endOfFile ? QString("文件有%1字节").arg(bytes.size())
                                                              : qt_error_string(error);
        QVERIFY2(reader.failure().startsWith(path + "：") && reader.reason().contains(expected), where.constData());
        QCOMPARE(reader.systemError(), error == IoFaults::endOfFile ? 0 : error);
    }
    QVERIFY(failed > 0);
}

// A file open for reading and writing is read from its start while its position stays; a status
// read that fails on it is told as such.
void TestWholeFileReader::openFileReadFromItsStartKeepingItsPosition()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QVERIFY(writeFile(path, "first\nsecond\n"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(6));
    const WholeFileReader reader = WholeFileReader::readOpen(file);
    QVERIFY(reader.ok());
    QCOMPARE(reader.bytes(), QByteArray("first\nsecond\n"));
    QCOMPARE(file.pos(), qint64(6));
    QCOMPARE(file.readAll(), QByteArray("second\n"));

    IoFaults::arm(path, 1, IoFaults::Mode::Persist, "stat");
    const WholeFileReader failing = WholeFileReader::readOpen(file);
    IoFaults::disarm();
    QVERIFY(!failing.ok() && failing.reason() == qt_error_string(EIO));

    QFile closed(path);
    QCOMPARE(WholeFileReader::readOpen(closed).systemError(), EBADF);
}

QTEST_MAIN(TestWholeFileReader)
#include "tst_wholefilereader.moc"
