#include "ProjectBuilder.h"
#include "RunFixture.h"
#include "StoreTestSupport.h"
#include "TestFiles.h"

#include "projectdata/StationConfigFile.h"
#include "projectdata/StationFileRenamer.h"
#include "store/LibHORM.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QMenu>
#include <QtTest>

namespace {

// "path|size|md5" of every file and "path/" of every folder under the folder, sorted.
QStringList snapshot(const QString &folder)
{
    // Folders get a trailing "/" so empty folders count too. Hidden entries are included so the
    // dot file made in init is compared.
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Paths are relative to the snapshot root, so snapshots taken at different times compare
        // entry by entry.
        const QString path = QDir(folder).relativeFilePath(info.filePath());
        if (info.isDir()) {
            entries << path + "/";
            continue;
        }
        const QByteArray hash = QCryptographicHash::hash(TestFiles::read(info.filePath()), QCryptographicHash::Md5);
        entries << path + "|" + QString::number(info.size()) + "|" + hash.toHex();
    }
    // Sorting makes the list independent of the order in which the iterator walks the tree.
    entries.sort();
    return entries;
}

// Keeps only the path before the first '|'; folder entries contain no '|' and stay whole. Used
// where a file's content is allowed to change and is checked separately.
QStringList names(const QStringList &entries)
{
    QStringList result;
    for (const QString &entry : entries)
        result << entry.section('|', 0, 0);
    return result;
}

} // namespace

class TestRename : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fileNames_data();
    void fileNames();
    void configRows_data();
    void configRows();
    void rightClicks();
    void stationRenameThroughThePrompt();
    void lineRename();
    void halfMetreStation();
    void mixedLineEnds_data();
    void mixedLineEnds();
    void linkedStationFileRefused_data();
    void linkedStationFileRefused();
    void failuresChangeNothing_data();
    void failuresChangeNothing();
    void lineWithAStationFolderElsewhereRefused_data();
    void lineWithAStationFolderElsewhereRefused();
    void refusedNumbers_data();
    void refusedNumbers();
    void refusedWhileTheStationIsCalculated();
    void lineConversionReport();
    void sharedStationFolderIsNeitherMovedNorSavedInto();
    void busyStationRefusesConflictingOperations_data();
    void busyStationRefusesConflictingOperations();

private:
    void saveStation(double station, int maxCurves = 3);
    void rememberStation(int row);
    void rememberLine();
    QString data(const QString &path) const { return f->dataDir() + "/" + path; }

    // Rebuilt in init and destroyed in cleanup, so no test sees another's files, rows or prompts.
    std::unique_ptr<RunFixture> f;
};

void TestRename::init()
{
    // The tree is resized and shown so that visualItemRect returns real rectangles for the
    // position-based rememberItemAt calls.
    f = std::make_unique<RunFixture>();
    f->tree->resize(400, 400);
    f->tree->show();
    saveStation(100);
    saveStation(101);
    // Files the rename must leave alone.
    TestFiles::write(data("Line 5/Station 100/notes_Line5_Station100.txt"), "keep");
    TestFiles::write(data("Line 5/Station 100/.hidden_Station100.ats.bak"), "keep");
    // The operator's own copies of config.ini: never taken for the program's temporary files.
    for (const char *name : {"config.ini.backup", "config.ini.202412", "config.ini.old001"})
        TestFiles::write(data("Line 5/Station 100/") + name, "keep");
    // A nested folder named like a station: a station rename moves it with its parent folder but
    // does not rename it.
    QDir().mkpath(data("Line 5/Station 100/Station 9"));
    QDir().mkpath(data("Line 5/photos"));
    // An .ats file with line and station parts that lies outside every station folder; lineRename
    // expects its name to stay Line5_Station7.
    TestFiles::write(data("Line 5/photos/Line5_Station7.ats"), "keep");
    // Saving stations may have prompted; clearing lets each test count only its own prompts.
    f->prompt.asked.clear();
}

void TestRename::cleanup()
{
    // The move function is static state set by failuresChangeNothing. Resetting it to nullptr
    // keeps the next test from inheriting the failing mover.
    StationFileRenamer::setMoveFunction(nullptr);
    f.reset();
}

// One 4000 Hz recording on line 5 with curves of up to maxCurves channels.
void TestRename::saveStation(double station, int maxCurves)
{
    // Must be set before receive so the recording's curves use this limit. lineConversionReport
    // passes 0 to get a station without impedance curves.
    f->calculator.maxCurves = maxCurves;
    f->receive(RunFixture::task(1, "Hx,Hy,E0,E1"), 1, station);
    f->tree->showTempSampleData(5, station, true);
    f->tree->waitForCalculations();
    // Waits up to 10 s for pending calculations to drain before saving. A QVERIFY failure here
    // only leaves this helper, yet the test is still marked failed.
    QVERIFY(QTest::qWaitFor([this]() { return f->tree->pendingCalculationCount() == 0; }, 10000));
    StationSampleInfo record = f->station(station);
    QVERIFY(f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0));
}

