// The program's own files written while their medium fails: every file operation of a write fails
// once in turn (and, in a second pass, from there on, as a disk that stays full). Each write puts
// its file in place whole, or keeps the file as it was and tells it; a start that only read the
// settings writes nothing; a new project whose creation failed leaves nothing in its name's way.
#include "IoFaults.h"
#include "OwnFileFixtures.h"
#include "ReadOnlyMount.h"
#include "ScriptedPrompt.h"
#include "TestFiles.h"
#include "WhenShown.h"

#include "common/Global_Variables.h"
#include "dialogs/Dialog_NewProject.h"
#include "mainwindow/InstrumentLogExport.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/TempFolder.h"
#include "mainwindow/UnsavedRunRecord.h"

#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

const char settingsFailure[] = "设置无法保存到文件";

// Rows of a medium that fails the reading of one file from an operation on, and stays failing.
void addNotReadRows()
{
    QTest::addColumn<QByteArray>("kind"); // of the operations counted
    QTest::addColumn<int>("error");
    QTest::newRow("status reads fail") << QByteArray("stat") << EIO;
    QTest::newRow("reads end at once") << QByteArray("read") << IoFaults::endOfFile;
    QTest::newRow("reads fail") << QByteArray("read") << EIO;
    QTest::newRow("openings fail") << QByteArray("open") << EIO;
}

// Rows of a medium that fails once, and of one that stays failing from the failure on.
void addPersistRows()
{
    QTest::addColumn<bool>("persist");
    QTest::newRow("one operation fails") << false;
    QTest::newRow("every operation from there on fails") << true;
}

// "name size" of each entry under the folder, sorted.
QStringList listing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath().mid(folder.size() + 1) + ' ' + QString::number(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

IoFaults::Mode modeOf(bool persist)
{
    return persist ? IoFaults::Mode::Persist : IoFaults::Mode::Once;
}

QString stamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QString();
    return QString("inode %1, modified %2.%3").arg(info.st_ino).arg(info.st_mtim.tv_sec).arg(info.st_mtim.tv_nsec);
}

// The failures were all on the lock file beside the file (its flush, its removal once unlocked),
// which the toolkit's lock lets be: the write itself went through.
bool onlyOnLock(const QStringList &failed, const QString &file)
{
    for (const QString &failure : failed) {
        if (!failure.endsWith(' ' + file + ".lock"))
            return false;
    }
    return true;
}

// A lock file the failing medium would not let go stays beside the file until the toolkit takes
// it over as stale: its time set back past that, as a while after the medium works again.
void ageLeftLock(const QString &file)
{
    QFile lock(file + ".lock");
    if (lock.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
}

struct Creation
{
    bool opened = false;
    int operations = 0;
    QStringList failed;
};

void fillNewProject(Dialog_NewProject *dialog, const QString &survey)
{
    dialog->findChild<QLineEdit *>("lineEdit_ProjectDir")->setText(survey);
    dialog->findChild<QLineEdit *>("lineEdit_ProjectName")->setText("Survey1");
    dialog->findChild<QLineEdit *>("lineEdit_ProjectArea")->setText("Hill");
    dialog->findChild<QLineEdit *>("lineEdit_OperatorName")->setText("Li");
}

// The new-project dialog confirmed, the medium failing from there on.
Creation createProject(MainWindow &window, const QString &survey, int failAt, IoFaults::Mode mode)
{
    Creation creation;
    QSignalSpy opened(&window, &MainWindow::projOpened);
    Dialog_NewProject *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<Dialog_NewProject *>(widget);
    fillNewProject(dialog, survey);
    IoFaults::arm(survey, failAt, mode);
    dialog->findChild<QPushButton *>("btn_Confirm")->click();
    creation.operations = IoFaults::disarm();
    creation.failed = IoFaults::failed();
    creation.opened = opened.count() == 1;
    return creation;
}

// "新建工程" as the operator gives it, on a medium that works.
bool createProjectAgain(MainWindow &window, const QString &survey)
{
    QSignalSpy opened(&window, &MainWindow::projOpened);
    actWhenShown<Dialog_NewProject>(&window, [&](Dialog_NewProject *dialog) {
        fillNewProject(dialog, survey);
        dialog->findChild<QPushButton *>("btn_Confirm")->click();
        if (dialog->isVisible())
            dialog->findChild<QPushButton *>("btn_Cancel")->click();
    });
    window.onSlotNewProjectAction();
    return opened.count() == 1;
}

// The project opened is whole: its header file is there, and it opens again from its files.
QString wholeProject(MainWindow &window, const QString &survey)
{
    const QString path = survey + "/Survey1/Survey1.HMT";
    if (!TestFiles::read(survey + "/Survey1/projectConfig.ini").contains("ProjectName=Survey1\r\n"))
        return "no projectConfig.ini with the header";
    window.onSlotCloseProjectAction();
    QSignalSpy opened(&window, &MainWindow::projOpened);
    window.openProject(path);
    if (opened.count() != 1)
        return "the project does not open again";
    window.onSlotCloseProjectAction();
    return QString();
}

} // namespace

