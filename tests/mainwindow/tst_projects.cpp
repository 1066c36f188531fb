/*
 * Drives the main window through the life of a project: opening and creating it, keeping the
 * recent list, refusing files it cannot open or read, closing the program with its temporary
 * folder, and showing a station's stored curves. Each test slot gets a fresh AppFolder and
 * ScriptedPrompt from init; the window reads its settings from that folder and asks its boxes
 * through that prompt, which records each box's title and text and answers as scripted by
 * expectYes or expectNo. Project databases are built on disk with LibHORM and ProjectBuilder
 * before a window opens them. The results are then read back through the window's named child
 * widgets, its projOpened signal and the files left behind.
 */
#include "AppFolder.h"
#include "IoFaults.h"
#include "NoticeLog.h"
#include "ProjectBuilder.h"
#include "ScriptedPrompt.h"
#include "TreeClicks.h"

#include "dialogs/Dialog_NewProject.h"
#include "mainwindow/MainWindow.h"
#include "projectdata/DataModel_Index.h"
#include "projectdata/Data_Line.h"
#include "projectdata/Data_ProcessData.h"
#include "projectdata/Data_SampleData.h"
#include "projectdata/Data_Station.h"
#include "store/LibHORM.h"
#include "views/Form_ProcessDataGraph.h"
#include "views/PlotMatrix.h"

#include <qwt_plot.h>
#include <qwt_plot_curve.h>

#include <QLineEdit>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace {

// A project folder with its database: the tables and the project row.
QString makeProject(const QString &root, const QString &name)
{
    const QString folder = root + "/" + name;
    QDir().mkpath(folder);
    // The database is named after its folder, so the name "p3" under root gives root/p3/p3.HMT,
    // the path that the window's title and recent list show.
    const QString path = folder + "/" + name + ".HMT";
    LibHORM store;
    store.openSqlite(path);
    ProjectBuilder builder(store);
    return path;
}

// A file that cannot be opened yields an empty array, so a missing file and an empty one compare
// alike.
QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// WriteOnly without Append replaces whatever the file held before.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Rows are read top to bottom, so the result compares in the order the window shows them, most
// recent first.
QStringList listed(const MainWindow &window)
{
    auto *list = window.findChild<QListWidget *>("recentProjectList");
    QStringList paths;
    for (int row = 0; row < list->count(); ++row)
        paths << list->item(row)->text();
    return paths;
}

// The apparent resistivities the impedance view draws, in drawing order.
QList<double> drawnResistivities(const MainWindow &window)
{
    QList<double> drawn;
    // Only the top-left cell of the plot matrix is read. Each curve there adds the x of each of
    // its samples, in the order the plot lists its curves, so an empty result means no curve with
    // points is drawn.
    QwtPlot *plot = window.findChild<Form_ProcessDataGraph *>()->findChild<PlotMatrix *>()->cellPlot(0, 0);
    for (QwtPlotItem *item : plot->itemList(QwtPlotItem::Rtti_PlotCurve)) {
        const auto *curve = static_cast<QwtPlotCurve *>(item);
        for (size_t i = 0; i < curve->dataSize(); ++i)
            drawn << curve->sample(int(i)).x();
    }
    return drawn;
}

// Stores one recording of the station with a curve of one point of resistivity rho per channel.
Data_SampleData *addCurves(ProjectBuilder &builder, Data_Station *station, const QList<int> &channels, double rho)
{
    Data_SampleData *recording = builder.addRecording(station, 4000);
    QList<ChannelImpedance> curves;
    for (int channel : channels) {
        OneFreqImpedance point{};
        // Each channel gets its own frequency, 10 Hz for channel 0 and 20 Hz for channel 1, with
        // the same resistivity rho, phase and coherence.
        point.frequency = 10 * (channel + 1);
        point.apparentResistivity = rho;
        point.phase = 45;
        point.coherence = 0.9;
        curves.append({channel, {point}});
    }
    recording->addProcessData(curves);
    return recording;
}

} // namespace