void TestRename::rememberStation(int row)
{
    // expandAll comes before visualItemRect because a collapsed child has an empty rectangle, and
    // its centre would hit no item.
    QTreeWidgetItem *item = f->tree->topLevelItem(0)->child(row);
    f->tree->expandAll();
    QVERIFY(f->tree->rememberItemAt(f->tree->visualItemRect(item).center()));
}

void TestRename::rememberLine()
{
    f->tree->rememberItemAt(f->tree->visualItemRect(f->tree->topLevelItem(0)).center());
}

void TestRename::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("renamed");
    // The rows show the renumbering rule: each '_'-separated part holding Line or Station plus a
    // number is rewritten, empty parts stay in place, "xLineStation" is treated as a line part and
    // loses its prefix, and a name without such parts is unchanged.
    QTest::newRow("channel file") << "AMT_Line5_Station100_4000Hz_Hx_1.ats" << "AMT_Line7_Station12.5_4000Hz_Hx_1.ats";
    QTest::newRow("empty parts kept") << "__Line5__Station1_" << "__Line7__Station12.5_";
    QTest::newRow("a part with both is a line part") << "xLineStation_1" << "Line7_1";
    QTest::newRow("no numbered part") << "E0.ats" << "E0.ats";
}

void TestRename::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, renamed);
    QCOMPARE(StationFileRenamer::renamedFileName(name, 7, 12.5), renamed);
}

void TestRename::configRows_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("rewritten");
    // Twenty-two cells stand for a recording row. The expected output joins them with five spaces,
    // e.g. "1     2     3".
    const QByteArray cells22 = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22";
    // The second row is the station row: its leading space is dropped, its cells are joined with
    // seven spaces, and cells 3 and 4 become 7 and 12.5.
    QTest::newRow("short recording row is re-spaced")
        << QByteArray("head\r\n a  b 5 100 c\r\ntitles\r\n" + cells22 + "\r\n")
        << QByteArray("head\r\na       b       7       12.5       c\r\ntitles\r\n"
                      + QByteArray(cells22).replace(" ", "     ") + "\r\n");
    // File names at the end of the recording row are renumbered like renamedFileName does; the
    // trailing "1" is a plain cell.
    QTest::newRow("file names renumbered")
        << QByteArray("h\nx y 5 100\nt\n" + cells22 + " Line5_Station100_Hx.ats 1\n")
        << QByteArray("h\nx       y       7       12.5\nt\n" + QByteArray(cells22).replace(" ", "     ")
                      + "     Line7_Station12.5_Hx.ats     1\n");
    // A file saved as GBK is written back as GBK, its Chinese cells as they were.
    QTest::newRow("GBK file")
        << TestFiles::gbk(QString::fromUtf8("仪器ID号\r\n17 北京 5 100\r\n编号\r\n") + cells22 + " 磁棒1_Line5_Station100_Hx.ats\r\n")
        << TestFiles::gbk(QString::fromUtf8("仪器ID号\r\n17       北京       7       12.5\r\n编号\r\n")
                          + QString(cells22).replace(" ", "     ") + QString::fromUtf8("     磁棒1_Line7_Station12.5_Hx.ats\r\n"));
    // The input mixes CR LF and LF; the expected output uses CR LF on every row.
    QTest::newRow("line ends mixed by hand")
        << QByteArray("h\r\nx y 5 100\nt\r\n" + cells22 + " Line5_Station100_Hx.ats 1\n")
        << QByteArray("h\r\nx       y       7       12.5\r\nt\r\n" + QByteArray(cells22).replace(" ", "     ")
                      + "     Line7_Station12.5_Hx.ats     1\r\n");
    // Too few rows, or a station row with only three cells, makes the rewrite fail with empty
    // output.
    QTest::newRow("two lines") << QByteArray("h\nx y 5 100\n") << QByteArray();
    QTest::newRow("station row without a number") << QByteArray("h\nx y 5\nt\n") << QByteArray();
}

void TestRename::configRows()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, rewritten);
    QByteArray out;
    // The return value must be true exactly when a rewritten text is expected.
    QCOMPARE(StationFileRenamer::rewriteConfigText(text, 7, 12.5, &out), !rewritten.isEmpty());
    QCOMPARE(out, rewritten);
}