class TestOwnFiles : public QObject
{
    Q_OBJECT
private slots:
    void startWritesOnlyWhatItChanged_data();
    void startWritesOnlyWhatItChanged();
    void settingsSaveFailsInTurn_data();
    void settingsSaveFailsInTurn();
    void settingsFailureToldOnce();
    void settingsNotReadAtTheStartAreNotWritten_data();
    void settingsNotReadAtTheStartAreNotWritten();
    void logStoreFailsInTurn_data();
    void logStoreFailsInTurn();
    void twoExportsIntoOneFolder();
    void savesNeedNoSystemTemporaryFolder_data();
    void savesNeedNoSystemTemporaryFolder();
    void unsavedRunRecordFailsInTurn_data();
    void unsavedRunRecordFailsInTurn();
    void unsavedRunRecordTakesTurns();
    void newProjectFailsInTurn_data();
    void newProjectFailsInTurn();
};

void TestOwnFiles::startWritesOnlyWhatItChanged_data()
{
    addPersistRows();
}

// Settings read whole are not written at all: the file keeps its bytes, its inode and its time.
// A file without the port gets it at the start, through the one writer: whole, or the file as it
// was, the failure told in the start's box.
void TestOwnFiles::startWritesOnlyWhatItChanged()
{
    QFETCH(bool, persist);
    {
        AppRoot folder;
        QVERIFY(TestFiles::write(folder.settings(), sessionSettings()));
        const QString before = stamp(folder.settings());
        ScriptedPrompt prompt;
        { MainWindow window; }
        QCOMPARE(prompt.count(), 0);
        QCOMPARE(stamp(folder.settings()), before);
        QCOMPARE(TestFiles::read(folder.settings()), sessionSettings());
    }
    QByteArray withoutPort = sessionSettings();
    withoutPort.replace("PortNumber=8010\n", "");
    for (int failAt = 1;; ++failAt) {
        AppRoot folder;
        QVERIFY(TestFiles::write(folder.settings(), withoutPort));
        ScriptedPrompt prompt;
        IoFaults::arm(folder.root.path(), failAt, modeOf(persist));
        { MainWindow window; }
        const int operations = IoFaults::disarm();
        const QByteArray where = QString("operation %1 (%2)").arg(failAt).arg(IoFaults::failed().join(", ")).toUtf8();
        const QByteArray now = TestFiles::read(folder.settings());
        if (told(prompt, settingsFailure) == 0)
            QVERIFY2(wholeSettings(now, "25"), (where + ": " + now).constData());
        else
            QVERIFY2(told(prompt, settingsFailure) == 1 && (now == withoutPort || wholeSettings(now, "25")),
                     (where + ": " + now).constData());
        if (operations < failAt)
            break;
    }
}

void TestOwnFiles::settingsSaveFailsInTurn_data()
{
    addPersistRows();
}