// The slots share the folder and prompt fields, which are made again before each slot and released
// after it; a test that needs a second or a scoped window makes it itself.
class TestProjects : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openPutsTheProjectFirstAndKeepsTen();
    void newProjectIsCreatedAndOpened();
    void missingRecentFileLeavesTheList();
    void recentFileNotReadNowStays();
    void doubleClickOpensOnce();
    void titleNamesOnlyTheOpenProject();
    void unopenableFileIsDroppedAndReported_data();
    void unopenableFileIsDroppedAndReported();
    void readsFailingWhileOpening();
    void closingTheProgram_data();
    void closingTheProgram();
    void tempFileLinksAreNotFollowed();
    void twoCopiesFromOneFolder();
    void lastStationField_data();
    void lastStationField();
    void declinedRecalculationShowsNoOtherStation_data();
    void declinedRecalculationShowsNoOtherStation();

private:
    std::unique_ptr<AppFolder> folder;
    std::unique_ptr<ScriptedPrompt> prompt;
};

void TestProjects::init()
{
    folder = std::make_unique<AppFolder>();
    prompt = std::make_unique<ScriptedPrompt>();
}

void TestProjects::cleanup()
{
    // The prompt is released before the folder, the reverse of the order in init.
    prompt.reset();
    folder.reset();
}

void TestProjects::openPutsTheProjectFirstAndKeepsTen()
{
    QStringList paths;
    for (int i = 0; i < 11; ++i)
        paths << makeProject(folder->path(), QStringLiteral("p%1").arg(i));
    MainWindow window;
    NoticeLog noticeLog(&window);
    QSignalSpy opened(&window, &MainWindow::projOpened);
    for (const QString &path : paths) {
        window.openProject(path);
        QCOMPARE(window.windowTitle(), QStringLiteral("Velkor -- ") + path);
        // Each project is closed before the next opens, so all eleven opens go through and each
        // one moves its path to the front.
        window.onSlotCloseProjectAction();
    }
    QCOMPARE(opened.count(), 11);
    // Eleven opens leave ten entries, most recent first: p10 down to p1, with p0 pushed out.
    QStringList expected;
    for (int i = 10; i >= 1; --i)
        expected << paths.at(i);
    QCOMPARE(listed(window), expected);

    // Reopening p4 moves it to the front without dropping anything: p4, p10, p9, p8, p7, p6, p5,
    // p3, p2, p1.
    window.openProject(paths.at(4));
    expected.removeOne(paths.at(4));
    expected.prepend(paths.at(4));
    QCOMPARE(listed(window), expected);
    QVERIFY(noticeLog.notices().contains(paths.at(4) + "\n工程已经打开！"));
}