void TestRename::rightClicks()
{
    QTreeWidgetItem *line = f->tree->topLevelItem(0);
    f->tree->expandAll();
    QTreeWidgetItem *station = line->child(0);
    QMenu *stationMenu = f->tree->rememberItemAt(f->tree->visualItemRect(station).center());
    QVERIFY(stationMenu);
    // A station's menu has three actions; halfMetreStation uses the one at index 2.
    QCOMPARE(stationMenu->actions().size(), 3);
    // A recording row under a station gives no menu at all.
    QCOMPARE(f->tree->rememberItemAt(f->tree->visualItemRect(station->child(0)).center()), nullptr);
    // (5, 390) lies below all items in the 400x400 tree, so this asks for the empty-space menu,
    // which must differ from the station menu.
    QMenu *lineMenu = f->tree->rememberItemAt(QPoint(5, 390));
    QVERIFY(lineMenu && lineMenu != stationMenu);
    // Empty space: the line menu's actions do nothing.
    for (QAction *action : lineMenu->actions())
        action->trigger();
    QCOMPARE(f->prompt.count(), 0);
    QCOMPARE(line->text(0), QString("5"));

    // A remembered item does not outlive the tree's items.
    rememberStation(0);
    // Closing the project drops the items, so the remembered station must no longer be found and
    // no prompt may appear.
    f->tree->closeProject();
    f->tree->openRenameEditor();
    QCOMPARE(f->prompt.count(), 0);
}

void TestRename::stationRenameThroughThePrompt()
{
    const QStringList before = snapshot(f->dataDir());
    const QString recordingRow = f->sql("SELECT * FROM Data_SampleData ORDER BY ID");
    QSignalSpy cleared(f->tree.get(), &DataModel_Index::signalClearDataViews);
    rememberStation(0);
    // A cancelled prompt must leave the data folder byte for byte as it was.
    f->prompt.expectCancel();
    f->tree->openRenameEditor();
    QCOMPARE(snapshot(f->dataDir()), before);
    f->prompt.expectInt(150);
    f->tree->openRenameEditor();

    // Request 0 was the cancelled prompt and request 1 is the number prompt. The initial value
    // shows the current station number.
    const PromptRequest &ask = f->prompt.asked.at(1);
    QCOMPARE(ask.title, QString::fromUtf8("修改点号"));
    QCOMPARE(ask.text, QString::fromUtf8("切勿打开当前工程的文件(夹)\n请输入新的点号:"));
    QCOMPARE(ask.initial, QString("100"));
    QCOMPARE(f->prompt.last().text, QString::fromUtf8("点号修改成功！"));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(f->tree->topLevelItem(0)->child(0)->text(0), QString("150"));
    // Only the station row changes; the recording row of Data_SampleData is compared whole against
    // its earlier dump.
    QCOMPARE(f->sql("SELECT StationNum FROM Data_Station ORDER BY ID"), QString("150.0\n101.0"));
    QCOMPARE(f->sql("SELECT * FROM Data_SampleData ORDER BY ID"), recordingRow);

    // Every file keeps its bytes; only the station folder and its channel files change names.
    const QString oldPrefix = "Line 5/Station 100/";
    QStringList expected;
    for (QString entry : before) {
        // config.ini changes content, so it is compared separately with the expected test data
        // file.
        if (entry.startsWith(oldPrefix + "config.ini|"))
            continue;
        // Only .ats files lying directly in the station folder get Station150. Nested entries such
        // as the "Station 9" folder, the notes and the .bak file keep their names.
        if (entry.startsWith(oldPrefix) && entry.section('|', 0, 0).endsWith(".ats")
            && !entry.mid(oldPrefix.size()).contains('/'))
            entry.replace("Station100", "Station150");
        expected << entry.replace(oldPrefix, "Line 5/Station 150/");
    }
    expected.sort();
    QStringList after = snapshot(f->dataDir());
    // Drops the renamed config.ini entry, whose hash differs, before comparing the rest.
    after.removeAt(after.indexOf(QRegularExpression("Line 5/Station 150/config\\.ini\\|.*")));
    QCOMPARE(after, expected);
    QCOMPARE(TestFiles::read(data("Line 5/Station 150/config.ini")),
             TestFiles::read(QFINDTESTDATA("data/rename/station_150.ini")));

    // The recordings read their files from the new folder.
    QSignalSpy series(f->tree.get(), &DataModel_Index::showTimeSeries);
    f->tree->expandAll();
    f->tree->onDoubleClicked(f->tree->model()->index(0, 0, f->tree->model()->index(0, 0, f->tree->model()->index(0, 0))));
    QCOMPARE(series.count(), 1);
    // The emitted SampleInfo must point its channel files into the renamed folder, so recordings
    // read from the new place.
    QVERIFY(series.first().first().value<SampleInfo>().channelFiles.first()->fileName().contains("Station 150/"));
}