// A save (a close, confirmed tasks) whose medium fails keeps the file as it was and tells it; the
// next save that goes through writes it whole.
void TestOwnFiles::settingsSaveFailsInTurn()
{
    QFETCH(bool, persist);
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        AppRoot folder;
        QVERIFY(TestFiles::write(folder.settings(), sessionSettings()));
        ScriptedPrompt prompt;
        MainWindow window;
        window.onSlotSetStationNumAutoConfig({50, true});

        IoFaults::arm(folder.root.path(), failAt, modeOf(persist));
        window.saveSystemConfig();
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QByteArray now = TestFiles::read(folder.settings());
        const QByteArray where = QString("operation %1 (%2): %3")
                                     .arg(failAt)
                                     .arg(failed.join(", "), prompt.count() ? prompt.last().text : QString())
                                     .toUtf8();
        if (prompt.count() == 0) {
            QVERIFY2(onlyOnLock(failed, folder.settings()) && wholeSettings(now, "50"), (where + now).constData());
        } else {
            ++failures;
            QVERIFY2(now == sessionSettings() || (failed.first() == "flush " + folder.app() && wholeSettings(now, "50")),
                     (where + now).constData());
            QVERIFY2(told(prompt, settingsFailure) == 1, (where + now).constData());
            QVERIFY2(prompt.last().text.contains(QDir::toNativeSeparators(folder.settings())), where.constData());
        }
        ageLeftLock(folder.settings());
        window.saveSystemConfig();
        QVERIFY2(wholeSettings(TestFiles::read(folder.settings()), "50"), where.constData());
        if (!persist)
            QVERIFY2(QDir(folder.app()).entryList({"systemConfig.ini*"}, QDir::Files)
                         == QStringList{"systemConfig.ini"}
                         || failed == QStringList{"remove " + folder.settings() + ".lock"},
                     where.constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 2);
}

// A disk that stays full fails the start's write and every save after it: the operator is told
// once; after a save that went through, the failure of the next change is told again.
void TestOwnFiles::settingsFailureToldOnce()
{
    AppRoot folder;
    QByteArray withoutPort = sessionSettings();
    withoutPort.replace("PortNumber=8010\n", "");
    QVERIFY(TestFiles::write(folder.settings(), withoutPort));
    ScriptedPrompt prompt;
    IoFaults::arm(folder.root.path(), 1, IoFaults::Mode::Persist, "write");
    MainWindow window;
    window.onSlotTasksSettingSureClicked({});
    window.saveSystemConfig();
    IoFaults::disarm();
    QCOMPARE(told(prompt, settingsFailure), 1);
    QCOMPARE(TestFiles::read(folder.settings()), withoutPort);

    window.saveSystemConfig();
    QVERIFY(wholeSettings(TestFiles::read(folder.settings()), "25"));
    window.onSlotSetStationNumAutoConfig({50, true});
    IoFaults::arm(folder.root.path(), 1, IoFaults::Mode::Persist, "write");
    window.saveSystemConfig();
    IoFaults::disarm();
    QCOMPARE(told(prompt, settingsFailure), 2);
}

void TestOwnFiles::settingsNotReadAtTheStartAreNotWritten_data()
{
    addNotReadRows();
}

// Settings the medium fails to read at the start are not set aside as unreadable: the start says
// they cannot be read now, the session runs on the defaults and none of its saves writes over the
// file (told once), which keeps every key for the next start.
void TestOwnFiles::settingsNotReadAtTheStartAreNotWritten()
{
    QFETCH(QByteArray, kind);
    QFETCH(int, error);
    int kept = 0;
    for (int failAt = 1;; ++failAt) {
        AppRoot folder;
        QVERIFY(TestFiles::write(folder.settings(), sessionSettings()));
        ScriptedPrompt prompt;
        int operations = 0;
        IoFaults::arm(folder.settings(), failAt, IoFaults::Mode::Persist, kind.constData(), error);
        {
            MainWindow window;
            operations = IoFaults::disarm();
            window.onSlotSetStationNumAutoConfig({50, true});
            window.saveSystemConfig();
        }
        const QByteArray where = QString("operation %1: %2")
                                     .arg(failAt)
                                     .arg(prompt.count() ? prompt.last().text : QString())
                                     .toUtf8();
        if (prompt.count() == 0) {
            // No fault, or one that changed nothing: a read after the file's end finds the end.
            QVERIFY2(wholeSettings(TestFiles::read(folder.settings()), "50"), where.constData());
            if (operations < failAt)
                break;
            continue;
        }
        ++kept;
        QVERIFY2(prompt.count() == 1 && prompt.last().text.contains("此刻无法读取")
                     && prompt.last().text.contains(QDir::toNativeSeparators(folder.settings())),
                 where.constData());
        QVERIFY2(told(prompt, settingsFailure) == 1, where.constData());
        QVERIFY2(TestFiles::read(folder.settings()) == sessionSettings(), where.constData());
        QVERIFY2(!QFile::exists(folder.settings() + ".bad"), where.constData());

        MainWindow next;
        next.onSlotSetStationNumAutoConfig({50, true});
        next.saveSystemConfig();
        QVERIFY2(prompt.count() == 1 && wholeSettings(TestFiles::read(folder.settings()), "50"), where.constData());
    }
    QVERIFY(kept >= 1);
}