// The new-project dialog prepares the folders; the window creates the database in them.
void TestProjects::newProjectIsCreatedAndOpened()
{
    MainWindow window;
    Dialog_NewProject *dialog = nullptr;
    // The first new-project dialog among the top-level widgets is kept. Making the window must
    // already have shown one, or the check below stops the test.
    for (QWidget *widget : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<Dialog_NewProject *>(widget);
    QVERIFY(dialog);
    QSignalSpy opened(&window, &MainWindow::projOpened);
    dialog->findChild<QLineEdit *>("lineEdit_ProjectDir")->setText(folder->path());
    dialog->findChild<QLineEdit *>("lineEdit_ProjectName")->setText("Survey1");
    dialog->findChild<QLineEdit *>("lineEdit_ProjectArea")->setText("Hill");
    dialog->findChild<QLineEdit *>("lineEdit_OperatorName")->setText("Li");
    dialog->findChild<QPushButton *>("btn_Confirm")->click();

    const QString path = folder->path() + "/Survey1/Survey1.HMT";
    QCOMPARE(opened.count(), 1);
    // Creating and opening the project asks no box at all.
    QCOMPARE(prompt->count(), 0);
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(listed(window), QStringList{path});
    // The project's configuration is written beside the database; on failure the message lists the
    // keys it does hold.
    QSettings config(folder->path() + "/Survey1/projectConfig.ini", QSettings::IniFormat);
    QVERIFY2(config.allKeys().join(' ').contains("ProjectName"), qPrintable(config.allKeys().join(' ')));
}

void TestProjects::missingRecentFileLeavesTheList()
{
    const QString path = makeProject(folder->path(), "gone");
    // The recent entry is written to the settings before the window exists, so the window reads it
    // at its start.
    QSettings(folder->settingsFile(), QSettings::IniFormat).setValue("RecentOpenProjectPath1", path);
    MainWindow window;
    NoticeLog noticeLog(&window);
    QSignalSpy opened(&window, &MainWindow::projOpened);
    QCOMPARE(listed(window), QStringList{path});
    // The file goes only after the list shows it, so the click is the first to find it missing:
    // the entry leaves the list, one notice says so, and nothing opens.
    QVERIFY(QFile::remove(path));

    auto *list = window.findChild<QListWidget *>("recentProjectList");
    emit list->itemClicked(list->item(0));
    QCOMPARE(listed(window), QStringList());
    QCOMPARE(noticeLog.notices(), QStringList{"此工程路径不存在，请核实路径或打开其他工程！"});
    QCOMPARE(opened.count(), 0);
}

// A recent project whose file the medium fails to look at (at the start, at a click, at a save)
// stays in the list and in the settings: the click says it cannot be read now, with the error; once
// the medium answers, the click opens it.
void TestProjects::recentFileNotReadNowStays()
{
    const QString path = makeProject(folder->path(), "share");
    QSettings(folder->settingsFile(), QSettings::IniFormat).setValue("RecentOpenProjectPath1", path);
    // Armed before the window exists and kept in Persist mode, the failing status reads hit the
    // start, the click and the settings save alike, and none of them may drop the entry.
    IoFaults::arm(path, 1, IoFaults::Mode::Persist, "stat");
    MainWindow window;
    NoticeLog noticeLog(&window);
    QSignalSpy opened(&window, &MainWindow::projOpened);
    auto *list = window.findChild<QListWidget *>("recentProjectList");
    emit list->itemClicked(list->item(0));
    window.saveSystemConfig();
    IoFaults::disarm();
    QCOMPARE(listed(window), QStringList{path});
    QCOMPARE(QSettings(folder->settingsFile(), QSettings::IniFormat).value("RecentOpenProjectPath1").toString(), path);
    QCOMPARE(noticeLog.notices().size(), 1);
    QVERIFY2(noticeLog.notices().first().contains("此刻无法读取") && noticeLog.notices().first().contains(qt_error_string(EIO)),
             qPrintable(noticeLog.notices().first()));
    QCOMPARE(opened.count(), 0);

    // With the faults disarmed, the same entry opens on the next click.
    emit list->itemClicked(list->item(0));
    QCOMPARE(opened.count(), 1);
}

void TestProjects::doubleClickOpensOnce()
{
    const QString path = makeProject(folder->path(), "twice");
    QSettings(folder->settingsFile(), QSettings::IniFormat).setValue("RecentOpenProjectPath1", path);
    MainWindow window;
    NoticeLog noticeLog(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.findChild<QTabBar *>("tabBar")->setCurrentIndex(0);
    auto *list = window.findChild<QListWidget *>("recentProjectList");
    QSignalSpy opened(&window, &MainWindow::projOpened);
    const QPoint spot = list->visualItemRect(list->item(0)).center();
    // A real click and double click at the entry's centre must open the project only once, however
    // many signals the list sends for them.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, spot);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, spot);
    // A delivery the list still made once the project is open.
    emit list->itemDoubleClicked(list->item(0));
    // The late delivery is refused with the already-open notice, and the list keeps its single
    // entry.
    QCOMPARE(opened.count(), 1);
    QVERIFY(noticeLog.notices().contains("工程已经打开,请关闭当前工程再操作！"));
    QCOMPARE(listed(window), QStringList{path});
}

// Once the project is closed, and after a recent project failed to open, the title names none.
void TestProjects::titleNamesOnlyTheOpenProject()
{
    const QString good = makeProject(folder->path(), "good");
    const QString bad = folder->path() + "/bad.HMT";
    // Four kilobytes of one letter are not a database, so a click on this entry asks exactly one
    // box.
    writeFile(bad, QByteArray(4096, 'x'));
    MainWindow window;
    window.openProject(good);
    QCOMPARE(window.windowTitle(), QStringLiteral("Velkor -- ") + good);
    window.onSlotCloseProjectAction();
    QCOMPARE(window.windowTitle(), QStringLiteral("Velkor"));

    // The bad file is put into the list directly, without a first opening.
    window.updateRecentProjectList({bad});
    auto *list = window.findChild<QListWidget *>("recentProjectList");
    emit list->itemClicked(list->item(0));
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(window.windowTitle(), QStringLiteral("Velkor"));
}

void TestProjects::unopenableFileIsDroppedAndReported_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("title");
    // The box's title tells apart a file that is there but is not a database from one that is
    // missing.
    QTest::newRow("not a database") << true << "提示";
    QTest::newRow("missing") << false << "出错";
}

// One box says why; the folder stays as it was, and a good project opens afterwards.
void TestProjects::unopenableFileIsDroppedAndReported()
{
    QFETCH(bool, present);
    QFETCH(QString, title);
    const QString dir = folder->path() + "/bad";
    QDir().mkpath(dir);
    const QString path = dir + "/bad.HMT";
    QByteArray garbage;
    // The file is filled with a fixed byte pattern, the same on each run, so its contents can be
    // compared after the attempt.
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 37 + 11) & 0xff));
    if (present)
        writeFile(path, garbage);

    MainWindow window;
    QSignalSpy opened(&window, &MainWindow::projOpened);
    window.openProject(path);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().title, title);
    QVERIFY2(prompt->last().text.contains(QDir::toNativeSeparators(path)), qPrintable(prompt->last().text));
    QCOMPARE(window.windowTitle(), QStringLiteral("Velkor"));
    QCOMPARE(listed(window), QStringList());
    // Hidden entries are listed too, so any file the attempt left beside the database fails the
    // comparison; a missing database must leave the folder empty.
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(entries, present ? QStringList{"bad.HMT"} : QStringList());
    if (present)
        QCOMPARE(contents(path), garbage);

    // The failure leaves the window usable: a sound project then opens in the same window.
    const QString good = makeProject(folder->path(), "good");
    window.openProject(good);
    QCOMPARE(opened.count(), 1);
}