void TestRename::lineRename()
{
    const QStringList before = snapshot(f->dataDir());
    QSignalSpy cleared(f->tree.get(), &DataModel_Index::signalClearDataViews);
    rememberLine();
    // Called with the line remembered, this renames without asking for a number.
    QVERIFY(f->tree->renameLineOrStation(7));

    QCOMPARE(f->prompt.last().text, QString::fromUtf8("线号修改成功！"));
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(f->tree->topLevelItem(0)->text(0), QString("7"));
    QCOMPARE(f->sql("SELECT LineName FROM Data_Line"), QString("7"));
    QStringList expected;
    for (QString entry : names(before)) {
        entry.replace("Line 5", "Line 7");
        if (entry.contains("/Station 10") && entry.endsWith(".ats") && !entry.contains("/Station 9"))
            entry.replace("Line5", "Line7");
        expected << entry;
    }
    expected.sort();
    // Names only, because config.ini content changes and is compared with its test data file
    // below.
    QStringList after = names(snapshot(f->dataDir()));
    after.sort();
    QCOMPARE(after, expected);
    QCOMPARE(TestFiles::read(data("Line 7/Station 100/config.ini")),
             TestFiles::read(QFINDTESTDATA("data/rename/line_7_station_100.ini")));
    QCOMPARE(TestFiles::read(data("Line 7/photos/Line5_Station7.ats")), QByteArray("keep"));
    QCOMPARE(TestFiles::read(data("Line 7/Station 100/notes_Line5_Station100.txt")), QByteArray("keep"));
}

// The menu's rename of station 512.5 offers 512.5, and takes a number with a fraction.
void TestRename::halfMetreStation()
{
    // A third station makes child row 2, the one the menu below is opened on.
    saveStation(512.5);
    QAction *rename = nullptr;
    const auto renameThroughTheMenu = [&](const QString &entered) {
        f->tree->expandAll();
        QMenu *menu = f->tree->rememberItemAt(f->tree->visualItemRect(f->tree->topLevelItem(0)->child(2)).center());
        QVERIFY(menu);
        // Index 2 of the station menu is the rename action; its text is checked to make sure.
        rename = menu->actions().at(2);
        QCOMPARE(rename->text(), QString::fromUtf8("点号重命名"));
        f->prompt.expectText(entered);
        rename->trigger();
    };
    renameThroughTheMenu("612.5");
    // The first prompt offers 512.5 with its fraction, not a rounded value.
    QCOMPARE(f->prompt.asked.first().initial, QString("512.5"));
    QCOMPARE(f->prompt.last().text, QString::fromUtf8("点号修改成功！"));
    QCOMPARE(f->tree->topLevelItem(0)->child(2)->text(0), QString("612.5"));
    // Surrounding spaces in the entered text are accepted.
    renameThroughTheMenu(" 512.5 ");
    // Request 1 was the success message of the first rename, so request 2 is the second number
    // prompt.
    QCOMPARE(f->prompt.asked.at(2).initial, QString("612.5"));
    QCOMPARE(f->prompt.last().text, QString::fromUtf8("点号修改成功！"));
    QCOMPARE(f->sql("SELECT StationNum FROM Data_Station ORDER BY ID"), QString("100.0\n101.0\n512.5"));
    QVERIFY(!QDir(data("Line 5/Station 612.5")).exists());
    QCOMPARE(QDir(data("Line 5/Station 512.5")).entryList({"*_Station512.5_*.ats"}).size(), 4);

    // What is no station number changes nothing.
    const QStringList before = snapshot(f->dataDir());
    // "abc" and "nan" are not numbers, "1e7" is outside the ±999999 range that refusedNumbers
    // checks, and 512.5 is the station's own number. Each must be refused without renaming.
    for (const QString &wrong : {QString("abc"), QString("nan"), QString("1e7"), QString("512.5")}) {
        renameThroughTheMenu(wrong);
        QVERIFY2(!f->prompt.last().text.contains(QString::fromUtf8("成功")), qPrintable(f->prompt.last().text));
        QCOMPARE(f->tree->topLevelItem(0)->child(2)->text(0), QString("512.5"));
    }
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql("SELECT StationNum FROM Data_Station ORDER BY ID"), QString("100.0\n101.0\n512.5"));
}

void TestRename::mixedLineEnds_data()
{
    QTest::addColumn<bool>("line");
    QTest::newRow("station rename") << false;
    QTest::newRow("line rename") << true;
}

