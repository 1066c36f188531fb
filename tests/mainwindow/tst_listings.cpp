// The instrument's storage listing as the window shows it, from the simulator's listing texts:
// what the storage tree (内存管理) and the read-back chooser (数据导出) offer, and the commands
// that reach the instrument from the operator's choice.
#include "ConnectedWindow.h"
#include "E2eSteps.h"

#include "common/AMTMessageIds.h"
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "dialogs/Dialog_ExportData.h"

#include <QComboBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

namespace {

const QString deleteProject("AMT_DEL");
const QString readBackProject("AMT_RB");
constexpr int vectorMode = 1; // keeps each group whole at its station

QStandardItemModel *storageTree(Dialog_DiskSpaceDelete *dialog)
{
    return qobject_cast<QStandardItemModel *>(dialog->findChild<QTreeView *>()->model());
}

// The tree's entries, depth first.
QStringList entries(const QStandardItem *parent)
{
    QStringList texts;
    for (int row = 0; row < parent->rowCount(); ++row)
        texts << parent->child(row)->text() << entries(parent->child(row));
    return texts;
}

// What a click on an item's check box does in the view: an item without one stays as it is.
void click(QStandardItem *item)
{
    if (item->isCheckable())
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Every item of the tree with the text.
QList<QStandardItem *> itemsNamed(QStandardItem *parent, const QString &text)
{
    QList<QStandardItem *> found;
    for (int row = 0; row < parent->rowCount(); ++row) {
        if (parent->child(row)->text() == text)
            found << parent->child(row);
        found << itemsNamed(parent->child(row), text);
    }
    return found;
}

// One group at each of the stations of line 3, held by the instrument under the project.
void holdStations(SimStorage &storage, const QString &project, const QList<int> &stations, int line = 3)
{
    int startTime = 1700000000;
    for (int station : stations)
        storage.add(e2e::storedGroup({project, line, station}, startTime += 100, vectorMode, {4000, 1, 16000}));
}

QStringList heldStations(const SimStorage &storage)
{
    QStringList held;
    for (const SimStoredGroup &group : storage.allGroups())
        held << QString("%1/%2").arg(group.key.line).arg(group.key.station);
    held.removeDuplicates();
    held.sort();
    return held;
}

QStringList received(AMTSimulator &sim, uint32_t command)
{
    QStringList texts;
    for (const SimJournalEntry &entry : sim.journal().received(command))
        texts << QString::fromUtf8(entry.payload());
    return texts;
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    const auto *model = qobject_cast<const QStandardItemModel *>(combo->model());
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i) + (model->item(i)->isEnabled() ? "" : " (disabled)");
    return items;
}

// What the read-back chooser showed, and the names of the project box.
struct Chooser
{
    QStringList projects;
    QStringList stations;
};

// Clicks 数据导出; once the chooser is shown, picks the line and the station by their texts,
// notes what it offered, and starts the read-back.
void readBack(MainWindow &window, const QString &line, const QString &station, Chooser *shown)
{
    actWhenShown<Dialog_ExportData>(&window, [=](Dialog_ExportData *dialog) {
        auto *lines = dialog->findChild<QComboBox *>("comboBox_SelectLine");
        auto *stations = dialog->findChild<QComboBox *>("comboBox_SelectStation");
        lines->setCurrentIndex(lines->findText(line));
        shown->projects = comboItems(dialog->findChild<QComboBox *>("comboBox_ProjectName"));
        shown->stations = comboItems(stations);
        stations->setCurrentIndex(stations->findText(station));
        dialog->findChild<QPushButton *>("pushButton_ExportDara")->click();
    });
    e2e::button(window, "tbtnExportData")->click();
}

// Opens 内存管理; act works on the tree and leaves with a request or a cancel. A dialog that
// comes back after a deletion is cancelled, its entries noted.
void manageStorage(ConnectedWindow &w, const std::function<void(Dialog_DiskSpaceDelete *)> &act,
                   QStringList *relisted)
{
    actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), [&w, act, relisted](Dialog_DiskSpaceDelete *dialog) {
        actWhenShown<Dialog_DiskSpaceDelete>(w.window.get(), [relisted](Dialog_DiskSpaceDelete *again) {
            if (relisted)
                *relisted = entries(storageTree(again)->invisibleRootItem());
            again->onDeleteCancel();
        });
        act(dialog);
    });
    w.fixture.prompt().expectYes();
    w.window->onSlotMachineSettingAction();
}

