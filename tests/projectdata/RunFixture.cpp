/*
 * Builds the harness for the project tree. A fake calculator gives one flat curve per electric
 * channel file. A fixture creates project "P1" in a temporary folder, opens it into a
 * DataModel_Index and drives it. Recordings enter through receive, which stores one block per used
 * channel, and through record, which also shows the station and waits for its calculations.
 * Further helpers click tree items, query the project database, list folders and check that
 * station folders agree with the database rows.
 */
#include "RunFixture.h"

#include "MemoryTempDir.h"
#include "ProjectBuilder.h"
#include "StoreTestSupport.h"
#include "TestFiles.h"
#include "TreeClicks.h"

#include "common/Global_Variables.h"
#include "projectdata/StationConfigRow.h"
#include "store/LibHORM.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QMenu>
#include <QtTest>

#include <sqlite3.h>

ImpedanceCalculator::Result FakeCalculator::calculate(const Input &input) const
{
    // Once hold() has been called, every calculation blocks here until a release() hands it one
    // permit.
    if (gated)
        gate.acquire();
    Result result;
    // Goes through E0, E1, E2 in order and stops once maxCurves curves exist. For example, with
    // maxCurves 1 and files for E0 and E1, only the E0 curve comes back.
    for (int e = 0; e < 3 && result.curves.size() < maxCurves; ++e) {
        const QString tag = QStringLiteral("E%1").arg(e);
        for (const QString &path : input.channelPaths) {
            // A channel counts as present when any input file name contains its tag. The break
            // keeps it to one curve per channel.
            if (!QFileInfo(path).fileName().contains(tag))
                continue;
            OneFreqImpedance point;
            // The frequency is 10, 20 or 30 Hz for E0, E1 and E2, so each channel's single point
            // is told apart by frequency. The point does not depend on the sample rate.
            point.frequency = 10.0 * (e + 1);
            point.apparentResistivity = rho;
            point.phase = 45.0;
            result.curves.append({e, {point}});
            break;
        }
    }
    return result;
}

RunFixture::RunFixture()
    : dir(memoryTempDirTemplate())
    , root(dir.path())
{
    QDir().mkpath(projectDir());
    {
        // The builder's store is closed at the end of this block, before open() reads the same
        // database file.
        LibHORM builderStore;
        builderStore.openSqlite(projectDir() + "/proj.HMT");
        ProjectBuilder builder(builderStore);
        builder.project()->setProjectId("P1");
        builder.project()->updateRow();
    }
    open();
}

// A default QTemporaryDir makes its own empty folder. Removing it leaves only the existing root in
// use, and that root is not deleted when this fixture goes.
RunFixture::RunFixture(const QString &existing)
    : root(existing)
{
    // A killed process leaves no folder of its own behind.
    dir.remove();
    open();
}

bool RunFixture::open()
{
    // appDirPath is shared state. The tests also use it to place calibration tables, so it must
    // point under root before the tree loads.
    appDirPath = root + "/app";
    QDir().mkpath(appDirPath);
    // The old tree is destroyed before the new one is made, so two trees never hold the project at
    // once.
    tree.reset();
    tree = std::make_unique<DataModel_Index>();
    tree->setNewProjectDialog(&dialog);
    tree->setImpedanceCalculator(&calculator);
    return reopen();
}

bool RunFixture::reopen(const std::function<void()> &beforeLoading)
{
    tree->closeProject();
    auto store = std::make_unique<LibHORM>();
    // The store stays owned here until loadProject succeeds. On failure the unique_ptr deletes it,
    // and on success release() leaves it alive without deleting it.
    store->openSqlite(projectDir() + "/proj.HMT");
    tree->setProjectDir(projectDir());
    if (beforeLoading)
        beforeLoading();
    if (!tree->loadProject(store.get()))
        return false;
    store.release();
    return true;
}

RunFixture::~RunFixture()
{
    // Hands out 100 permits so that any calculation still held on the gate can finish while the
    // tree is destroyed.
    calculator.release(100);
    tree.reset();
    // Cleared only after the tree is gone, so the tree keeps a valid application folder for as
    // long as it exists.
    appDirPath.clear();
}