// A config.ini edited by hand whose station row ends with LF among CR LF rows: every row the
// readers see is kept, the recording's row naming the renamed files.
void TestRename::mixedLineEnds()
{
    QFETCH(bool, line);
    const QString config = data("Line 5/Station 100/config.ini");
    QByteArray text = TestFiles::read(config);
    // The first CR LF ends the header, so the second one ends the station row. That row alone is
    // made to end with LF.
    const int stationRowEnd = text.indexOf("\r\n", text.indexOf("\r\n") + 2);
    QVERIFY(stationRowEnd > 0);
    text.replace(stationRowEnd, 2, "\n");
    QVERIFY(TestFiles::write(config, text));
    QList<QStringList> rowsBefore;
    // Before the rename the reader finds exactly one recording row despite the mixed endings.
    QVERIFY(StationConfigFile::recordingRows(config, rowsBefore));
    QCOMPARE(rowsBefore.size(), 1);

    line ? rememberLine() : rememberStation(0);
    QVERIFY(f->tree->renameLineOrStation(7));
    const QString folder = data(line ? "Line 7/Station 100" : "Line 5/Station 7");
    QStringList stationCells, recordingCells;
    QVERIFY(StationConfigFile::read(folder + "/config.ini", 1, stationCells, recordingCells));
    // Cells 2 and 3 of the station row hold the line and station numbers.
    QCOMPARE(stationCells.mid(2, 2), line ? QStringList({"7", "100"}) : QStringList({"5", "7"}));
    QStringList names;
    QVERIFY(StationConfigRow::channelFileNames(recordingCells, names));
    QCOMPARE(names.size(), 4);
    // Every channel file named in the rewritten recording row must exist in the renamed folder.
    for (const QString &name : names)
        QVERIFY2(QFileInfo(folder + "/" + name).isFile(), qPrintable(name));
    QList<QStringList> rowsAfter;
    QVERIFY(StationConfigFile::recordingRows(folder + "/config.ini", rowsAfter));
    QCOMPARE(rowsAfter.size(), 1);
}

void TestRename::linkedStationFileRefused_data()
{
    QTest::addColumn<bool>("line");
    QTest::addColumn<QString>("linked"); // "config.ini", or "ats" for the first channel file
    QTest::newRow("station rename, config.ini") << false << "config.ini";
    QTest::newRow("station rename, channel file") << false << "ats";
    QTest::newRow("line rename, channel file") << true << "ats";
}

