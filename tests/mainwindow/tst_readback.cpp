#include "ConnectedWindow.h"
#include "E2eSteps.h"
#include "IoFaults.h"
#include "ProjectBuilder.h"

#include "common/AMTMessageIds.h"
#include "dialogs/Dialog_ExportData.h"
#include "link/LibCom.h"
#include "projectdata/DataModel_Index.h"
#include "store/LibHORM.h"
#include "tools/simulator/SimChannelData.h"

#include "tools/simulator/SimFault.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>
#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

const QString instrumentProject("AMT_RB");

constexpr int groupSeconds = 4;
constexpr qint64 blockBytes = 4000 * groupSeconds * 4;

// A group held by the instrument, of the rate (4000 Hz by default), in the observation mode given
// (scalar by default, which saves a group's electric channels over three stations).
SimStoredGroup storedGroup(int line, int station, int startTime, int mode = 0, int rate = 4000)
{
    return e2e::storedGroup({instrumentProject, line, station}, startTime, mode,
                            {rate, groupSeconds, qint64(rate) * groupSeconds * 4});
}

QString makeProject(const QString &root, const QString &projectId = instrumentProject)
{
    const QString folder = root + "/field";
    QDir().mkpath(folder);
    const QString path = folder + "/field.HMT";
    LibHORM store;
    store.openSqlite(path);
    ProjectBuilder builder(store);
    builder.project()->setProjectId(projectId);
    builder.project()->setProjectName("RB");
    builder.project()->updateRow();
    return path;
}

Dialog_ExportData *exportDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog_ExportData *>(widget))
            return dialog;
    }
    return nullptr;
}

QProgressDialog *shownProgressDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The read-back dialog is given project RB with the storage listing; null without the dialog.
Dialog_ExportData *listProject(QByteArray listing)
{
    QByteArray names("ProjectID:AMT_RB ProjectName:RB\n");
    Dialog_ExportData *dialog = exportDialog();
    if (!dialog)
        return nullptr;
    dialog->parseProjectNameList(&names);
    dialog->parseDeviceFileList(&listing);
    return dialog;
}

// Line 3, station 100 is listed (the instrument holds no data for it) and chosen.
bool chooseListedStation(ConnectedWindow &w)
{
    if (!listProject("AMT_RB/\nLine_3/\nPoint_100/\n"))
        return false;
    w.window->onSlotExportData("RB", instrumentProject, 3, 100.0);
    return true;
}

void nameInstrumentProject(SimStorage &storage)
{
    storage.setProjectConfig(instrumentProject, "ProjectID=AMT_RB\r\nProjectName=RB\r\n");
    storage.setProjectName(instrumentProject, "RB");
}

// The instrument's listings go to the read-back dialog and the window is asked for the station.
bool chooseStation(ConnectedWindow &w, int line, double station)
{
    SimStorage &storage = w.fixture.simulator().storage();
    Dialog_ExportData *dialog = exportDialog();
    if (!dialog)
        return false;
    QByteArray names = storage.projectListText();
    QByteArray listing = storage.storageListingText();
    dialog->parseProjectNameList(&names);
    dialog->parseDeviceFileList(&listing);
    w.window->onSlotExportData("RB", instrumentProject, line, station);
    return true;
}

// The instrument holds line 3, station 100 with three groups; the window is asked for it.
bool readBackThreeGroups(ConnectedWindow &w)
{
    SimStorage &storage = w.fixture.simulator().storage();
    for (int group = 0; group < 3; ++group)
        storage.add(storedGroup(3, 100, 1700000000 + group * 100));
    nameInstrumentProject(storage);
    return chooseStation(w, 3, 100.0);
}

int lineCount(const QString &path)
{
    return fileContents(path).count('\n');
}

// What the instrument holds for the line tests, in the vector mode, which keeps each group whole
// at its station.
struct HeldStation
{
    int line;
    int station;
    int groups;
};
const HeldStation heldStations[] = {{3, 10, 1}, {3, 20, 2}, {3, 30, 1}, {5, 1, 1}, {5, 2, 1}};
constexpr int vectorMode = 1;

void storeHeldStations(SimStorage &storage)
{
    int startTime = 1700000000;
    for (const HeldStation &held : heldStations) {
        for (int group = 0; group < held.groups; ++group)
            storage.add(storedGroup(held.line, held.station, startTime += 100, vectorMode));
    }
    nameInstrumentProject(storage);
}

// Recordings per station in the project database, as "line/station:count", ordered.
QStringList storedRecordings(const QString &databasePath)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "readback-check");
        db.setDatabaseName(databasePath);
        db.open();
        QSqlQuery query(db);
        query.exec("SELECT l.LineName, s.StationNum, COUNT(d.ID) FROM Data_Station s"
                   " JOIN Data_Line l ON s.Data_LineID = l.ID"
                   " LEFT JOIN Data_SampleData d ON d.Data_StationID = s.ID"
                   " GROUP BY s.ID ORDER BY l.LineName, s.StationNum");
        while (query.next())
            rows << QString("%1/%2:%3").arg(query.value(0).toInt()).arg(query.value(1).toDouble()).arg(
                        query.value(2).toInt());
    }
    QSqlDatabase::removeDatabase("readback-check");
    return rows;
}

QStringList exportRequests(AMTSimulator &sim)
{
    QStringList requests;
    for (const SimJournalEntry &entry : sim.journal().received(AMT_CMD_EXPORT_DATA))
        requests << QString::fromUtf8(entry.payload());
    return requests;
}

bool endNoticeReceived(AMTSimulator &sim, int32_t code)
{
    for (const SimJournalEntry &entry : sim.journal().received(AMT_NOTIFY)) {
        if (entry.payload() == SimFrameCodec::bigEndian(uint32_t(code)))
            return true;
    }
    return false;
}

QStringList tempFiles(ConnectedWindow &w)
{
    return QDir(w.fixture.appDir() + "/TempFile").entryList(QDir::Files);
}

// The instrument holds line 3, station 100 with groups of 4000, 1000 and 500 Hz, each kept
// whole at the station (vector mode), and sends blocks that heldBlocks rebuilds.
QList<SimStoredGroup> storeThreeRates(AMTSimulator &sim)
{
    sim.settings().byteExactSamples = true;
    SimStorage &storage = sim.storage();
    QList<SimStoredGroup> groups;
    const int rates[] = {4000, 1000, 500};
    for (int group = 0; group < 3; ++group) {
        groups << storedGroup(3, 100, 1700000000 + group * 100, vectorMode, rates[group]);
        storage.add(groups.last());
    }
    nameInstrumentProject(storage);
    return groups;
}