SampleInfo RunFixture::task(int mode, const QString &channels, int rate)
{
    SampleInfo info;
    info.WatchMachineMode = mode;
    CtrlParam &p = info.ctrlParam;
    p.HxChannelIsUse = channels.contains("Hx");
    p.HyChannelIsUse = channels.contains("Hy");
    p.E0ChannelIsUse = channels.contains("E0");
    p.E1ChannelIsUse = channels.contains("E1");
    p.E2ChannelIsUse = channels.contains("E2");
    p.SampleRate = rate;
    p.SampleTimeSecond = 10;
    p.EGain = 40;
    p.HGain = 1;
    p.E0PoleDistance = p.E1PoleDistance = p.E2PoleDistance = 50;
    // These sensor names are the file names the calibration tables are looked up under: Coil-Hx,
    // Coil-Hy, then Electrode for each electric channel.
    info.inputs = {"Coil-Hx", "Coil-Hy", "Electrode", "Electrode", "Electrode"};
    return info;
}

void RunFixture::receive(SampleInfo block, int group, double stationNum, const QMap<QString, QByteArray> &samples)
{
    block.MachineID = 123;
    block.LineNum = 5;
    block.StationNum = stationNum;
    block.SampleStartTime = 1700000000 + group;
    const CtrlParam &p = block.ctrlParam;
    // The flags and the names below share one order: Hx, Hy, E2, E1, E0.
    const bool used[5] = {p.HxChannelIsUse, p.HyChannelIsUse, p.E2ChannelIsUse, p.E1ChannelIsUse, p.E0ChannelIsUse};
    const QStringList names = {"Hx", "Hy", "E2", "E1", "E0"};
    for (int c = 0; c < 5; ++c) {
        if (!used[c])
            continue;
        // Without given samples, the bytes repeat the tag and group 4 × (c + 1) times. For
        // example, Hx in group 1 gives "Hx1" four times (12 bytes), and E0 (c = 4) gives "E01"
        // twenty times (60 bytes).
        const QByteArray bytes = samples.value(names[c], (names[c].toLatin1() + QByteArray::number(group)).repeated(4 * (c + 1)));
        tree->saveTempChannelData(block, group, names[c], bytes.constData(), unsigned(bytes.size()));
    }
}

bool RunFixture::record(const SampleInfo &block, int group, double station, const QMap<QString, QByteArray> &samples)
{
    receive(block, group, station, samples);
    tree->showTempSampleData(5, station, true);
    tree->waitForCalculations();
    // After the tree's own wait, this polls for up to 10 s until no calculation is pending. The
    // result is whether that count reached zero in time.
    return QTest::qWaitFor([this]() { return tree->pendingCalculationCount() == 0; }, 10000);
}

StationSampleInfo RunFixture::station(double stationNum) const
{
    StationSampleInfo record;
    record.MachineID = 123;
    record.ProjectName = "North";
    record.ProjectId = "P1";
    record.LineNum = 5;
    record.StationNum = stationNum;
    return record;
}

bool RunFixture::renameFirst(bool stationItem, int number)
{
    // The tree has to be shown, sized and expanded before visualItemRect gives a point that lies
    // on the item.
    tree->resize(400, 400);
    tree->show();
    tree->expandAll();
    QTreeWidgetItem *line = tree->topLevelItem(0);
    QTreeWidgetItem *item = stationItem ? line->child(0) : line;
    // Renames only when rememberItemAt accepts the item's centre; otherwise it returns false
    // without renaming.
    return tree->rememberItemAt(tree->visualItemRect(item).center()) && tree->renameLineOrStation(number);
}

QTreeWidgetItem *RunFixture::stationItem(int row)
{
    tree->resize(400, 400);
    tree->show();
    tree->expandAll();
    // Returns row of the first top-level item, which is the first line.
    return tree->topLevelItem(0)->child(row);
}