// A sound project on a medium that fails one read while the window opens it, each read in turn:
// the opening goes through, or one box tells an error of the medium (the file, the system's or
// SQLite's words for it, and to try again once the medium answers), never damage, a backup or
// another program; the next opening goes through.
void TestProjects::readsFailingWhileOpening()
{
    const QString path = makeProject(folder->path(), "share");
    for (int failAt = 1;; ++failAt) {
        MainWindow window;
        QSignalSpy opened(&window, &MainWindow::projOpened);
        const int asked = prompt->count();
        // The faults go on the project's folder, so each read of any file in it is counted, and
        // Once fails only the failAt-th read.
        IoFaults::arm(QFileInfo(path).absolutePath(), failAt, IoFaults::Mode::Once, "read");
        window.openProject(path);
        // disarm returns how many reads the opening made, and the loop ends once failAt is past
        // them. For example, an opening of 7 reads ends the loop at failAt 8, after each of the 7
        // has failed once.
        const int reads = IoFaults::disarm();
        const QByteArray where = "read " + QByteArray::number(failAt) + " of " + QByteArray::number(reads);
        // An opening that went through needs no further check; a refused one must have asked
        // exactly one box.
        if (opened.isEmpty()) {
            QCOMPARE(prompt->count(), asked + 1);
            const QString told = prompt->last().text;
            QVERIFY2(told.contains(QDir::toNativeSeparators(path)) && told.contains("恢复正常")
                         && (told.contains(qt_error_string(EIO)) || told.contains("disk I/O error")),
                     qPrintable(where + ": " + told));
            for (const char *untrue : {"已损坏", "备份", "另一个程序"})
                QVERIFY2(!told.contains(QString::fromUtf8(untrue)), qPrintable(where + ": " + told));
            // The retry runs in the same window with the faults disarmed, and it must open the
            // project once.
            window.openProject(path);
            QVERIFY2(opened.count() == 1, where.constData());
        }
        if (reads < failAt)
            break;
    }
}