// A station file that is a symbolic link would stay behind with its old name: the rename is
// refused before anything changes, naming the link.
void TestRename::linkedStationFileRefused()
{
    QFETCH(bool, line);
    QFETCH(QString, linked);
    const QString folder = data("Line 5/Station 100");
    // For "ats" the first channel file by name is replaced with a link; otherwise config.ini is.
    const QString name = linked == "ats" ? QDir(folder).entryList({"*.ats"}, QDir::Files, QDir::Name).first() : linked;
    const QString target = f->root + "/elsewhere_" + name;
    // The real file is moved outside the data folder and a symbolic link is left under the old
    // name.
    QVERIFY(QFile::rename(folder + "/" + name, target));
    QVERIFY(QFile::link(target, folder + "/" + name));
    const QStringList before = snapshot(f->dataDir());
    const QString rows = f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station;");

    line ? rememberLine() : rememberStation(0);
    QVERIFY(!f->tree->renameLineOrStation(7));
    QCOMPARE(f->prompt.count(), 1);
    // The single prompt names the link by its full path in native separators.
    QVERIFY2(f->prompt.last().text.contains(QDir::toNativeSeparators(folder + "/" + name)), qPrintable(f->prompt.last().text));
    QCOMPARE(snapshot(f->dataDir()), before);
    // The link is neither moved nor replaced: it still points at the same target.
    QCOMPARE(QFileInfo(folder + "/" + name).symLinkTarget(), target);
    QCOMPARE(f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station;"), rows);
    QCOMPARE(f->tree->topLevelItem(0)->text(0), QString("5"));
    QCOMPARE(f->tree->topLevelItem(0)->child(0)->text(0), QString("100"));
}

void TestRename::failuresChangeNothing_data()
{
    QTest::addColumn<bool>("line");
    // 0: the database refuses the row; -1: the new folder exists, empty; -2: it exists with a file
    QTest::addColumn<int>("failingMove");
    // A positive value n means the nth call of the move function fails. The row names show which
    // move that is, e.g. 5 is the station folder after its files.
    QTest::newRow("station: folder exists") << false << -1;
    QTest::newRow("line: folder exists") << true << -1;
    QTest::newRow("line: folder exists, not empty") << true << -2;
    QTest::newRow("station: first file") << false << 1;
    QTest::newRow("station: folder") << false << 5;
    QTest::newRow("station: database") << false << 0;
    QTest::newRow("line: a file of the second station") << true << 6;
    QTest::newRow("line: folder") << true << 9;
    QTest::newRow("line: database") << true << 0;
}

void TestRename::failuresChangeNothing()
{
    QFETCH(bool, line);
    QFETCH(int, failingMove);
    int moves = 0;
    // Counts every move. The failing call returns false through short-circuit without renaming;
    // all the others really rename.
    StationFileRenamer::setMoveFunction([&moves, failingMove](const QString &from, const QString &to) {
        return ++moves != failingMove && QDir().rename(from, to);
    });
    if (failingMove == 0)
        QVERIFY(f->refuseLineAndStationUpdates());
    const QString existing = data(line ? "Line 7" : "Line 5/Station 7");
    if (failingMove < 0)
        QVERIFY(QDir().mkpath(existing));
    if (failingMove == -2)
        QVERIFY(TestFiles::write(existing + "/notes.txt", "kept"));
    const QStringList before = snapshot(f->dataDir());
    const QString rows = f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;");
    QSignalSpy cleared(f->tree.get(), &DataModel_Index::signalClearDataViews);
    line ? rememberLine() : rememberStation(0);

    QVERIFY(!f->tree->renameLineOrStation(7));
    // A positive case must have reached its failing move.
    QVERIFY(failingMove <= 0 || moves >= failingMove);
    // A folder in the way must be found before any move happens.
    QVERIFY(failingMove >= 0 || moves == 0);
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"), rows);
    QCOMPARE(f->tree->topLevelItem(0)->text(0), QString("5"));
    QCOMPARE(f->tree->topLevelItem(0)->child(0)->text(0), QString("100"));
    // A failed rename must not clear the data views.
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(f->prompt.count(), 1);
    QVERIFY(!f->prompt.last().text.contains(QString::fromUtf8("成功")));
    // A folder in the way is named as what it is; only a move that fails may be one held open.
    const QString failed = QString::fromUtf8(line ? "线文件夹修改失败！\n" : "点文件夹修改失败！\n");
    const QString text = f->prompt.last().text;
    // An empty target folder and a non-empty one get different texts, both naming the folder.
    if (failingMove == -1)
        QCOMPARE(text, failed + QString::fromUtf8("空文件夹 %1 已存在").arg(QDir::toNativeSeparators(existing)));
    if (failingMove == -2)
        QCOMPARE(text, failed + QString::fromUtf8("%1 已存在").arg(QDir::toNativeSeparators(existing)));
    // Only a failing move gets the text that follows the common failure line.
    if (failingMove > 0)
        QVERIFY2(text.startsWith(failed + QString::fromUtf8("修改点线号时切勿打开当前数据文件夹\n")), qPrintable(text));
}

void TestRename::lineWithAStationFolderElsewhereRefused_data()
{
    QTest::addColumn<QString>("moved"); // where station 101's folder is, as a medium ignoring case left it
    QTest::newRow("beside, in a line folder in other letters") << "line 5/Station 101";
    QTest::newRow("in the line folder, in other letters") << "Line 5/station 101";
}

// A station folder of the line that is not where the line's folder would take it along: the line
// rename names it and moves nothing, instead of moving the database's stations without their files.
void TestRename::lineWithAStationFolderElsewhereRefused()
{
    QFETCH(QString, moved);
    QVERIFY(QDir().mkpath(QFileInfo(data(moved)).path()));
    QVERIFY(QDir().rename(data("Line 5/Station 101"), data(moved)));
    const QStringList before = snapshot(f->dataDir());
    const QString rows = f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;");
    rememberLine();

    QVERIFY(!f->tree->renameLineOrStation(7));
    QCOMPARE(f->prompt.count(), 1);
    const QString text = f->prompt.last().text;
    // The message must name the station 101 path the line rename expected and must not name
    // station 100, whose folder is where expected.
    QVERIFY2(text.contains(QDir::toNativeSeparators(data("Line 5/Station 101")))
                 && !text.contains(QDir::toNativeSeparators(data("Line 5/Station 100"))) && !text.contains(QString::fromUtf8("成功")),
             qPrintable(text));
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"), rows);
    QCOMPARE(f->tree->topLevelItem(0)->text(0), QString("5"));
}

void TestRename::refusedNumbers_data()
{
    QTest::addColumn<bool>("line");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("message");
    QTest::newRow("own station number") << false << 100 << QString::fromUtf8("该点号已存在！");
    QTest::newRow("other station's number") << false << 101 << QString::fromUtf8("该点号已存在！");
    // The range is ±999999, so 1000000 and -1000000 are the first numbers outside it.
    QTest::newRow("station above range") << false << 1000000 << QString::fromUtf8("编号须在-999999到999999之间！");
    QTest::newRow("station below range") << false << -1000000 << QString::fromUtf8("编号须在-999999到999999之间！");
    // Renaming a line to its own number is refused like a duplicate.
    QTest::newRow("own line number") << true << 5 << QString::fromUtf8("该线号已经存在！");
    QTest::newRow("line above range") << true << 1000000 << QString::fromUtf8("编号须在-999999到999999之间！");
}

void TestRename::refusedNumbers()
{
    QFETCH(bool, line);
    QFETCH(int, number);
    QFETCH(QString, message);
    const QStringList before = snapshot(f->dataDir());
    const QString rows = f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station;");
    line ? rememberLine() : rememberStation(0);
    QVERIFY(!f->tree->renameLineOrStation(number));
    QCOMPARE(f->prompt.count(), 1);
    // Refusals of a number come as a critical box.
    QCOMPARE(f->prompt.last().kind, PromptRequest::Critical);
    QCOMPARE(f->prompt.last().text, message);
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql("SELECT * FROM Data_Line; SELECT * FROM Data_Station;"), rows);
    QCOMPARE(f->tree->topLevelItem(0)->text(0), QString("5"));
    QCOMPARE(f->tree->topLevelItem(0)->child(0)->text(0), QString("100"));
}