// The instrument holds the stations of line 3 of AMT_DEL and lists them with the listing text;
// in 内存管理, check works on the tree, then 删除 is confirmed. True once the storage dialog has
// come back after the deletion.
bool deleteInStorageDialog(ConnectedWindow &w, const QList<int> &held, const QByteArray &listing,
                           const std::function<void(Dialog_DiskSpaceDelete *)> &check)
{
    SimStorage &storage = w.fixture.simulator().storage();
    holdStations(storage, deleteProject, held);
    storage.setListingTexts("ProjectID:AMT_DEL ProjectName:DEL\r\n", listing);
    QStringList relisted;
    manageStorage(w, [&](Dialog_DiskSpaceDelete *dialog) {
        check(dialog);
        w.fixture.prompt().expectYes();
        dialog->onDelete();
    }, &relisted);
    return E2eFixture::waitUntil([&] { return !relisted.isEmpty(); }, 20000);
}

QString stationRequest(const QString &lineStation)
{
    const QStringList parts = lineStation.split('/');
    return QString("ProjectID=%1\r\nLineNum=%2\r\nStationNum=%3\r\n").arg(readBackProject, parts.at(0), parts.at(1));
}

} // namespace

// The connected window with the read-back project open.
struct ReadBackWindow : ConnectedWindow
{
    QTemporaryDir projects;

    bool setUp(const QString &name)
    {
        if (!ConnectedWindow::setUp())
            return false;
        window->setTimerIntervals(200, 20000);
        window->openProject(e2e::makeProjectWithId(projects.path(), readBackProject, name));
        return true;
    }

    // Waits for the end of the read-back, told by a notice or a box.
    bool readBackEnded()
    {
        return E2eFixture::waitUntil(
            [this] { return notices().contains("数据导出成功！") || !fixture.promptTexts().isEmpty(); }, 60000);
    }
};

class TestListings : public QObject
{
    Q_OBJECT
private slots:
    void projectNameWithSpacesReadWhole();
    void readBackOfRepeatedOrCutEntries_data();
    void readBackOfRepeatedOrCutEntries();
    void deletingStationOfLineListedTwice();
    void cutEntryIsNeverDeleted();
};

// The instrument names the open project as the project does, spaces and all: the chooser shows
// the whole name and no box claims that two projects share the ID; the storage tree shows it too.
void TestListings::projectNameWithSpacesReadWhole()
{
    const QString name("North Ridge 2024");
    ReadBackWindow w;
    QVERIFY2(w.setUp(name), qPrintable(w.fixture.error()));
    SimStorage &storage = w.fixture.simulator().storage();
    holdStations(storage, readBackProject, {100});
    storage.setProjectName(readBackProject, name);

    Chooser shown;
    readBack(*w.window, "3", "100", &shown);
    QVERIFY2(w.readBackEnded(), qPrintable(w.notices().join("|")));
    QCOMPARE(w.fixture.promptTexts(), QStringList());
    QCOMPARE(shown.projects, QStringList{name});
    QCOMPARE(received(w.fixture.simulator(), AMT_CMD_EXPORT_DATA), QStringList{stationRequest("3/100")});

    ConnectedWindow storageWindow;
    QVERIFY2(storageWindow.setUp(), qPrintable(storageWindow.fixture.error()));
    holdStations(storageWindow.fixture.simulator().storage(), readBackProject, {100});
    storageWindow.fixture.simulator().storage().setProjectName(readBackProject, name);
    QStringList listed;
    manageStorage(storageWindow, [&](Dialog_DiskSpaceDelete *dialog) {
        listed = entries(storageTree(dialog)->invisibleRootItem());
        dialog->onDeleteCancel();
    }, nullptr);
    QVERIFY(E2eFixture::waitUntil([&] { return !listed.isEmpty(); }));
    QCOMPARE(listed.value(0), name + "  --  " + readBackProject);
}

void TestListings::readBackOfRepeatedOrCutEntries_data()
{
    QTest::addColumn<QByteArray>("listing");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("station");
    QTest::addColumn<QStringList>("offered"); // the chooser's stations of the line
    QTest::addColumn<QStringList>("read");    // line/station, in the order asked for

    const QString all = QString::fromUtf8("所有点");
    const QByteArray twice = "AMT_RB/\r\nLine_3/\r\nPoint_10/\r\nPoint_20/\r\nLine_5/\r\nPoint_1/\r\nLine_3/\r\nPoint_25/\r\n";
    QTest::newRow("line listed twice, all its stations")
        << twice << "3" << all << QStringList{all, "10", "20", "25"} << QStringList{"3/10", "3/20", "3/25"};
    QTest::newRow("line listed twice, the station under the second")
        << twice << "3" << "25" << QStringList{all, "10", "20", "25"} << QStringList{"3/25"};
    QTest::newRow("project listed twice, every line")
        << QByteArray("AMT_RB/\r\nLine_3/\r\nPoint_10/\r\nAMT_RB/\r\nLine_5/\r\nPoint_1/\r\n")
        << QString::fromUtf8("所有线") << all << QStringList{all} << QStringList{"3/10", "5/1"};
    QTest::newRow("last station cut short")
        << QByteArray("AMT_RB/\r\nLine_3/\r\nPoint_2/\r\nPoint_20/\r\nPoint_25") << "3" << all
        << QStringList{all, "2", "20", QString::fromUtf8("25（无法识别） (disabled)")} << QStringList{"3/2", "3/20"};
}