void TestProjects::closingTheProgram_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("byWindowManager");
    QTest::newRow("是") << true << false;
    QTest::newRow("否") << false << false;
    QTest::newRow("window manager, 是") << true << true;
    QTest::newRow("window manager, 否") << false << true;
}

// "是" saves the settings and empties "TempFile" but for its hidden entries; "否" touches nothing.
// A close from the window manager (Alt+F4, a logout) asks the same.
void TestProjects::closingTheProgram()
{
    QFETCH(bool, yes);
    QFETCH(bool, byWindowManager);
    const QString temp = folder->path() + "/TempFile";
    // The temporary folder gets a plain file, a nested folder and a hidden entry, so the checks
    // can tell which kinds a close removes.
    QDir().mkpath(temp + "/sub/deeper");
    writeFile(temp + "/a.ats", "1234");
    writeFile(temp + "/sub/deeper/b.txt", "x");
    writeFile(temp + "/.hidden", "h");

    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window has written its settings by the time it shows, so the "否" rows can compare them
    // byte for byte.
    const QByteArray settingsBefore = contents(folder->settingsFile());
    QVERIFY(!settingsBefore.isEmpty());
    ChannelInputsConfig inputs;
    inputs.HxInputNum = "coil-9";
    // Changing an input setting gives the save something to write, seen afterwards as the
    // HxInputNum key.
    window.onSlotChannelInputsConfig(inputs);
    if (yes)
        prompt->expectYes();
    // A second close from the window manager while the first waits asks nothing more.
    if (byWindowManager) {
        window.close();
        window.close();
    } else
        window.onClickBtnClose();

    // QTRY_COMPARE keeps processing events, so a close delivered through the event loop has time
    // to ask its box. Exactly one box is asked, even for the double close.
    QTRY_COMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().title, QStringLiteral("温馨提示"));
    QCOMPARE(prompt->last().text, QStringLiteral("请确认是否要关闭程序?"));
    const QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (yes) {
        // After "是" only the hidden entry is left, the window is hidden and the new setting is on
        // disk.
        QCOMPARE(left, QStringList{".hidden"});
        QVERIFY(!window.isVisible());
        QCOMPARE(QSettings(folder->settingsFile(), QSettings::IniFormat).value("SystemConfig/HxInputNum").toString(),
                 QStringLiteral("coil-9"));
    } else {
        // After "否" every entry stays, listed in name order, and the settings file is unchanged.
        QCOMPARE(left, QStringList({".hidden", "a.ats", "sub"}));
        QVERIFY(window.isVisible());
        QCOMPARE(contents(folder->settingsFile()), settingsBefore);
    }
}