void TestRename::refusedWhileTheStationIsCalculated()
{
    // Holding the calculator keeps the recalculation of station 0 running while the renames below
    // are tried.
    f->calculator.hold();
    rememberStation(0);
    f->tree->reCalcStationImpedanceData();
    const QStringList before = snapshot(f->dataDir());
    QVERIFY(!f->tree->renameLineOrStation(150));
    rememberLine();
    // A line rename is refused too, since it would move the busy station's folder.
    QVERIFY(!f->tree->renameLineOrStation(7));
    QCOMPARE(snapshot(f->dataDir()), before);
    // One refusal prompt for each of the two attempts.
    QCOMPARE(f->prompt.count(), 2);

    // The other station of the line may be renamed meanwhile; the calculated one once it is done.
    rememberStation(1);
    // Station 101 is not being calculated, so it may be renamed while station 0 still is.
    QVERIFY(f->tree->renameLineOrStation(151));
    f->calculator.release(10);
    // Retries for up to 10 s. The station is remembered again each time so the rename targets the
    // current item until the calculation ends.
    QVERIFY(QTest::qWaitFor([this]() {
        rememberStation(0);
        return f->tree->renameLineOrStation(150);
    }, 10000));
}

void TestRename::lineConversionReport()
{
    // Concatenates every SampleChannel value; containing "1" means at least one record is still in
    // the Y direction.
    const QString channels = "SELECT group_concat(SampleChannel) FROM Data_ProcessData";
    QVERIFY(f->sql(channels).contains("1"));
    const QList<QAction *> actions = f->tree->rememberItemAt(f->tree->visualItemRect(f->tree->topLevelItem(0)).center())->actions();
    // The first action of the line menu converts the whole line from Y to X.
    actions.first()->trigger();
    QCOMPARE(f->prompt.last().text, QString::fromUtf8("5线下所有Y转成X方向全部转换成功！"));
    QVERIFY(!f->sql(channels).contains("1"));

    // A station without curves: the others are converted and committed, and the report says so.
    saveStation(102, 0);
    saveStation(103);
    QVERIFY(f->sql(channels).contains("1"));
    // Partial conversion returns false; the records that could be converted are still committed,
    // as the next check shows.
    QVERIFY(!f->tree->convertLineDirectionYToX(0));
    QCOMPARE(f->prompt.last().text, QString::fromUtf8("5线下Y转成X方向部分完成：3条记录已转换并保存；以下1条记录没有阻抗数据，未转换：\n"
                                                      "点102第1条记录（4000Hz）"));
    QVERIFY(!f->sql(channels).contains("1"));
}

