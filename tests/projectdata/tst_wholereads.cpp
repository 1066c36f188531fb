// Files of the program's own that it acts on are read whole or not at all: a status read that
// fails, a read that fails or one that ends at once never makes a file look empty, shorter or the
// program's own. A failed project creation's leftovers, and the configuration sent to the instrument.
#include "IoFaults.h"
#include "TestFiles.h"

#include "link/LibCom.h"
#include "projectdata/FailedProjectCreation.h"
#include "projectdata/ProjectFolder.h"

#include <QtTest>

class TestWholeReads : public QObject
{
    Q_OBJECT

private slots:
    void failedCreationLeftovers();
    void projectConfigurationSent_data();
    void projectConfigurationSent();
};

// A failed creation left its database and projectConfig.ini; the medium fails the status reads and
// the removal of projectConfig.ini: it stays listed as left, never forgotten as gone. The crew then
// puts a file of its own at that name: whether its status reads fail or not, it is never taken for
// the one the creation left.
void TestWholeReads::failedCreationLeftovers()
{
    QTemporaryDir dir;
    const QString database = dir.filePath("proj.HMT");
    const QString config = ProjectFolder::projectConfigPath(dir.path());
    QVERIFY(TestFiles::write(database, "made") && TestFiles::write(config, "made"));
    FailedProjectCreation creation(database, false);

    IoFaults::arm(config, 1, IoFaults::Mode::Persist, "stat,remove");
    const bool removed = creation.removeLeftovers();
    IoFaults::disarm();
    QVERIFY(!removed);
    QCOMPARE(creation.left(), QStringList{config});
    QVERIFY(!QFileInfo::exists(database));

    QVERIFY(QFile::remove(config) && TestFiles::write(config, "the crew's"));
    for (const bool statusReadsFail : {true, false}) {
        if (statusReadsFail)
            IoFaults::arm(config, 1, IoFaults::Mode::Persist, "stat");
        const bool gone = creation.removeLeftovers();
        IoFaults::disarm();
        QCOMPARE(TestFiles::read(config), QByteArray("the crew's"));
        QVERIFY(!gone);
        QCOMPARE(creation.left(), QStringList{config});
    }
}

void TestWholeReads::projectConfigurationSent_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("told");
    QTest::newRow("status read fails") << "stat" << EIO << qt_error_string(EIO);
    QTest::newRow("read ends at once") << "read" << IoFaults::endOfFile << QString::fromUtf8("读到0字节，文件有22字节");
    QTest::newRow("read fails") << "read" << EIO << qt_error_string(EIO);
}

// A configuration that cannot be read whole is not sent, a cut or empty one never: the caller is
// told why; once the medium answers it is read whole (and sent when connected).
void TestWholeReads::projectConfigurationSent()
{
    QFETCH(QString, operation);
    QFETCH(int, error);
    QFETCH(QString, told);
    QTemporaryDir dir;
    const QString config = ProjectFolder::projectConfigPath(dir.path());
    QVERIFY(TestFiles::write(config, "ProjectID=P1\r\nName=N\r\n"));
    LibCom link;

    QString unread;
    IoFaults::arm(config, 1, IoFaults::Mode::Persist, qPrintable(operation), error);
    const bool sent = link.sendProjectConfigFile(config, &unread);
    IoFaults::disarm();
    QVERIFY(!sent);
    QCOMPARE(unread, told);

    unread.clear();
    link.sendProjectConfigFile(config, &unread);
    QCOMPARE(unread, QString());
}

QTEST_MAIN(TestWholeReads)
#include "tst_wholereads.moc"