// Nothing outside the application folder goes, whether "TempFile" is a link or holds one.
void TestProjects::tempFileLinksAreNotFollowed()
{
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("keep.txt"), "k");
    // TempFile itself is made a link to a folder outside the application folder.
    QVERIFY(QFile::link(elsewhere.path(), folder->path() + "/TempFile"));
    {
        MainWindow window;
        prompt->expectYes();
        window.onClickBtnClose();
    }
    QVERIFY(QFile::exists(elsewhere.filePath("keep.txt")));

    // Removing the link leaves its target as it was; TempFile then becomes a real folder that
    // holds a link.
    QVERIFY(QFile::remove(folder->path() + "/TempFile"));
    QVERIFY(QDir().mkpath(folder->path() + "/TempFile"));
    QVERIFY(QFile::link(elsewhere.path(), folder->path() + "/TempFile/inside"));
    MainWindow window;
    prompt->expectYes();
    window.onClickBtnClose();
    // The link inside is gone along with everything else, and the check counts System entries too,
    // while the file the link pointed to stays.
    QVERIFY(QDir(folder->path() + "/TempFile").isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot));
    QVERIFY(QFile::exists(elsewhere.filePath("keep.txt")));
}

// Two copies started from one program folder, each receiving from its own instrument: closing one
// deletes its own temporary recordings and those of a copy no longer running, never the other's.
void TestProjects::twoCopiesFromOneFolder()
{
    // A copy that died: its lock, as the toolkit writes it, names a process that does not run.
    QByteArray deadLock;
    {
        QLockFile own(folder->path() + "/own.lock");
        QVERIFY(own.tryLock(0));
        deadLock = contents(folder->path() + "/own.lock");
    }
    // Only the lock's first line, the process number, is replaced; the rest stays as the toolkit
    // wrote it.
    deadLock.replace(0, deadLock.indexOf('\n'), "999999999");
    // The dead copy's folder is TempFile-3, and its lock sits beside it as TempFile-3.lock.
    const QString dead = folder->path() + "/TempFile-3";
    QVERIFY(QDir().mkpath(dead));
    writeFile(dead + "/left.ats", "1234");
    writeFile(dead + ".lock", deadLock);

    MainWindow first;
    MainWindow second;
    SampleInfo block;
    block.LineNum = 5;
    block.StationNum = 100;
    block.ctrlParam.SampleRate = 4000;
    // The two copies record from instruments with different machine numbers, 123 and 456.
    block.MachineID = 123;
    DataModel_Index *firstTree = first.findChild<DataModel_Index *>();
    QVERIFY(firstTree->saveTempChannelData(block, 1, "Hx", "1111", 4));
    block.MachineID = 456;
    DataModel_Index *secondTree = second.findChild<DataModel_Index *>();
    QVERIFY(secondTree->saveTempChannelData(block, 1, "Hx", "2222", 4));
    // Only the second copy finishes its recording, so the first copy's file is found as its
    // current sample and the second's among its finished ones.
    secondTree->finishCurrentTempSample(5, 100);
    const QString firstFile = firstTree->getCurrentTempSample().channelFiles.value(0)->fileName();
    const QString secondFile = secondTree->getTempSamples().value(0).channelFiles.value(0)->fileName();

    prompt->expectYes();
    // Closing the first copy deletes its own file and the dead copy's, while the second copy's
    // bytes stay as written.
    first.onClickBtnClose();
    QVERIFY(!first.isVisible());
    QVERIFY(!QFileInfo::exists(firstFile));
    QCOMPARE(contents(secondFile), QByteArray("2222"));
    QVERIFY(!QFileInfo::exists(dead + "/left.ats"));

    prompt->expectYes();
    // The second copy then deletes its own file when it closes.
    second.onClickBtnClose();
    QVERIFY(!QFileInfo::exists(secondFile));
}

void TestProjects::lastStationField_data()
{
    QTest::addColumn<double>("station");
    QTest::addColumn<bool>("step");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no step") << 120.0 << false << "120";
    // When stepping is on, the step of 25 is added: 120 becomes 145.
    QTest::newRow("step") << 120.0 << true << "145";
    // 999999.5 plus 25 is 1000024.5, expected as its first six digits, 100002; the negative row
    // keeps its sign and six digits, -100000.
    QTest::newRow("stepped above six digits") << 999999.5 << true << "100002";
    QTest::newRow("negative beyond six digits") << -1000005.0 << false << "-100000";
}

