// The program's own files that it reads and then acts on: writes back (the settings), extends or
// rewrites (a station's config.ini), removes (the record of a run left unsaved) or takes for the
// whole file (the project's configuration, sent to the instrument). Each is read while the medium
// fails its status reads, answers its reads with nothing, or fails them, from the n-th on: the
// action either goes through whole (the faults came after a whole reading) or is refused, told as
// an error of the medium naming the file, with everything it would change as it was and nothing
// told done; once the medium answers, the same action goes through.
#include "IoFaults.h"
#include "OwnFileFixtures.h"
#include "RunFixture.h"
#include "TestFiles.h"

#include "link/LibCom.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/SettingsFileCopy.h"
#include "mainwindow/TempFolder.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/ProjectJournal.h"

#include <QtTest>

#include <memory>

namespace {

struct Attempt
{
    bool done = false;
    QString told;
};

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// One reader of the table: the file it reads, where the faults go, the action that reads it and
// what that action changes, which a refused action leaves as it was.
class ReaderCase
{
public:
    virtual ~ReaderCase() = default;
    virtual QString file() const = 0;
    virtual QString armed() const { return file(); }
    virtual Attempt act() = 0;
    virtual QByteArray state() const { return TestFiles::read(file()); }
    // After the action went through: why what it left is not whole; empty when it is.
    virtual QString notWhole() const = 0;
    // A refusal names the file read (or the folder whose listing failed).
    virtual bool namesFile(const QString &told) const
    {
        return told.contains(native(file())) || told.contains(native(armed()));
    }
};

// A save of a new step over "systemConfig.ini", which holds a key typed there by hand since the
// start; or over the file a link names, the faults on the link.
class SettingsSave : public ReaderCase
{
public:
    explicit SettingsSave(bool linked)
        : linked(linked)
    {
        TestFiles::write(file(), sessionSettings());
        if (linked)
            QFile::link(file(), settings());
        copy = std::make_unique<SettingsFileCopy>(settings());
        copy->settings().setValue("SystemConfig/StationNumAutoStepSize", 50);
        TestFiles::write(file(), sessionSettings() + "Note=by hand\n");
    }
    QString file() const override { return linked ? elsewhere.filePath("shared.ini") : settings(); }
    QString armed() const override { return settings(); }
    Attempt act() override
    {
        QString error;
        const bool saved = copy->save(&error);
        return {saved, error};
    }
    QByteArray state() const override { return TestFiles::read(file()) + QFile::symLinkTarget(settings()).toUtf8(); }
    // A refused write gives the reason alone: the window names the file.
    bool namesFile(const QString &) const override { return true; }
    QString notWhole() const override
    {
        const QByteArray now = TestFiles::read(file());
        if (!wholeSettings(now, "50") || !now.contains("\nNote=by hand\n"))
            return "the settings are not every key: " + now;
        return linked && !QFileInfo(settings()).isSymLink() ? "the link is gone" : QString();
    }

private:
    QString settings() const { return dir.filePath("systemConfig.ini"); }

    bool linked;
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    std::unique_ptr<SettingsFileCopy> copy;
};

// A start that finds the record of a run left unsaved, with its two groups' recordings, followed by
// the emptying of the temporary folders a close makes; the faults on the record, or on everything
// in its folder, the folder's listing too.
class UnsavedRunAtStart : public ReaderCase
{
public:
    explicit UnsavedRunAtStart(bool inFolder)
        : inFolder(inFolder)
    {
        TestFiles::write(folder.settings(), sessionSettings());
        recordingsIn(temp(), 2);
        UnsavedRunRecord::write(temp(), runOf(2));
    }
    QString file() const override { return temp() + "/UnsavedRun.ini"; }
    QString armed() const override { return inFolder ? temp() : file(); }
    Attempt act() override
    {
        ScriptedPrompt prompt;
        {
            MainWindow window;
            QCoreApplication::processEvents();
        }
        TempFolder(folder.app()).emptyOwnAndAbandoned();
        const int notices = told(prompt, "上次程序结束时");
        notice = notices == 1 ? prompt.asked.first().text : QString::number(notices) + " notices";
        return {!QFileInfo::exists(file()), notice};
    }
    QByteArray state() const override
    {
        return TestFiles::read(file()) + QDir(temp()).entryList(QDir::Files).join(' ').toUtf8();
    }
    QString notWhole() const override
    {
        return notice.contains("线5点100") && notice.contains("4000Hz") ? QString() : "told: " + notice;
    }

private:
    QString temp() const { return folder.app() + "/TempFile"; }

    bool inFolder;
    AppRoot folder;
    QString notice;
};

const QString tables = "SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"
                       " SELECT ID, Data_SampleDataID, SampleChannel FROM Data_ProcessData;";

// Station 100 of a project, holding one recording.
class StationCase : public ReaderCase
{
public:
    StationCase()
    {
        f.record(RunFixture::task(1, "Hx,E1"), 1);
        StationSampleInfo record = f.station();
        f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0);
    }
    QString file() const override { return f.dataDir() + "/Line 5/Station 100/config.ini"; }
    QByteArray state() const override
    {
        return TestFiles::read(file()) + f.sql(tables).toUtf8() + f.listing(f.projectDir()).join(' ').toUtf8()
               + f.tempListingAfterCleanup().join(' ').toUtf8();
    }
    QString notWhole() const override
    {
        if (QFileInfo::exists(ProjectJournal::pathIn(f.projectDir())))
            return "the change's record is left";
        return f.folderMismatch();
    }

protected:
    mutable RunFixture f;
};