QAction *RunFixture::menuAction(QTreeWidgetItem *item, const QString &text)
{
    QMenu *menu = tree->rememberItemAt(tree->visualItemRect(item).center());
    // With no menu, the loop runs over an empty list and the result is null.
    for (QAction *action : menu ? menu->actions() : QList<QAction *>()) {
        // The match must be exact, so the text has to equal the menu's text character for
        // character.
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void RunFixture::doubleClick(QTreeWidgetItem *item)
{
    TreeClicks::doubleClick(tree.get(), item);
}

QString RunFixture::sql(const QString &query) const
{
    return sqliteCli(projectDir() + "/proj.HMT", query);
}

bool RunFixture::refuseLineAndStationUpdates() const
{
    sqlite3 *raw = nullptr;
    const bool opened = sqlite3_open(qPrintable(projectDir() + "/proj.HMT"), &raw) == SQLITE_OK;
    // Adds two triggers that abort every UPDATE on Data_Station and on Data_Line with the message
    // 'no'. Both statements run in one sqlite3_exec call.
    const bool created = opened
                         && sqlite3_exec(raw,
                                         "CREATE TRIGGER s BEFORE UPDATE ON Data_Station BEGIN SELECT RAISE(ABORT, 'no'); END;"
                                         "CREATE TRIGGER l BEFORE UPDATE ON Data_Line BEGIN SELECT RAISE(ABORT, 'no'); END;",
                                         nullptr, nullptr, nullptr)
                                == SQLITE_OK;
    // Closes the handle whether or not the open or the triggers succeeded.
    sqlite3_close(raw);
    return created;
}

QStringList RunFixture::listing(const QString &folder) const
{
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QDir(folder).relativeFilePath(info.filePath()) + (info.isDir() ? "/" : " " + QString::number(info.size()));
    }
    entries.sort();
    return entries;
}

QStringList RunFixture::tempListingAfterCleanup() const
{
    // Waiting first lets the tree's background deletions in the temporary folder finish before the
    // listing is taken.
    tree->waitForCalculations();
    return listing(tempDir());
}

QString RunFixture::folderMismatch() const
{
    QStringList problems;
    QStringList folders;
    // Each row has the form "line|station|recordings of that station" and covers every station in
    // the database.
    const QString rows = sql("SELECT l.LineName || '|' || s.StationNum || '|' ||"
                               " (SELECT count(*) FROM Data_SampleData d WHERE d.Data_StationID = s.ID)"
                               " FROM Data_Station s JOIN Data_Line l ON s.Data_LineID = l.ID");
    for (const QString &row : rows.split('\n', Qt::SkipEmptyParts)) {
        const QString line = row.section('|', 0, 0);
        // Reformats the station with up to 6 significant digits, so "100.0" becomes "100" and
        // "112.5" stays "112.5".
        const QString station = QString::number(row.section('|', 1, 1).toDouble(), 'g', 6);
        const QString folder = "Line " + line + "/Station " + station;
        folders << folder;
        // The first three lines of config.ini are skipped as a header, so every later line stands
        // for one recording. A missing file reads as "missing", which is one line, and so gives -2
        // rows.
        const QStringList lines = QString::fromUtf8(TestFiles::read(dataDir() + "/" + folder + "/config.ini"))
                                      .split("\r\n", Qt::SkipEmptyParts);
        if (lines.size() - 3 != row.section('|', 2, 2).toInt())
            problems << folder + ": " + QString::number(lines.size() - 3) + " rows";
        QStringList named;
        for (const QString &recording : lines.mid(3)) {
            QStringList names;
            // Gathers the channel file names that every recording row lists, to compare them with
            // the .ats files on disk.
            StationConfigRow::channelFileNames(StationConfigRow::tokens(recording), names);
            named += names;
        }
        QStringList files = QDir(dataDir() + "/" + folder).entryList({"*.ats"}, QDir::Files);
        named.sort();
        files.sort();
        // Both lists are sorted, so only the set of names and how many times each appears matter,
        // not their order.
        if (named != files)
            problems << folder + ": rows name " + named.join(',') + ", folder holds " + files.join(',');
        for (const QString &file : files) {
            if (!file.contains("_Line" + line + "_Station" + station + "_"))
                problems << folder + ": " + file;
        }
    }
    QStringList onDisk;
    // Collects folders exactly two levels down, line then station, to catch station folders the
    // database does not know.
    for (const QString &line : QDir(dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &station : QDir(dataDir() + "/" + line).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            onDisk << line + "/" + station;
    }
    folders.sort();
    onDisk.sort();
    if (folders != onDisk)
        problems << "station folders " + onDisk.join(',') + ", database " + folders.join(',');
    return problems.join('\n');
}