void TestProjects::lastStationField()
{
    QFETCH(double, station);
    QFETCH(bool, step);
    QFETCH(QString, shown);
    MainWindow window;
    StationNumAutoConfig config;
    config.StationNumAutoEnable = step;
    config.StationNumAutoStepSize = 25;
    // The step configuration is set before the last line and station are loaded, because the
    // station shown depends on it.
    window.onSlotSetStationNumAutoConfig(config);
    window.onSlotLoadLastLineStationNum(7, station);
    QCOMPARE(window.findChild<QLineEdit *>("lineEdit_LineNum")->text(), QStringLiteral("7"));
    QCOMPARE(window.findChild<QLineEdit *>("lineEdit_StationNum")->text(), shown);
}

void TestProjects::declinedRecalculationShowsNoOtherStation_data()
{
    QTest::addColumn<bool>("recorded"); // the second station has a recording
    QTest::addColumn<QList<int>>("channels"); // of the second station, E0 damaged
    QTest::addColumn<QList<double>>("drawn");
    // Each row's channels belong to station 200. Channel 0 is the one damaged, and an undamaged
    // channel 1 draws at 300.
    QTest::newRow("its only curve damaged") << true << QList<int>{0} << QList<double>{};
    QTest::newRow("an undamaged curve beside") << true << QList<int>{0, 1} << QList<double>{300};
    QTest::newRow("no curve stored, none computed") << true << QList<int>{} << QList<double>{};
    QTest::newRow("no recording") << false << QList<int>{} << QList<double>{};
}

// Station 100 shown, then station 200 whose stored E0 curve is damaged; the operator declines the
// recalculation: the view shows station 200's undamaged curves only, never station 100's. A station
// without curves, whose recalculation fails here (its files are missing), or without recordings
// shows none either.
void TestProjects::declinedRecalculationShowsNoOtherStation()
{
    QFETCH(bool, recorded);
    QFETCH(QList<int>, channels);
    QFETCH(QList<double>, drawn);
    const QString path = makeProject(folder->path(), "curves");
    {
        LibHORM store;
        QVERIFY(store.openSqlite(path));
        ProjectBuilder builder(store);
        Data_Line *line = builder.addLine(5);
        addCurves(builder, builder.addStation(line, 100), {0}, 100);
        Data_Station *second = builder.addStation(line, 200);
        Data_SampleData *damaged = recorded ? addCurves(builder, second, channels, 300) : nullptr;
        // Every row with channels also has recorded set, so damaged is never null here.
        if (!channels.isEmpty()) {
            Data_ProcessData *e0 = damaged->getREF_Data_ProcessData()->at(0).object;
            // Cutting the stored impedance to its first 50 bytes is the damage the window must
            // notice.
            e0->setData_Impedance(e0->getData_Impedance().left(50));
            QVERIFY(e0->updateRow());
        }
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.openProject(path);
    auto *tree = window.findChild<DataModel_Index *>();
    tree->expandAll();
    QTreeWidgetItem *line = tree->topLevelItem(0);
    // Both stations hang under the one line, station 100 first.
    QVERIFY(line && line->childCount() == 2);

    TreeClicks::doubleClick(tree, line->child(0));
    QCOMPARE(drawnResistivities(window), QList<double>{100});
    const int asked = prompt->count();
    // The next box, the offer to recalculate, is answered no.
    prompt->expectNo();
    TreeClicks::doubleClick(tree, line->child(1));
    if (!channels.isEmpty()) {
        QCOMPARE(prompt->count(), asked + 1);
        QVERIFY2(prompt->last().text.contains(QString::fromUtf8("存储的阻抗数据已损坏")), qPrintable(prompt->last().text));
    }
    // The view is read only after the tree's calculations end and the pending events are handled,
    // so a late drawing of either station would show up.
    tree->waitForCalculations();
    QCoreApplication::processEvents();
    QCOMPARE(drawnResistivities(window), drawn);
}

QTEST_MAIN(TestProjects)
#include "tst_projects.moc"