// The save of the station's second recording, which appends its row to config.ini.
class ConfigAppend : public StationCase
{
public:
    ConfigAppend() { f.record(RunFixture::task(1, "Hx,E1"), 2); }
    Attempt act() override
    {
        StationSampleInfo record = f.station();
        QString reason;
        const bool saved = f.tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason);
        return {saved, reason};
    }
    QString notWhole() const override
    {
        const QString mismatch = StationCase::notWhole();
        return mismatch.isEmpty() && f.sql("SELECT count(*) FROM Data_SampleData") != "2" ? "not stored" : mismatch;
    }
};

// The station renamed 130, which rewrites its config.ini in the renamed folder.
class ConfigRename : public StationCase
{
public:
    Attempt act() override
    {
        const int asked = f.prompt.count();
        const bool renamed = f.renameFirst(true, 130);
        return {renamed, f.prompt.count() > asked ? f.prompt.last().text : QString()};
    }
    QString notWhole() const override
    {
        const QString mismatch = StationCase::notWhole();
        return mismatch.isEmpty() && f.sql("SELECT StationNum FROM Data_Station") != "130.0" ? "not renamed" : mismatch;
    }
};

// The project's configuration read to be sent to the instrument (the window names the file when it
// tells the reason).
class ConfigurationSent : public ReaderCase
{
public:
    ConfigurationSent() { TestFiles::write(file(), "ProjectID=P1\r\nName=N\r\n"); }
    QString file() const override { return ProjectFolder::projectConfigPath(dir.path()); }
    Attempt act() override
    {
        QString unread;
        link.sendProjectConfigFile(file(), &unread);
        return {unread.isEmpty(), unread};
    }
    QString notWhole() const override { return QString(); }
    bool namesFile(const QString &) const override { return true; }

private:
    QTemporaryDir dir;
    LibCom link;
};

std::unique_ptr<ReaderCase> readerCase(const QString &reader)
{
    if (reader == "settings save")
        return std::make_unique<SettingsSave>(false);
    if (reader == "settings save through a link")
        return std::make_unique<SettingsSave>(true);
    if (reader == "unsaved-run record at the start")
        return std::make_unique<UnsavedRunAtStart>(false);
    if (reader == "unsaved-run record's folder at the start")
        return std::make_unique<UnsavedRunAtStart>(true);
    if (reader == "config.ini appended by a save")
        return std::make_unique<ConfigAppend>();
    if (reader == "config.ini rewritten by a rename")
        return std::make_unique<ConfigRename>();
    return std::make_unique<ConfigurationSent>();
}

// Told as an error of the medium: the system's error, or the bytes read against the length;
// never as damage, a file of the wrong form, or a read-only file.
bool toldAsMediumError(const QString &told)
{
    for (const char *untrue : {"损坏", "格式不正确", "只读"}) {
        if (told.contains(QString::fromUtf8(untrue)))
            return false;
    }
    return told.contains(qt_error_string(EIO)) || told.contains(QString::fromUtf8("读到"));
}

} // namespace

class TestOwnReads : public QObject
{
    Q_OBJECT

private slots:
    void refusedUnlessReadWhole_data();
    void refusedUnlessReadWhole();
};

void TestOwnReads::refusedUnlessReadWhole_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QByteArray>("kind"); // of the operations failing
    QTest::addColumn<int>("error");
    const char *readers[] = {"settings save", "unsaved-run record at the start", "config.ini appended by a save",
                             "config.ini rewritten by a rename", "project configuration sent"};
    for (const char *reader : readers) {
        QTest::addRow("%s, status reads fail", reader) << reader << QByteArray("stat") << EIO;
        QTest::addRow("%s, reads end at once", reader) << reader << QByteArray("read") << IoFaults::endOfFile;
        QTest::addRow("%s, reads fail", reader) << reader << QByteArray("read") << EIO;
    }
    QTest::newRow("settings save through a link, the link's status reads fail")
        << "settings save through a link" << QByteArray("stat") << EIO;
    QTest::newRow("unsaved-run record at the start, openings in its folder fail")
        << "unsaved-run record's folder at the start" << QByteArray("open") << EIO;
}

void TestOwnReads::refusedUnlessReadWhole()
{
    QFETCH(QString, reader);
    QFETCH(QByteArray, kind);
    QFETCH(int, error);
    int refused = 0;
    for (int failAt = 1;; ++failAt) {
        std::unique_ptr<ReaderCase> c = readerCase(reader);
        const QByteArray before = c->state();
        IoFaults::arm(c->armed(), failAt, IoFaults::Mode::Persist, kind.constData(), error);
        const Attempt first = c->act();
        const int counted = IoFaults::disarm();
        const QByteArray where =
            QString("%1 %2 of %3 (%4): %5").arg(QString::fromLatin1(kind)).arg(failAt).arg(counted).arg(IoFaults::failed().value(0), first.told).toUtf8();
        if (first.done) {
            QVERIFY2(c->notWhole().isEmpty(), (where + " / " + c->notWhole().toUtf8()).constData());
        } else {
            ++refused;
            QVERIFY2(toldAsMediumError(first.told) && c->namesFile(first.told), where.constData());
            QVERIFY2(c->state() == before, where.constData());
            const Attempt again = c->act();
            QVERIFY2(again.done && c->notWhole().isEmpty(),
                     (where + " / again: " + again.told.toUtf8() + " / " + c->notWhole().toUtf8()).constData());
        }
        if (counted < failAt)
            break;
    }
    QVERIFY(refused > 0);
}

QTEST_MAIN(TestOwnReads)
#include "tst_ownreads.moc"