void TestOwnFiles::logStoreFailsInTurn_data()
{
    addPersistRows();
}

// A log is told stored only when "syslog.txt" holds it whole, the earlier log then kept beside
// under its time; a failure names the file, which is then as it was (or, when only the wait for
// the folder failed, the new log whole).
void TestOwnFiles::logStoreFailsInTurn()
{
    QFETCH(bool, persist);
    const QByteArray log(5000, 'L');
    const QByteArray earlier("earlier log\n");
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        QTemporaryDir root;
        const QString folder = root.filePath("InstrumentLog");
        const QString path = folder + "/syslog.txt";
        QVERIFY(QDir().mkpath(folder) && TestFiles::write(path, earlier));
        InstrumentLogExport exported;
        exported.begin(folder);
        IoFaults::arm(root.path(), failAt, modeOf(persist));
        exported.store(log.constData(), log.size());
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QByteArray where = QString("operation %1 (%2)").arg(failAt).arg(failed.join(", ")).toUtf8();

        const QStringList aside = QDir(folder).entryList({"syslog-*.txt"}, QDir::Files);
        const bool replaced = TestFiles::read(path) == log && aside.size() == 1 && TestFiles::read(folder + "/" + aside.first()) == earlier;
        const bool kept = TestFiles::read(path) == earlier && aside.isEmpty();
        // A medium that stays failing may keep the earlier log where it was set aside for the new one.
        const bool setAside = persist && !QFile::exists(path) && aside.size() == 1
                              && TestFiles::read(folder + "/" + aside.first()) == earlier;
        if (exported.stored()) {
            QVERIFY2(failed.isEmpty(), where.constData());
            QVERIFY2(replaced, where.constData());
            QVERIFY(exported.storedText().endsWith(QDir::toNativeSeparators(path)));
        } else {
            ++failures;
            QVERIFY2(!failed.isEmpty(), where.constData());
            const QString text = exported.failureText(MaintenanceWait::Answered);
            QVERIFY2(text.startsWith("系统日志保存失败！") && text.contains(QDir::toNativeSeparators(path)),
                     qPrintable(text));
            QVERIFY2(kept || setAside || (failed.first() == "flush " + folder && replaced), where.constData());
        }
        if (!persist)
            QVERIFY2(QDir(folder).entryList(QDir::Files).size() == (replaced ? 2 : 1), where.constData());
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 3);
}