// Stations 1000020 and 1000021 stored by an earlier version share the folder "Station 1.00002e+06".
void TestRename::sharedStationFolderIsNeitherMovedNorSavedInto()
{
    // The project is closed so the store can be opened directly; the block makes the store go out
    // of scope before reopen.
    f->tree->closeProject();
    {
        LibHORM store;
        QVERIFY(store.openSqlite(f->dir.path() + "/proj/proj.HMT"));
        ProjectBuilder builder(store);
        Data_Line *line = builder.project()->getREF_Data_Line()->at(0).object;
        // Both numbers are beyond ±999999. QString::number's default six significant digits turns
        // both 1000020 and 1000021 into "1.00002e+06", so they share one folder.
        builder.addStation(line, 1000020);
        builder.addStation(line, 1000021);
    }
    QVERIFY(f->reopen());
    QVERIFY(QDir().mkpath(data("Line 5/Station 1.00002e+06")));
    QVERIFY(TestFiles::write(data("Line 5/Station 1.00002e+06/123_Scalar_Line5_Station1.00002e+06_E0_4000Hz.ats"), "kept"));
    const QStringList before = snapshot(f->dataDir());
    const QString rows = f->sql("SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;");

    // Row 3 is one of the two stations shown as "1.00002e+06".
    rememberStation(3);
    QVERIFY(!f->tree->renameLineOrStation(200));
    // The refusal names 1000020, one of the stations behind the shared folder.
    QVERIFY2(f->prompt.last().text.contains("1000020"), qPrintable(f->prompt.last().text));
    QCOMPARE(f->tree->topLevelItem(0)->child(3)->text(0), QString("1.00002e+06"));

    QVERIFY(f->record(RunFixture::task(1, "Hx,E0"), 1, 1000020));
    StationSampleInfo record = f->station(1000020);
    QString reason;
    // Saving a recording for 1000020 is refused too, with a reason naming 1000021, the other
    // station sharing the folder.
    QVERIFY(!f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &reason));
    QVERIFY2(reason.contains("1000021"), qPrintable(reason));
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql("SELECT * FROM Data_Station; SELECT * FROM Data_SampleData;"), rows);
}

void TestRename::busyStationRefusesConflictingOperations_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<QString>("message");
    QTest::newRow("conversion during a recalculation") << "calculation" << "conversion" << "线5点100正在计算阻抗图";
    QTest::newRow("station rename during an export") << "export" << "station" << "线5点100正在导出浮点数";
    QTest::newRow("line rename during an export") << "export" << "line" << "线5点100正在导出浮点数";
    QTest::newRow("save during a recalculation") << "calculation" << "save" << "线5点100正在计算阻抗图";
}

// An operation refused while a conflicting one runs changes nothing, and goes ahead once that is done.
void TestRename::busyStationRefusesConflictingOperations()
{
    QFETCH(QString, running);
    QFETCH(QString, attempt);
    QFETCH(QString, message);
    QSignalSpy selected(f->tree.get(), &DataModel_Index::signalSelectStation);
    QSignalSpy exported(f->tree.get(), &DataModel_Index::floatDataExported);
    // The save attempt needs a recorded 2000 Hz task for station 2 before the calculator is held.
    if (attempt == "save")
        QVERIFY(f->record(RunFixture::task(1, "Hx,E0", 2000), 2));
    rememberStation(0);
    f->calculator.hold();
    // Starts the conflicting operation on station 0 while the calculator is held: a recalculation
    // or a float export.
    if (running == "calculation")
        f->tree->reCalcStationImpedanceData();
    else
        QVERIFY(f->tree->getStationFloatData(0, 0));
    QString said; // the refusal: the save's reason, or the last box shown
    // Returns the attempted operation's result. A save reports its refusal in said; the other
    // attempts report it in the last prompt.
    const auto tryIt = [&]() {
        said.clear();
        if (attempt == "save") {
            StationSampleInfo record = f->station();
            return f->tree->saveStationTempSampleData(record, StationNumAutoConfig{}, 0, &said);
        }
        if (attempt == "conversion")
            return f->tree->convertLineDirectionYToX(0);
        if (attempt == "line") {
            rememberLine();
            return f->tree->renameLineOrStation(7);
        }
        rememberStation(0);
        return f->tree->renameLineOrStation(150);
    };
    const QString tables = "SELECT * FROM Data_Line; SELECT * FROM Data_Station; SELECT ID, SampleChannel FROM Data_ProcessData;";
    const QString rows = f->sql(tables);
    const QStringList before = snapshot(f->dataDir());
    QVERIFY(!tryIt());
    if (said.isEmpty())
        said = f->prompt.last().text;
    QVERIFY2(said.contains(message), qPrintable(said));
    QCOMPARE(snapshot(f->dataDir()), before);
    QCOMPARE(f->sql(tables), rows);

    // After release the running operation finishes, signalled by a station selection or a finished
    // export.
    f->calculator.release(10);
    if (running == "calculation")
        QTRY_COMPARE(selected.count(), 1);
    else
        QTRY_COMPARE(exported.count(), 1);
    // Every float data file written by the export must have content.
    for (const QFileInfo &output : QDir(f->tempDir()).entryInfoList({"*_FloatData.txt"}))
        QVERIFY2(output.size() > 0, qPrintable(output.fileName()));
    // The same attempt, repeated once nothing conflicts, must succeed.
    QVERIFY(tryIt());
}

// The tests drive widgets and menus, so the test main needs a full application object.
QTEST_MAIN(TestRename)
#include "tst_rename.moc"