// The sample blocks of the groups as the instrument sends them (group k with index k + 1),
// sorted, for the groups at the positions given.
QList<QByteArray> heldBlocks(const QList<SimStoredGroup> &groups, const QList<int> &positions)
{
    QList<QByteArray> blocks;
    for (int position : positions) {
        const SimStoredGroup &group = groups.at(position);
        SampleDataControlParam record;
        record.lineNum = group.key.line;
        record.stationNum = group.key.station;
        record.dataIndexNum = position + 1;
        record.dataLength = int32_t(group.blockBytes);
        for (int channel = 0; channel < 5; ++channel)
            blocks << SimChannelData::samples(record, channel);
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

// The station's channel files, sorted by content.
QList<QByteArray> stationFiles(const QString &stationDir)
{
    QList<QByteArray> files;
    for (const QString &name : QDir(stationDir).entryList({"*.ats"}, QDir::Files))
        files << fileContents(stationDir + "/" + name);
    std::sort(files.begin(), files.end());
    return files;
}

// The rate of each recording row of a station's "config.ini", in row order.
QList<int> configRates(const QString &configPath)
{
    QList<int> rates;
    const QList<QByteArray> lines = fileContents(configPath).split('\n');
    for (int i = 3; i < lines.size(); ++i) {
        const QStringList cells = QString::fromUtf8(lines.at(i)).simplified().split(' ', Qt::SkipEmptyParts);
        if (cells.size() > 16)
            rates << cells.at(16).toInt();
    }
    return rates;
}

// Remembers, in the project tree, the line at the row (station row -1) or its station at the row,
// as a right click does; the tree, null when there is no such item.
DataModel_Index *rememberInTree(ConnectedWindow &w, int lineRow, int stationRow)
{
    auto *tree = w.window->findChild<DataModel_Index *>();
    QTreeWidgetItem *line = tree ? tree->topLevelItem(lineRow) : nullptr;
    QTreeWidgetItem *item = line && stationRow >= 0 ? line->child(stationRow) : line;
    if (!item)
        return nullptr;
    tree->expandAll();
    tree->scrollToItem(item);
    return tree->rememberItemAt(tree->visualItemRect(item).center()) ? tree : nullptr;
}

// Renames, in the project tree, the line at the row (station row -1) or its station at the row.
bool renameInTree(ConnectedWindow &w, int lineRow, int stationRow, int number)
{
    DataModel_Index *tree = rememberInTree(w, lineRow, stationRow);
    return tree && tree->renameLineOrStation(number);
}

// Calls act with the station's place in the read-back (1 for the first) as the instrument takes
// each station's request: the window is then between that station and the one before.
void onStationRequests(AMTSimulator &sim, QObject *guard, const std::function<void(int)> &act)
{
    auto requests = std::make_shared<int>(0);
    QObject::connect(&sim, &AMTSimulator::commandHandled, guard, [requests, act](uint32_t id) {
        if (id == AMT_CMD_EXPORT_DATA)
            act(++*requests);
    });
}

// Counts how often a progress box was hidden.
class ProgressHides : public QObject
{
public:
    ProgressHides() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<QProgressDialog *>(object))
            ++count;
        return false;
    }
};

// Counts, through the kernel's notices of opened files, how often the "config.ini" of each
// watched folder is opened. Closings are watched too: the kernel merges a notice with the one
// before it when both are the same, as opens one after another would be.
class ConfigOpens
{
public:
    explicit ConfigOpens(const QStringList &folders)
        : fd(inotify_init1(IN_NONBLOCK))
    {
        for (const QString &folder : folders)
            watches.insert(fd < 0 ? -1 : inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE), folder);
    }
    ~ConfigOpens()
    {
        if (fd >= 0)
            close(fd);
    }
    bool valid() const { return fd >= 0 && !watches.contains(-1); }

    // Opens per folder so far.
    QMap<QString, int> counts()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
            for (const char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(p);
                if ((event->mask & IN_OPEN) && event->len > 0 && QByteArray(event->name) == "config.ini")
                    ++opens[watches.value(event->wd)];
                p += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int fd;
    QHash<int, QString> watches;
    QMap<QString, int> opens;
};

} // namespace

// The connected window with a project of the given ID open.
struct ProjectWindow : ConnectedWindow
{
    QTemporaryDir projects;

    bool setUp(const QString &projectId = instrumentProject)
    {
        if (!ConnectedWindow::setUp())
            return false;
        window->openProject(makeProject(projects.path(), projectId));
        return true;
    }

    // Set up with the instrument holding groups of one station, 100 s apart.
    bool setUpHolding(int line, int station, int groups, int mode)
    {
        if (!setUp())
            return false;
        window->setTimerIntervals(200, 20000);
        SimStorage &storage = fixture.simulator().storage();
        nameInstrumentProject(storage);
        for (int group = 0; group < groups; ++group)
            storage.add(storedGroup(line, station, 1700000000 + group * 100, mode));
        return true;
    }

    // Line 3, station 100 with the three rates is read back under the fault script; the groups,
    // none when a step failed.
    QList<SimStoredGroup> readBackThreeRates(const QString &faultScript)
    {
        QString error;
        if (!setUp() || !fixture.simulator().faults().load(faultScript, &error))
            return {};
        window->setTimerIntervals(200, 20000);
        const QList<SimStoredGroup> groups = storeThreeRates(fixture.simulator());
        return chooseStation(*this, 3, 100.0) ? groups : QList<SimStoredGroup>();
    }

    // Reads back the line of the entry chosen in the dialog; false unless it ends with success.
    bool readBackLine(const QString &lineEntry)
    {
        clearNotices();
        e2e::chooseInExportDialog(window.get(), lineEntry);
        window->onSlotExportDataAction();
        return E2eFixture::waitUntil([&] { return notices().contains("数据导出成功！"); }, 60000);
    }

    QString dataDir() const { return projects.path() + "/field/data"; }
};

class TestReadBack : public QObject
{
    Q_OBJECT
private slots:
    // One station of three groups into a project that holds none of it: folders made, every
    // group stored. The project's own file, missing, was written again from its row at opening, so
    // the instrument's copy does not replace it.
    void oneStation()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        const QTemporaryDir &projects = w.projects;
        QVERIFY(readBackThreeGroups(w));