// The chooser offers each line and station once, what cannot be read only as such, and the
// instrument is asked for exactly the stations chosen.
void TestListings::readBackOfRepeatedOrCutEntries()
{
    QFETCH(QByteArray, listing);
    QFETCH(QString, line);
    QFETCH(QString, station);
    QFETCH(QStringList, offered);
    QFETCH(QStringList, read);
    ReadBackWindow w;
    QVERIFY2(w.setUp("RB"), qPrintable(w.fixture.error()));
    SimStorage &storage = w.fixture.simulator().storage();
    holdStations(storage, readBackProject, {2, 10, 20, 25});
    holdStations(storage, readBackProject, {1}, 5);
    storage.setListingTexts("ProjectID:AMT_RB ProjectName:RB\r\n", listing);

    Chooser shown;
    readBack(*w.window, line, station, &shown);
    QVERIFY2(w.readBackEnded(), qPrintable(w.notices().join("|")));
    QStringList requests;
    for (const QString &lineStation : read)
        requests << stationRequest(lineStation);
    QCOMPARE(received(w.fixture.simulator(), AMT_CMD_EXPORT_DATA), requests);
    for (const QString &box : w.fixture.promptTexts())
        QVERIFY2(!box.contains("找不到"), qPrintable(box)); // a station it has just read
    QCOMPARE(shown.stations, offered);
}

// Line 3 is listed twice, station 25 under the second entry alone: checking 25 deletes 25 and
// nothing else.
void TestListings::deletingStationOfLineListedTwice()
{
    ConnectedWindow w;
    QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
    QStringList listed;
    const bool deleted = deleteInStorageDialog(
        w, {10, 20, 25}, "AMT_DEL/\r\nLine_3/\r\nPoint_10/\r\nPoint_20/\r\nAMT_DEL/\r\nLine_3/\r\nPoint_25/\r\n",
        [&](Dialog_DiskSpaceDelete *dialog) {
            listed = entries(storageTree(dialog)->invisibleRootItem());
            for (QStandardItem *item : itemsNamed(storageTree(dialog)->invisibleRootItem(), "25"))
                click(item);
        });
    QVERIFY2(deleted, qPrintable(w.fixture.promptTexts().join("|")));
    QCOMPARE(received(w.fixture.simulator(), AMT_CMD_DATA_DELETE),
             QStringList{"ProjectID=AMT_DEL\r\nLineNum=3\r\nStationNum=25\r\n"});
    QCOMPARE(heldStations(w.fixture.simulator().storage()), QStringList({"3/10", "3/20"}));
    QCOMPARE(listed, QStringList({"DEL  --  AMT_DEL", "3", "10", "20", "25"}));
}

// The listing ends in the middle of its last entry, "Point_25": the entry is shown as unreadable
// and cannot be checked, and a check of its whole line names the stations that can be read.
void TestListings::cutEntryIsNeverDeleted()
{
    ConnectedWindow w;
    QVERIFY2(w.setUp(), qPrintable(w.fixture.error()));
    QStringList listed;
    int boxesAfterCutChecked = 0;
    const bool deleted = deleteInStorageDialog(
        w, {2, 20, 25}, "AMT_DEL/\r\nLine_3/\r\nPoint_2/\r\nPoint_20/\r\nPoint_25", [&](Dialog_DiskSpaceDelete *dialog) {
            QStandardItem *line = storageTree(dialog)->item(0)->child(0);
            listed = entries(storageTree(dialog)->invisibleRootItem());
            click(line->child(line->rowCount() - 1));
            dialog->onDelete(); // nothing checked: a warning, and the dialog stays
            boxesAfterCutChecked = w.fixture.prompt().count();
            click(line);
        });
    QVERIFY2(deleted, qPrintable(w.fixture.promptTexts().join("|")));
    QCOMPARE(received(w.fixture.simulator(), AMT_CMD_DATA_DELETE),
             QStringList{"ProjectID=AMT_DEL\r\nLineNum=3\r\nStationNum=2\r\nStationNum=20\r\n"});
    QCOMPARE(heldStations(w.fixture.simulator().storage()), QStringList{"3/25"});
    QCOMPARE(w.fixture.promptTexts().value(boxesAfterCutChecked - 1), QString::fromUtf8("未选择任何删除项,请设置！"));
    QCOMPARE(listed, QStringList({"DEL  --  AMT_DEL", "3", "2", "20", QString::fromUtf8("25（无法识别）")}));
}

QTEST_MAIN(TestListings)
#include "tst_listings.moc"