// Two copies of the program in one folder export their logs at the same time: each log is kept
// whole, the later one as "syslog.txt", the earlier beside it.
void TestOwnFiles::twoExportsIntoOneFolder()
{
    QTemporaryDir root;
    const QString folder = root.filePath("InstrumentLog");
    const QByteArray first(3000, 'A');
    const QByteArray second(4000, 'B');
    InstrumentLogExport one;
    InstrumentLogExport other;
    one.begin(folder);
    other.begin(folder);
    one.store(first.constData(), first.size());
    other.store(second.constData(), second.size());
    QVERIFY(one.stored() && other.stored());
    QCOMPARE(TestFiles::read(folder + "/syslog.txt"), second);
    const QStringList aside = QDir(folder).entryList({"syslog-*.txt"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(TestFiles::read(folder + "/" + aside.first()), first);
}

void TestOwnFiles::savesNeedNoSystemTemporaryFolder_data()
{
    QTest::addColumn<QString>("tmpdir"); // under the test's own folder
    QTest::newRow("a file, not a folder") << "file";
    QTest::newRow("a read-only file system") << "readonly";
}

// The settings and the unsaved run's record are written with nothing outside their own folders: a
// system temporary folder that cannot be used costs no write, and nothing is left beside them; a
// new file a killed save left goes, one another copy is writing stays.
void TestOwnFiles::savesNeedNoSystemTemporaryFolder()
{
    QFETCH(QString, tmpdir);
    AppRoot folder;
    const QString records = folder.root.filePath("TempFile");
    QVERIFY(recordingsIn(records, 2) && TestFiles::write(folder.root.filePath("file"), "not a folder"));
    QVERIFY(QDir().mkpath(folder.root.filePath("readonly")));
    ReadOnlyMount readOnly(folder.root.filePath("readonly"));
    if (tmpdir == "readonly" && !readOnly.mounted())
        QSKIP(qPrintable(readOnly.refusal()));
    QByteArray withoutPort = sessionSettings();
    withoutPort.replace("PortNumber=8010\n", "");
    QVERIFY(TestFiles::write(folder.settings(), withoutPort));
    // What a save killed two minutes ago left, and what another copy's save is writing now.
    QFile killed(folder.settings() + ".partial-killed");
    QVERIFY(killed.open(QIODevice::WriteOnly)
            && killed.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime));
    killed.close();
    QVERIFY(TestFiles::write(folder.settings() + ".partial-writing", "[General]\n"));
    ScriptedPrompt prompt;
    QString error;
    bool recorded = false;
    qputenv("TMPDIR", QFile::encodeName(folder.root.filePath(tmpdir)));
    {
        MainWindow window;
        window.onSlotSetStationNumAutoConfig({50, true});
        window.saveSystemConfig();
        recorded = UnsavedRunRecord::write(records, runOf(2), &error);
    }
    qunsetenv("TMPDIR");
    QVERIFY2(prompt.count() == 0, qPrintable(prompt.count() ? prompt.last().text : QString()));
    QVERIFY2(recorded, qPrintable(error));
    QVERIFY(wholeSettings(TestFiles::read(folder.settings()), "50"));
    QCOMPARE(UnsavedRunRecord::read(records).groups.size(), 2);
    QCOMPARE(QDir(folder.app()).entryList({"systemConfig.ini*"}, QDir::Files | QDir::Hidden),
             QStringList({"systemConfig.ini", "systemConfig.ini.partial-writing"}));
    QCOMPARE(QDir(records).entryList({"UnsavedRun.ini*"}, QDir::Files | QDir::Hidden), QStringList{"UnsavedRun.ini"});
}

void TestOwnFiles::unsavedRunRecordFailsInTurn_data()
{
    addPersistRows();
}

// The record follows each group: a write the medium fails keeps the record of the groups before,
// readable, and says so; one that succeeds holds every group.
void TestOwnFiles::unsavedRunRecordFailsInTurn()
{
    QFETCH(bool, persist);
    int failures = 0;
    for (int failAt = 1;; ++failAt) {
        QTemporaryDir root;
        const QString folder = root.filePath("TempFile");
        QVERIFY(recordingsIn(folder, 3));
        QVERIFY(UnsavedRunRecord::write(folder, runOf(2)));
        const QByteArray before = TestFiles::read(folder + "/UnsavedRun.ini");

        IoFaults::arm(root.path(), failAt, modeOf(persist));
        const bool written = UnsavedRunRecord::write(folder, runOf(3));
        const int operations = IoFaults::disarm();
        const QStringList failed = IoFaults::failed();
        const QByteArray where = QString("operation %1 (%2)").arg(failAt).arg(failed.join(", ")).toUtf8();

        const UnsavedRunRecord::Run read = UnsavedRunRecord::read(folder);
        QVERIFY2(read.readable(), (where + ": " + read.fault.toUtf8()).constData());
        if (written) {
            QVERIFY2(onlyOnLock(failed, folder + "/UnsavedRun.ini") && read.groups.size() == 3, where.constData());
        } else {
            ++failures;
            QVERIFY2(!failed.isEmpty(), where.constData());
            QVERIFY2(TestFiles::read(folder + "/UnsavedRun.ini") == before
                         || (failed.first() == "flush " + folder && read.groups.size() == 3),
                     where.constData());
        }
        if (operations < failAt)
            break;
    }
    QVERIFY(failures >= 3);
}

// Two copies writing the record of one folder take turns on its lock: a write waits for the other's,
// and one kept from it for seconds fails, naming the lock, the record as it was kept.
void TestOwnFiles::unsavedRunRecordTakesTurns()
{
    QTemporaryDir root;
    const QString folder = root.filePath("TempFile");
    QVERIFY(recordingsIn(folder, 3));
    QVERIFY(UnsavedRunRecord::write(folder, runOf(2)));
    QLockFile otherCopy(folder + "/UnsavedRun.ini.lock");
    QVERIFY(otherCopy.tryLock(0));
    QString error;
    QVERIFY(!UnsavedRunRecord::write(folder, runOf(3), &error));
    QVERIFY2(error.contains(folder + "/UnsavedRun.ini.lock"), qPrintable(error));
    QCOMPARE(UnsavedRunRecord::read(folder).groups.size(), 2);
    otherCopy.unlock();
    QVERIFY2(UnsavedRunRecord::write(folder, runOf(3), &error), qPrintable(error));
    QCOMPARE(UnsavedRunRecord::read(folder).groups.size(), 3);
}

void TestOwnFiles::newProjectFailsInTurn_data()
{
    QTest::addColumn<bool>("persist");
    QTest::addColumn<bool>("folderHeldNotes"); // the project's folder was there, with a file of the crew's
    QTest::newRow("one operation fails") << false << false;
    QTest::newRow("every operation from there on fails") << true << false;
    QTest::newRow("one operation fails, notes in the folder") << false << true;
}

// A creation the medium fails is told and takes back all it made, so the same project can be
// created again under its name once the medium works; a file of the crew's in the folder stays.
void TestOwnFiles::newProjectFailsInTurn()
{
    QFETCH(bool, persist);
    QFETCH(bool, folderHeldNotes);
    AppRoot app;
    ScriptedPrompt prompt;
    MainWindow window;
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        QTemporaryDir survey;
        if (folderHeldNotes)
            QVERIFY(QDir().mkpath(survey.filePath("Survey1")) && TestFiles::write(survey.filePath("Survey1/notes.txt"), "notes"));
        const QStringList before = listing(survey.path());
        const int boxes = prompt.count();

        const Creation creation = createProject(window, survey.path(), failAt, modeOf(persist));
        const QByteArray where = QString("operation %1 (%2): %3")
                                     .arg(failAt)
                                     .arg(creation.failed.join(", "), prompt.count() ? prompt.last().text : QString())
                                     .toUtf8();
        if (!creation.opened) {
            ++refused;
            QVERIFY2(prompt.count() > boxes, where.constData());
            if (!persist)
                QVERIFY2(listing(survey.path()) == before,
                         (where + " / left: " + listing(survey.path()).join(", ").toUtf8()).constData());
            QVERIFY2(createProjectAgain(window, survey.path()), (where + " / again: " + prompt.last().text.toUtf8()).constData());
        }
        const QString whole = wholeProject(window, survey.path());
        QVERIFY2(whole.isEmpty(), (where + " / " + whole.toUtf8()).constData());
        if (folderHeldNotes)
            QCOMPARE(TestFiles::read(survey.filePath("Survey1/notes.txt")), QByteArray("notes"));
        if (creation.operations < failAt)
            break;
    }
    QVERIFY(refused > 5);
}

QTEST_MAIN(TestOwnFiles)
#include "tst_ownfiles.moc"