        const QString stationDir = projects.path() + "/field/data/Line 3/Station 100";
        QVERIFY2(E2eFixture::waitUntil([&] { return lineCount(stationDir + "/config.ini") >= 6; }, 20000),
                 qPrintable(w.fixture.promptTexts().join("|")));
        QCOMPARE(lineCount(stationDir + "/config.ini"), 6);
        // The scalar mode spreads each group's electric channels over three stations a step apart.
        QCOMPARE(storedRecordings(projects.path() + "/field/field.HMT"),
                 QStringList({"3/100:3", "3/125:3", "3/150:3"}));
        QCOMPARE(fileContents(projects.path() + "/field/projectConfig.ini"),
                 QByteArray("ProjectID=AMT_RB\r\nProjectName=RB\r\nProjectAddress=\r\nProjectDate=\r\n"
                            "OperatorName=\r\n"));
        QVERIFY(w.fixture.promptTexts().isEmpty());
        QVERIFY(!QDir(stationDir).entryList({"*.ats"}, QDir::Files).isEmpty());
        // The temporary recordings go once they are in the project.
        QVERIFY(E2eFixture::waitUntil(
            [&] { return QDir(w.fixture.appDir() + "/TempFile").entryList(QDir::Files).isEmpty(); }));
    }

    // Groups the project holds already are received again but not stored again: a second
    // read-back of the station adds only its new group, a third finds nothing new.
    void onlyNewGroupsStored()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        SimStorage &storage = w.fixture.simulator().storage();
        nameInstrumentProject(storage);
        const QString config = w.projects.path() + "/field/data/Line 3/Station 100/config.ini";
        const auto readBack = [&] {
            w.clearNotices();
            return chooseStation(w, 3, 100.0)
                   && E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000);
        };
        for (int group = 0; group < 2; ++group)
            storage.add(storedGroup(3, 100, 1700000000 + group * 100, vectorMode));
        QVERIFY(readBack());
        QCOMPARE(lineCount(config), 5);
        const QByteArray firstRows = fileContents(config);

        storage.add(storedGroup(3, 100, 1700000200, vectorMode));
        QVERIFY(readBack());
        QCOMPARE(w.fixture.simulator().journal().sent(AMT_CMD_EXPORT_DATA, SimFirstDataPort).size(), 2 + 3);
        QCOMPARE(lineCount(config), 6);
        QVERIFY(fileContents(config).startsWith(firstRows));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:3"});

        QVERIFY(readBack());
        QVERIFY2(w.notices().contains("线3点100无新增数据"), qPrintable(w.notices().join("|")));
        QCOMPARE(lineCount(config), 6);
        QCOMPARE(w.fixture.promptTexts(), QStringList());
    }

    // A whole line and every line, chosen in the dialog from the instrument's listing: the
    // stations are asked for one after another, each lands in its folder and in the database,
    // and the read-back ends idle with nothing left in the temporary folder. A station-over
    // reply sent twice asks for no station twice.
    void readBackLines_data()
    {
        QTest::addColumn<QString>("lineEntry");
        QTest::addColumn<QStringList>("expected"); // line/station, in the order asked for
        QTest::addColumn<QString>("fault");
        QTest::newRow("whole line") << "3" << QStringList{"3/10", "3/20", "3/30"} << QString();
        QTest::newRow("every line") << "所有线" << QStringList{"3/10", "3/20", "3/30", "5/1", "5/2"} << QString();
        QTest::newRow("whole line, station over twice")
            << "3" << QStringList{"3/10", "3/20", "3/30"} << "msg=EXPORT_DATA on=control nth=1 fault=duplicate";
    }
    void readBackLines()
    {
        QFETCH(QString, lineEntry);
        QFETCH(QStringList, expected);
        QFETCH(QString, fault);
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        if (!fault.isEmpty()) {
            SimFault rule;
            QString error;
            QVERIFY2(SimFault::parse(fault, &rule, &error), qPrintable(error));
            w.fixture.simulator().faults().add(rule);
        }
        w.window->setTimerIntervals(200, 20000);
        storeHeldStations(w.fixture.simulator().storage());
        e2e::chooseInExportDialog(w.window.get(), lineEntry);
        w.window->onSlotExportDataAction();
        QVERIFY2(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 60000),
                 qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QCOMPARE(w.fixture.promptTexts(), QStringList());

        QStringList requests;
        for (const QString &station : expected) {
            const QStringList parts = station.split('/');
            requests << QString("ProjectID=AMT_RB\r\nLineNum=%1\r\nStationNum=%2\r\n").arg(parts.at(0), parts.at(1));
        }
        QCOMPARE(exportRequests(w.fixture.simulator()), requests);

        const QString field = w.projects.path() + "/field";
        QStringList stored;
        for (const HeldStation &held : heldStations) {
            const QString station = QString("%1/%2").arg(held.line).arg(held.station);
            const QString dir = field + QString("/data/Line %1/Station %2").arg(held.line).arg(held.station);
            if (!expected.contains(station)) {
                QVERIFY2(!QDir(dir).exists(), qPrintable(dir));
                continue;
            }
            QCOMPARE(lineCount(dir + "/config.ini"), 3 + held.groups);
            const QFileInfoList files = QDir(dir).entryInfoList({"*.ats"}, QDir::Files);
            QCOMPARE(files.size(), 5 * held.groups);
            for (const QFileInfo &file : files)
                QCOMPARE(file.size(), blockBytes);
            stored << station + ":" + QString::number(held.groups);
        }
        QCOMPARE(storedRecordings(field + "/field.HMT"), stored);
        QVERIFY(E2eFixture::waitUntil([&] { return tempFiles(w).isEmpty(); }));
        QVERIFY(!shownProgressDialog());
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
    }

    // The medium reports an I/O error when the first station's first file is flushed to it: that
    // station is told as not saved, with the reason, and the stations after it are stored.
    void stationTheDiskFailedIsToldAndTheNextSaved()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        storeHeldStations(w.fixture.simulator().storage());
        IoFaults::arm(w.dataDir(), 1, IoFaults::Mode::Once, "flush");
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY2(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 60000),
                 qPrintable(w.notices().join("|")));
        IoFaults::disarm();
        QVERIFY2(IoFaults::failed().value(0).contains("/Line 3/Station 10/"), qPrintable(IoFaults::failed().join("|")));
        const QString told = w.fixture.promptTexts().join("|");
        QVERIFY2(told.contains("1个测点保存失败") && told.contains("Input/output error"), qPrintable(told));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList({"3/20:2", "3/30:1"}));
        QVERIFY(!QDir(w.dataDir() + "/Line 3/Station 10").exists());
    }

    // The instrument holds no raw data for the chosen station and answers with the stop reply:
    // the read-back ends with the notice. An idle status report answering a request sent before
    // the read-back does not end it: the instrument cannot be switched off meanwhile, and can
    // once the window is idle again.
    void stationWithoutRawData()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        QVERIFY(chooseListedStation(w));
        QVERIFY(shownProgressDialog());
        QByteArray idleReport = w.fixture.simulator().statusRecord();
        emit w.com->AMTMachineStatus(idleReport.data());
        const QString refusal("<p>请在仪器空闲时进行关机！</p><p>或者当前数据<strong>未保存</strong></p>");
        w.window->onSlotPowerOffAction();
        QCOMPARE(w.fixture.promptTexts(), QStringList{refusal});
        QVERIFY(E2eFixture::waitUntil([&] { return w.notices().contains("线3点100不存在原始数据！"); }));
        QTRY_VERIFY(!shownProgressDialog());
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        QCOMPARE(w.sentCount(AMT_CMD_POWER_OFF), 0);

        w.fixture.prompt().expectYes(); // the power off is asked first
        w.window->onSlotPowerOffAction();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_POWER_OFF));
        QCOMPARE(w.fixture.promptTexts().count(refusal), 1);
    }

    // Renames in the project tree, then a read-back of the instrument's own numbers: nothing the
    // project holds is stored again, neither at the renamed numbers nor at the split stations,
    // and the operator is told what was skipped. A group the instrument took since is stored.
    void heldGroupsFoundAfterRenames_data()
    {
        QTest::addColumn<int>("stationRow");
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("line 2 to 3") << -1 << 3 << QStringList{"2/100:1", "2/125:1", "2/150:1", "3/100:2", "3/125:2", "3/150:2"};
        QTest::newRow("station 100 to 110")
            << 0 << 110 << QStringList{"2/100:1", "2/110:2", "2/125:3", "2/150:3"};
    }
    void heldGroupsFoundAfterRenames()
    {
        QFETCH(int, stationRow);
        QFETCH(int, number);
        QFETCH(QStringList, stored);
        ProjectWindow w;
        QVERIFY2(w.setUpHolding(2, 100, 2, 0), qPrintable(w.fixture.error()));
        SimStorage &storage = w.fixture.simulator().storage();
        const auto readBack = [&] {
            w.clearNotices();
            e2e::chooseInExportDialog(w.window.get(), "2");
            w.window->onSlotExportDataAction();
            return E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000);
        };
        QVERIFY(readBack());
        const QString database = w.projects.path() + "/field/field.HMT";
        QCOMPARE(storedRecordings(database), QStringList({"2/100:2", "2/125:2", "2/150:2"}));
        QVERIFY(renameInTree(w, 0, stationRow, number));
        storage.add(storedGroup(2, 100, 1700000200));
        QVERIFY2(readBack(), qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QCOMPARE(storedRecordings(database), stored);
        const QString held = stationRow < 0 ? "线3点100" : "线2点110";
        QVERIFY2(w.notices().contains(QString("线2点100：工程中已有第1组（4000Hz）在%1、第2组（4000Hz）在%1，不再保存").arg(held)),
                 qPrintable(w.notices().join("|")));
        QCOMPARE(lineCount(w.projects.path() + "/field/data/Line 2/Station 150/config.ini"),
                 stationRow < 0 ? 4 : 6);
    }

    // A read-back into a project that holds another line reads each of its stations'
    // "config.ini" once for the whole read-back to know what the project holds, not once per
    // recording for every station read back: the match costs the same in a project of any size.
    void heldRecordingsReadOncePerReadBack()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        SimStorage &storage = w.fixture.simulator().storage();
        nameInstrumentProject(storage);
        QStringList held;
        for (int station = 10; station <= 40; station += 10) {
            for (int group = 0; group < 2; ++group)
                storage.add(storedGroup(2, station, 1700000000 + station * 10 + group, vectorMode));
            held << w.dataDir() + QString("/Line 2/Station %1").arg(station);
        }
        for (int station = 1; station <= 3; ++station)
            storage.add(storedGroup(4, station, 1700100000 + station * 10, vectorMode));
        QVERIFY2(w.readBackLine("2"), qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));

        ConfigOpens opens(held);
        QVERIFY(opens.valid());
        QVERIFY2(w.readBackLine("4"), qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        const QMap<QString, int> counts = opens.counts();
        for (const QString &folder : held)
            QVERIFY2(counts.value(folder) == 1, qPrintable(QString("%1: %2").arg(folder).arg(counts.value(folder))));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"),
                 QStringList({"2/10:2", "2/20:2", "2/30:2", "2/40:2", "4/1:1", "4/2:1", "4/3:1"}));
    }

    // A line renamed, then read back under its old number: every group is held and nothing is
    // stored, so no folder is made under the old number, and the line can take it back.
    void heldLineLeavesNoFolder()
    {
        ProjectWindow w;
        QVERIFY2(w.setUpHolding(1, 100, 2, vectorMode), qPrintable(w.fixture.error()));
        w.fixture.simulator().storage().add(storedGroup(1, 200, 1700000500, vectorMode));
        QVERIFY(w.readBackLine("1"));
        QVERIFY(renameInTree(w, 0, -1, 5));
        QVERIFY2(w.readBackLine("1"), qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QVERIFY2(w.notices().contains("线1点200无新增数据"), qPrintable(w.notices().join("|")));
        QCOMPARE(QDir(w.dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Line 5"});

        QVERIFY(renameInTree(w, 0, -1, 1));
        QCOMPARE(w.fixture.promptTexts().last(), QString("线号修改成功！"));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList({"1/100:2", "1/200:1"}));
    }

    // A read-back cancelled while the station's groups arrive stores nothing and leaves no folder.
    void cancelledReadBackLeavesNoFolder()
    {
        ProjectWindow w;
        QVERIFY2(w.setUpHolding(3, 100, 2, vectorMode), qPrintable(w.fixture.error()));
        QString error;
        QVERIFY2(w.fixture.simulator().faults().load("msg=EXPORT_DATA on=data1 nth=1 fault=delay arg=60000", &error),
                 qPrintable(error));
        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY(E2eFixture::waitUntil(
            [&] { return !w.fixture.simulator().journal().sent(AMT_CMD_EXPORT_DATA, SimFirstDataPort).isEmpty(); }));
        QProgressDialog *progress = shownProgressDialog();
        QVERIFY(progress);
        progress->close();
        QCOMPARE(w.fixture.promptTexts().size(), 1);
        QVERIFY2(w.fixture.promptTexts().first().startsWith("数据导出已取消！"), qPrintable(w.fixture.promptTexts().first()));
        QCOMPARE(QDir(w.dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(E2eFixture::waitUntil([&] { return tempFiles(w).isEmpty(); }));
    }

    // Two groups of one start and rate (the instrument's clock reset) but of other lengths: the
    // one the project lacks is stored, the held one is not stored again.
    void clockResetGroupsToldApart()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        SimStorage &storage = w.fixture.simulator().storage();
        nameInstrumentProject(storage);
        const auto group = [](int seconds) {
            return e2e::storedGroup({instrumentProject, 3, 100}, 1700000000, vectorMode,
                                    {4000, seconds, qint64(4000) * seconds * 4});
        };
        storage.add(group(8));
        const QString config = w.projects.path() + "/field/data/Line 3/Station 100/config.ini";
        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000));
        storage.add(group(4));
        w.clearNotices();
        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY2(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000),
                 qPrintable(w.fixture.promptTexts().join("|")));
        QCOMPARE(lineCount(config), 5);
        QVERIFY2(fileContents(config).contains("0时0分4秒"), fileContents(config).constData());
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:2"});
    }

    // Two instruments sample one station; the station row of "config.ini" names the first. The
    // second's group is stored once however often it is read back, and the first's new group
    // that started in the same second as the second's stored group is stored, not taken as held.
    void secondInstrumentAtStation()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        AMTSimulator &sim = w.fixture.simulator();
        const auto readBack = [&](int machineId, const QList<int> &starts) {
            sim.settings().machineID = machineId;
            sim.storage().clear();
            for (int start : starts)
                sim.storage().add(storedGroup(3, 100, start, vectorMode));
            nameInstrumentProject(sim.storage());
            w.clearNotices();
            return chooseStation(w, 3, 100.0)
                   && E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000);
        };
        const QString stationDir = w.projects.path() + "/field/data/Line 3/Station 100";
        const auto files = [&] { return QDir(stationDir).entryList({"*_Hx_*.ats"}, QDir::Files); };
        QVERIFY(readBack(1001, {1700000000}));
        QVERIFY(readBack(1002, {1700000100}));
        QCOMPARE(files(), QStringList({"1001_Vector_Line3_Station100_Hx_4000Hz.ats",
                                       "1002_Vector_Line3_Station100_Hx_4000Hz_1.ats"}));
        QVERIFY(readBack(1002, {1700000100}));
        QVERIFY2(w.notices().contains("线3点100无新增数据"), qPrintable(w.notices().join("|")));
        QCOMPARE(files().size(), 2);

        QVERIFY(readBack(1001, {1700000000, 1700000100}));
        QCOMPARE(files(), QStringList({"1001_Vector_Line3_Station100_Hx_4000Hz.ats",
                                       "1001_Vector_Line3_Station100_Hx_4000Hz_2.ats",
                                       "1002_Vector_Line3_Station100_Hx_4000Hz_1.ats"}));
        QCOMPARE(lineCount(stationDir + "/config.ini"), 6);
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:3"});
        QCOMPARE(w.fixture.promptTexts(), QStringList());
    }

    // The PC's time zone changes between two read-backs of a station: the project keeps the
    // instrument's own seconds, so nothing is stored again and the originals stay in use.
    void zoneChangeFindsHeldGroups()
    {
        const QByteArray zone = qgetenv("TZ");
        const auto setZone = [](const QByteArray &name) {
            qputenv("TZ", name);
            tzset();
        };
        setZone("Asia/Shanghai");
        ProjectWindow w;
        QVERIFY2(w.setUpHolding(3, 100, 2, vectorMode), qPrintable(w.fixture.error()));
        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000));
        const QString config = w.projects.path() + "/field/data/Line 3/Station 100/config.ini";
        const QByteArray rows = fileContents(config);

        setZone("America/New_York");
        w.clearNotices();
        QVERIFY(chooseStation(w, 3, 100.0));
        const bool ended = E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000);
        setZone(zone);
        QVERIFY2(ended, qPrintable(w.fixture.promptTexts().join("|")));
        QVERIFY2(w.notices().contains("线3点100无新增数据"), qPrintable(w.notices().join("|")));
        QCOMPARE(fileContents(config), rows);
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:2"});
    }

    // A whole line whose middle station holds no groups: the station is passed with its notice,
    // the stations after it are read, and the end says which station was not read.
    void lineGoesOnPastStationWithoutData()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        SimStorage &storage = w.fixture.simulator().storage();
        const auto holdStations = [&](const QList<int> &stations) {
            storage.clear();
            for (int station : stations)
                storage.add(storedGroup(3, station, 1700000000 + station, vectorMode));
            nameInstrumentProject(storage);
        };
        holdStations({100, 200, 300});
        // Station 200 is listed, and its groups are gone once the first station has been asked for
        // (changed as the instrument answers that request, so that no wait can let it pass).
        QObject guard;
        bool first = true;
        connect(&w.fixture.simulator(), &AMTSimulator::commandHandled, &guard, [&](uint32_t id) {
            if (id == AMT_CMD_EXPORT_DATA && std::exchange(first, false))
                holdStations({100, 300});
        });
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 30000));
        QCOMPARE(w.fixture.promptTexts(),
                 QStringList{"数据导出完成，1个测点没有读回：\n线3点200 不存在原始数据"});
        QVERIFY(w.notices().contains("线3点200不存在原始数据！"));
        QVERIFY(!w.notices().contains("数据导出成功！"));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList({"3/100:1", "3/300:1"}));
        QTRY_VERIFY(!shownProgressDialog());
    }

    // A data port that refuses: the progress dialog follows the attempts, and the third
    // time-out ends the read-back with one box and tells the instrument.
    void dataConnectionsGiveUp()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 300);
        QString error;
        QVERIFY2(w.fixture.simulator().faults().load("on=data2 fault=refuse", &error), qPrintable(error));
        QVERIFY(readBackThreeGroups(w));
        QPointer<QProgressDialog> progress = shownProgressDialog();
        QVERIFY(progress);
        QTRY_COMPARE(progress ? progress->labelText() : QString(), QString("数据传输端口连接中..."));
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }));
        QCOMPARE(w.fixture.promptTexts(), QStringList{"数据端口未成功连接！"});
        QCOMPARE(w.fixture.prompt().last().title, QString("通讯出错"));
        QTRY_VERIFY(!shownProgressDialog());
        QVERIFY(E2eFixture::waitUntil([&] { return endNoticeReceived(w.fixture.simulator(), AMT_END_EXPORT_DATA); }));
        QVERIFY(tempFiles(w).isEmpty());
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        QCOMPARE(w.fixture.promptTexts().size(), 1);
        QVERIFY(!QFile::exists(w.projects.path() + "/field/data/Line 3/Station 100/config.ini"));
    }

    // A chosen line without stations: the read-back ends at once with the reason, nothing asked.
    void lineWithoutStations()
    {
        ConnectedWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        QVERIFY(listProject("AMT_RB/\nLine_9/\nLine_10/\nPoint_1/\n"));
        w.window->onSlotExportData("RB", instrumentProject, 9, 2147483647.0);
        QCOMPARE(w.fixture.promptTexts(), QStringList{"线9没有测点！"});
        w.com->sendGetMachineStatus();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        QCOMPARE(w.sentCount(AMT_CMD_EXPORT_DATA), 0);
        QTRY_VERIFY(!shownProgressDialog());
    }

    // A station text for another station: the notice and "退出", which ends the read-back
    // without a data connection.
    void mismatchLeftWithExit()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        QVERIFY(chooseListedStation(w));
        QByteArray other("MachineID=1\nProjectNum=AMT_XX\nLineNum=3\nStationNum=100\nGPS_Latitude=0\n"
                         "GPS_Longtitude=0\nGPS_Elevation=0\nGroupID=1\nSampleRate=4000\n");
        emit w.com->AMTMachineExportDataStationConfig(&other);
        QProgressDialog *progress = shownProgressDialog();
        QVERIFY(progress);
        QCOMPARE(progress->labelText(), QString("机器当前导出点config信息不匹配"));
        // The instrument's text stays in the temporary folder until the read-back ends.
        const QString copy = w.fixture.appDir() + "/TempFile/Line3Station100TempConfig.ini";
        QCOMPARE(fileContents(copy), other);
        auto *exit = progress->findChild<QPushButton *>();
        QVERIFY(exit);
        QCOMPARE(exit->text(), QString("退出"));
        exit->click();
        QCOMPARE(w.fixture.promptTexts(), QStringList{"机器当前导出点config信息不匹配"});
        QVERIFY(!QFile::exists(copy));
        QTRY_VERIFY(!shownProgressDialog());

        // A matching text that comes after the exit starts nothing.
        QByteArray late(other);
        late.replace("AMT_XX", "AMT_RB");
        emit w.com->AMTMachineExportDataStationConfig(&late);
        w.com->sendGetMachineStatus();
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        for (int port = 1; port <= 5; ++port)
            QVERIFY(!w.fixture.simulator().server().isConnected(port));
    }

    // The other dead ends: each ends with one box giving its reason, no busy dialog, no data
    // connection, no temporary file, and the poll running again.
    void deadEndsEndTheReadBack_data()
    {
        QTest::addColumn<int>("deadEnd");
        QTest::addColumn<QString>("reason");
        QTest::newRow("dialog closed") << 0 << "数据导出已取消！";
        QTest::newRow("text without groups") << 1 << "线3点100的配置信息中没有频组！";
        QTest::newRow("station gone from listing") << 2 << "仪器中找不到线3点100！";
    }
    void deadEndsEndTheReadBack()
    {
        QFETCH(int, deadEnd);
        QFETCH(QString, reason);
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        Dialog_ExportData *dialog = listProject("AMT_RB/\nLine_3/\nPoint_100/\nPoint_200/\n");
        QVERIFY(dialog);
        w.window->onSlotExportData("RB", instrumentProject, 3, 2147483647.0);
        QProgressDialog *progress = shownProgressDialog();
        QVERIFY(progress);
        if (deadEnd == 0) {
            progress->close();
        } else if (deadEnd == 1) {
            QByteArray text("MachineID=1\nProjectNum=AMT_RB\nLineNum=3\nStationNum=100\nGPS_Latitude=0\n"
                            "GPS_Longtitude=0\nGPS_Elevation=0\n");
            emit w.com->AMTMachineExportDataStationConfig(&text);
        } else {
            QByteArray text("MachineID=1\nProjectNum=AMT_RB\nLineNum=3\nStationNum=100\nGPS_Latitude=0\n"
                            "GPS_Longtitude=0\nGPS_Elevation=0\nGroupID=1\nSampleRate=4000\nSampleTime=-1\n"
                            "WatchMachineMode=0\n");
            emit w.com->AMTMachineExportDataStationConfig(&text);
            QByteArray otherLine("AMT_RB/\nLine_4/\nPoint_1/\n");
            dialog->parseDeviceFileList(&otherLine);
            emit w.com->AMTMachineStationExportSampleDataOver();
        }
        // Then the stations chosen that were not read.
        QCOMPARE(w.fixture.promptTexts().size(), 1);
        QVERIFY2(w.fixture.promptTexts().first().startsWith(reason + "\n2个测点没有读回：\n线3点100 "),
                 qPrintable(w.fixture.promptTexts().first()));
        QVERIFY(w.fixture.promptTexts().first().endsWith("\n线3点200 未读取"));
        QTRY_VERIFY(!shownProgressDialog());
        QVERIFY(tempFiles(w).isEmpty());
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS));
        for (int port = 1; port <= 5; ++port)
            QVERIFY(!w.fixture.simulator().server().isConnected(port));
    }

    // The open project has another ID: the station is not saved, its temporary recordings go,
    // and the end of the read-back says so instead of reporting success.
    void foreignProjectReported()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp("AMT_HOME"), qPrintable(w.fixture.error()));
        const QTemporaryDir &projects = w.projects;
        QVERIFY(readBackThreeGroups(w));
        QVERIFY(E2eFixture::waitUntil(
            [&] { return w.fixture.simulator().journal().sent(AMT_CMD_EXPORT_DATA, 1).size() == 3; }, 20000));
        QVERIFY(E2eFixture::waitUntil(
            [&] { return QDir(w.fixture.appDir() + "/TempFile").entryList(QDir::Files).isEmpty(); }));
        // The instrument's reply once the transfer side has acknowledged the station.
        emit w.com->AMTMachineStationExportSampleDataOver();
        QCOMPARE(w.fixture.promptTexts().size(), 1);
        QVERIFY2(w.fixture.promptTexts().first().startsWith("数据导出完成，1个测点保存失败！"),
                 qPrintable(w.fixture.promptTexts().first()));
        QVERIFY(!w.notices().contains("数据导出成功！"));
        QVERIFY(!QFile::exists(projects.path() + "/field/data/Line 3/Station 100/config.ini"));
    }

    // Every frame of the read-back's data connections sent twice: each group is stored once,
    // under its own rate, as the instrument holds it.
    void repeatedBlocksMatchedByGroup()
    {
        ProjectWindow w;
        const QList<SimStoredGroup> groups = w.readBackThreeRates("msg=EXPORT_DATA on=data nth=all fault=duplicate");
        QVERIFY(!groups.isEmpty());
        QVERIFY2(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000),
                 qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        const QString stationDir = w.projects.path() + "/field/data/Line 3/Station 100";
        QCOMPARE(configRates(stationDir + "/config.ini"), QList<int>({4000, 1000, 500}));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:3"});
        QVERIFY(stationFiles(stationDir) == heldBlocks(groups, {0, 1, 2}));
        QCOMPARE(w.fixture.promptTexts(), QStringList());
        QVERIFY(E2eFixture::waitUntil([&] { return tempFiles(w).isEmpty(); }));
    }

    // A block shorter than its group: the group is not stored and the end of the read-back says
    // so; the next read-back stores exactly that group.
    void cutGroupReportedThenRecovered()
    {
        ProjectWindow w;
        const QList<SimStoredGroup> groups =
            w.readBackThreeRates("msg=EXPORT_DATA on=data1 nth=2 fault=short arg=1000");
        QVERIFY(!groups.isEmpty());
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 30000));
        QCOMPARE(w.fixture.promptTexts(),
                 QStringList{"数据导出完成，1个频组数据不完整，未保存：\n线3点100第2组（1000Hz）"});
        QVERIFY(!w.notices().contains("数据导出成功！"));
        const QString stationDir = w.projects.path() + "/field/data/Line 3/Station 100";
        QCOMPARE(configRates(stationDir + "/config.ini"), QList<int>({4000, 500}));
        QVERIFY(stationFiles(stationDir) == heldBlocks(groups, {0, 2}));
        QTRY_VERIFY(!shownProgressDialog());

        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY2(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 30000),
                 qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QCOMPARE(configRates(stationDir + "/config.ini"), QList<int>({4000, 500, 1000}));
        QVERIFY(stationFiles(stationDir) == heldBlocks(groups, {0, 1, 2}));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:3"});
        QCOMPARE(w.fixture.promptTexts().size(), 1);
    }

    // A switch or a cable drops the Hy data connection inside a group: the program's end is reset,
    // the instrument's end stays open. Inside a station the port then takes no connection for 3 s,
    // so the program's first attempt to connect anew fails and the next, 20 s on, gets through.
    // At the field's timing only the group cut is lost: the station's later groups and the line's
    // later stations are read, and the closing box names the group not stored.
    void networkResetLosesOnlyItsGroup_data()
    {
        QTest::addColumn<int>("cutBlock"); // of the Hy blocks, from 1
        QTest::addColumn<int>("downMs");
        QTest::addColumn<QString>("cutGroup");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("inside a station") << 2 << 3000 << "线3点100第2组（1000Hz）"
                                          << QStringList({"3/100:2", "3/200:1", "3/300:1"});
        QTest::newRow("a station's only group") << 4 << 0 << "线3点200第1组（4000Hz）"
                                                << QStringList({"3/100:3", "3/300:1"});
    }
    void networkResetLosesOnlyItsGroup()
    {
        QFETCH(int, cutBlock);
        QFETCH(int, downMs);
        QFETCH(QString, cutGroup);
        QFETCH(QStringList, stored);
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        AMTSimulator &sim = w.fixture.simulator();
        QString error;
        QVERIFY2(sim.faults().load(QString("msg=EXPORT_DATA on=data1 nth=%1 fault=reset arg=1000,%2").arg(cutBlock).arg(downMs), &error),
                 qPrintable(error));
        storeThreeRates(sim);
        for (int station : {200, 300})
            sim.storage().add(storedGroup(3, station, 1700000000 + station, vectorMode));
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 90000));
        QCOMPARE(w.fixture.promptTexts(), QStringList{"数据导出完成，1个频组数据不完整，未保存：\n" + cutGroup});
        QVERIFY2(w.notices().contains(cutGroup.left(cutGroup.indexOf("（")) + "数据传输中断"),
                 qPrintable(w.notices().join("|")));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), stored);
        QTRY_VERIFY(!shownProgressDialog());
    }

    // The instrument's link goes during a read-back of a line: the box says so, with the stations
    // and groups saved before and those not read.
    void lostLinkReported_data()
    {
        QTest::addColumn<QString>("fault"); // empty: the instrument drops every connection at its first end notice
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("unread"); // groups of the station saved in part, then stations
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("station over reply cut off")
            << "msg=EXPORT_DATA on=control nth=1 fault=disconnect" << "线3点100（3个频组）" << QStringList{"线3点200 未读取"}
            << QStringList{"3/100:3"};
        QTest::newRow("within a station") << QString() << "线3点100（1个频组）"
                                          << QStringList{"第2组（1000Hz）", "线3点100第3组（500Hz）", "线3点200 未读取"}
                                          << QStringList{"3/100:1"};
    }
    void lostLinkReported()
    {
        QFETCH(QString, fault);
        QFETCH(QString, saved);
        QFETCH(QStringList, unread);
        QFETCH(QStringList, stored);
        ProjectWindow w;
        QString error;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        AMTSimulator &sim = w.fixture.simulator();
        QVERIFY2(fault.isEmpty() || sim.faults().load(fault, &error), qPrintable(error));
        if (fault.isEmpty()) {
            connect(&sim, &AMTSimulator::endNoticeReceived, &sim, [&sim] {
                for (int port = 0; port < SimPortCount; ++port)
                    sim.server().disconnectPort(port);
            });
        }
        storeThreeRates(sim);
        sim.storage().add(storedGroup(3, 200, 1700000500, vectorMode));
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 30000));
        const QString box = w.fixture.promptTexts().first();
        QVERIFY2(box.startsWith("网络断开！请确认网线接好后重新连接！\n已保存1个测点：\n" + saved + "\n"), qPrintable(box));
        for (const QString &text : unread)
            QVERIFY2(box.contains(text), qPrintable(box));
        QCOMPARE(w.fixture.prompt().last().title, QString("出错"));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), stored);
        QTRY_VERIFY(!shownProgressDialog());
        QVERIFY(E2eFixture::waitUntil([&] { return tempFiles(w).isEmpty(); }));
        QVERIFY2(w.fixture.promptTexts() == QStringList{box}, qPrintable(w.fixture.promptTexts().join(" | ")));
    }

    // The progress box of a line's read-back stays from the choice of the line to the end, between
    // the stations too, and closing it there cancels the read-back, keeping what was saved.
    void progressShownThroughout_data()
    {
        QTest::addColumn<int>("cancel"); // as the second station is asked for: 0 no, 1 the box closed, 2 Escape
        QTest::newRow("to the end") << 0;
        QTest::newRow("closed between stations") << 1;
        QTest::newRow("Escape between stations") << 2;
    }
    void progressShownThroughout()
    {
        QFETCH(int, cancel);
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        storeHeldStations(w.fixture.simulator().storage());
        ProgressHides hides;
        QList<bool> shown; // at each station's request
        QObject guard;
        onStationRequests(w.fixture.simulator(), &guard, [&](int station) {
            QProgressDialog *progress = shownProgressDialog();
            shown << (progress != nullptr);
            if (station != 2 || !progress)
                return;
            if (cancel == 1)
                progress->close();
            else if (cancel == 2)
                QTest::keyClick(progress, Qt::Key_Escape);
        });
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY(E2eFixture::waitUntil(
            [&] { return !w.fixture.promptTexts().isEmpty() || w.notices().contains("数据导出成功！"); }, 60000));
        QCOMPARE(shown, cancel ? QList<bool>({true, true}) : QList<bool>({true, true, true}));
        QTRY_VERIFY(!shownProgressDialog());
        QCOMPARE(hides.count, 1);
        if (!cancel) {
            QCOMPARE(w.fixture.promptTexts(), QStringList());
            return;
        }
        QCOMPARE(w.fixture.promptTexts(), QStringList{"数据导出已取消！\n已保存1个测点：\n线3点10（1个频组）\n"
                                                      "2个测点没有读回：\n线3点20 未读取\n线3点30 未读取"});
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/10:1"});
    }

    // While a line is read back the tree refuses every change, with the reason, so the line the
    // read-back writes stays whole under its number; once the read-back is over the change is taken.
    void treeWaitsForReadBack_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("refused");
        QTest::newRow("line rename") << 0 << "修改点线号";
        QTest::newRow("station rename") << 1 << "修改点线号";
        QTest::newRow("line conversion") << 2 << "转换阻抗图方向";
        QTest::newRow("recalculation") << 3 << "计算阻抗图";
    }
    void treeWaitsForReadBack()
    {
        QFETCH(int, change);
        QFETCH(QString, refused);
        const QString refusal = "工程正在从仪器读回数据，现在不能" + refused + "，请稍后再试！";
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        w.window->setTimerIntervals(200, 20000);
        storeHeldStations(w.fixture.simulator().storage());
        // Line 3 with its station 10 is in the tree once the second station is asked for.
        const auto changeTree = [&] {
            DataModel_Index *tree = rememberInTree(w, 0, change == 0 || change == 2 ? -1 : 0);
            QVERIFY(tree);
            if (change == 0)
                tree->renameLineOrStation(7);
            else if (change == 1)
                tree->renameLineOrStation(15);
            else if (change == 2)
                tree->convertDirectionYToX();
            else
                tree->reCalcStationImpedanceData();
        };
        const auto told = [&] { return (w.fixture.promptTexts() + w.notices()).count(refusal); };
        QObject guard;
        onStationRequests(w.fixture.simulator(), &guard, [&](int station) {
            if (station == 2)
                changeTree();
        });
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY2(E2eFixture::waitUntil([&] { return w.notices().contains("数据导出成功！"); }, 60000),
                 qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QVERIFY2(told() == 1, qPrintable(w.fixture.promptTexts().join("|") + " / " + w.notices().join("|")));
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"),
                 QStringList({"3/10:1", "3/20:2", "3/30:1"}));
        changeTree();
        QCOMPARE(told(), 1);
    }

    // The network drops the Hy data connection inside a station's second group, and the port then
    // takes no connection for a minute: the read-back ends once the connections cannot be made
    // again, keeping the group that came whole and saying what was saved, cut and not read.
    void dataPortDownKeepsWholeGroups()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        AMTSimulator &sim = w.fixture.simulator();
        QString error;
        QVERIFY2(sim.faults().load("msg=EXPORT_DATA on=data1 nth=2 fault=reset arg=1000,60000", &error),
                 qPrintable(error));
        w.window->setTimerIntervals(200, 300);
        storeThreeRates(sim);
        sim.storage().add(storedGroup(3, 200, 1700000500, vectorMode));
        e2e::chooseInExportDialog(w.window.get(), "3");
        w.window->onSlotExportDataAction();
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 30000));
        QCOMPARE(w.fixture.promptTexts(),
                 QStringList{"数据端口未成功连接！\n已保存1个测点：\n线3点100（1个频组）\n"
                             "1个频组数据不完整，未保存：\n线3点100第2组（1000Hz）\n"
                             "1个测点没有读回：\n线3点200 未读取\n1个频组没有读回：\n线3点100第3组（500Hz）"});
        QCOMPARE(w.fixture.prompt().last().title, QString("通讯出错"));
        const QString stationDir = w.projects.path() + "/field/data/Line 3/Station 100";
        QCOMPARE(configRates(stationDir + "/config.ini"), QList<int>{4000});
        QCOMPARE(storedRecordings(w.projects.path() + "/field/field.HMT"), QStringList{"3/100:1"});
        QTRY_VERIFY(!shownProgressDialog());
        QVERIFY(E2eFixture::waitUntil([&] { return tempFiles(w).isEmpty(); }));
    }

    // The instrument falls asleep after a station's first group and stays so: the read-back ends
    // by its time-out with its box, closing its data connections for good, and the link's loss
    // that follows is told once.
    void quietInstrumentToldOnce()
    {
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        AMTSimulator &sim = w.fixture.simulator();
        w.window->setTimerIntervals(200, 20000);
        w.window->setTransferStallInterval(1000);
        w.window->setSilentLinkInterval(1500);
        QObject guard;
        connect(&sim, &AMTSimulator::endNoticeReceived, &guard, [&sim] {
            QString error;
            if (sim.faults().isEmpty())
                QVERIFY2(sim.faults().load("on=any nth=all fault=drop", &error), qPrintable(error));
        });
        storeThreeRates(sim);
        QVERIFY(chooseStation(w, 3, 100.0));
        QVERIFY(E2eFixture::waitUntil([&] { return !w.fixture.promptTexts().isEmpty(); }, 20000));
        QVERIFY2(w.fixture.promptTexts().first().startsWith("数据传输超时，数据导出已中止！\n已保存1个测点："),
                 qPrintable(w.fixture.promptTexts().first()));
        QVERIFY(w.fixture.waitForCommand(AMT_CMD_MACHINE_STATUS, 2));
        for (int port = SimFirstDataPort; port < SimFirstDataPort + 5; ++port)
            QVERIFY2(!sim.server().isConnected(port), qPrintable(QString("data port %1").arg(port)));
        QVERIFY2(!w.notices().join("|").contains("数据传输中断"), qPrintable(w.notices().join("|")));

        const QString lost("网络断开！请确认网线接好后重新连接！");
        QVERIFY(E2eFixture::waitUntil([&] { return w.fixture.promptTexts().contains(lost); }));
        QCOMPARE(w.fixture.promptTexts().count(lost), 1);
        QCOMPARE(w.fixture.promptTexts().size(), 2);
    }

    // A station text with values the program cannot store: the station is skipped with a
    // notice and the instrument is told, without a data connection.
    void invalidStationTextSkipped_data()
    {
        QTest::addColumn<QByteArray>("group");
        QTest::newRow("rate") << QByteArray("SampleRate=1234\nSampleTime=66\nWatchMachineMode=0\n");
        QTest::newRow("mode") << QByteArray("SampleRate=4000\nSampleTime=66\nWatchMachineMode=9\n");
        QTest::newRow("duration") << QByteArray("SampleRate=4000\nSampleTime=-66\nWatchMachineMode=0\n");
    }
    void invalidStationTextSkipped()
    {
        QFETCH(QByteArray, group);
        ProjectWindow w;
        QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
        QVERIFY(chooseListedStation(w));
        QByteArray text("MachineID=1\nProjectNum=AMT_RB\nLineNum=3\nStationNum=100\nGPS_Latitude=0\n"
                        "GPS_Longtitude=0\nGPS_Elevation=0\nGroupID=1\n" + group);
        emit w.com->AMTMachineExportDataStationConfig(&text);
        QVERIFY2(w.notices().join("").contains("已跳过"), qPrintable(w.notices().join("|")));
        QVERIFY(w.fixture.waitForCommand(AMT_NOTIFY));
        for (int port = 1; port <= 5; ++port)
            QVERIFY(!w.fixture.simulator().server().isConnected(port));
    }
};

QTEST_MAIN(TestReadBack)
#include "tst_readback.moc"
