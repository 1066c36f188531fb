/*
 * Drives the storage-deletion dialog with a fixed project list and listing. init gives each test a
 * fresh dialog fed with both texts. The tests then change check states in the model behind the
 * dialog's tree view and check the resulting states, the request text emitted after a Yes, the
 * prompts recorded by the ScriptedPrompt, and when the dialog closes. Where the dialog is shown
 * with diskSpaceDeleteDialogShow, the test's steps are queued on a zero timer first, because that
 * call returns only once the dialog has closed.
 */
#include "dialogs/Dialog_DiskSpaceDelete.h"
#include "ScriptedPrompt.h"
#include "WhenShown.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>
#include <QtTest>

namespace {

// Only AMT_A and AMT_B get names, so AMT_C from the listing is shown as UnKnown.
const QByteArray projectList = "ProjectID:AMT_A ProjectName:North\r\nProjectID:AMT_B ProjectName:South\r\n";
// A: line 3 (stations 1), line 5 (stations 100, 110, 125.5); B: line 7 without stations; C unknown.
const QByteArray listing = "AMT_A/\r\nLine_3/\r\nPoint_1/\r\nLine_5/\r\nPoint_100/\r\nPoint_110/\r\nPoint_125.5/\r\n"
                           "AMT_B/\r\nLine_7/\r\nAMT_C/\r\nLine_x/\r\nPoint_2/\r\n";

// What a click on the item's check box does in the view.
void click(QStandardItem *item)
{
    // Only Checked and Unchecked are set, so a partly checked item becomes Checked;
    // projectClickChecksEverything relies on this.
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

} // namespace

class TestDiskSpaceDelete : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void treeShowsListing();
    void stationChecksMoveUpward();
    void projectClickChecksEverything();
    void lineOnItsOwnLeavesProjectAndRequestEmpty();
    void yesEmitsExactRequest();
    void noEmitsNothingAndKeepsChecks();
    void cancelClosesThenEmits();
    void escapeAndTitleBarKeepItOpen();
    void keysNeverDelete_data();
    void keysNeverDelete();
    void repeatedListingsKeepOneModel();

private:
    // The model is looked up on each call because every parsed listing replaces it;
    // repeatedListingsKeepOneModel shows that the first model gets deleted.
    QStandardItemModel *model() const { return qobject_cast<QStandardItemModel *>(dialog->findChild<QTreeView *>()->model()); }
    QStandardItem *item(int project, int line = -1, int station = -1) const;

    // Both objects are created in init and deleted in cleanup, so no check state or prompt carries
    // over from one test to the next.
    Dialog_DiskSpaceDelete *dialog = nullptr;
    ScriptedPrompt *prompt = nullptr;
};

void TestDiskSpaceDelete::init()
{
    prompt = new ScriptedPrompt;
    dialog = new Dialog_DiskSpaceDelete;
    // The parsers take non-const pointers, so they get copies and the shared constants stay as
    // written. Names are parsed before the listing, which gives the tree texts such as "North  --
    // AMT_A".
    QByteArray names = projectList;
    QByteArray text = listing;
    dialog->parseProjectNameList(&names);
    dialog->parseDeviceFileList(&text);
}

void TestDiskSpaceDelete::cleanup()
{
    delete dialog;
    delete prompt;
}

QStandardItem *TestDiskSpaceDelete::item(int project, int line, int station) const
{
    QStandardItem *it = model()->item(project);
    if (line >= 0)
        it = it->child(line);
    if (station >= 0)
        it = it->child(station);
    return it;
}

void TestDiskSpaceDelete::treeShowsListing()
{
    QCOMPARE(model()->headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("工程列表"));
    // The three rows are AMT_A, AMT_B and AMT_C, in listing order.
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(item(0)->text(), QString("North  --  AMT_A"));
    QCOMPARE(item(2)->text(), QString("UnKnown  --  AMT_C"));
    QCOMPARE(item(0, 1, 2)->text(), QString("125.5"));
    // Projects and lines follow their children's states, but stations have no children to follow.
    QVERIFY(item(0)->isAutoTristate());
    QVERIFY(!item(0, 1, 0)->isAutoTristate());
    // An unparsable line and everything under it cannot be checked.
    QCOMPARE(item(2, 0)->text(), QString::fromUtf8("x（无法识别）"));
    QVERIFY(!item(2, 0)->isCheckable());
    QVERIFY(!item(2, 0, 0)->isCheckable());
}

void TestDiskSpaceDelete::stationChecksMoveUpward()
{
    click(item(0, 1, 0));
    QCOMPARE(item(0, 1)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(item(0)->checkState(), Qt::PartiallyChecked);
    click(item(0, 1, 1));
    click(item(0, 1, 2));
    QCOMPARE(item(0, 1)->checkState(), Qt::Checked);
    QCOMPARE(item(0)->checkState(), Qt::PartiallyChecked); // line 3 is still unchecked
    click(item(0, 0, 0));
    QCOMPARE(item(0, 0)->checkState(), Qt::Checked);
    QCOMPARE(item(0)->checkState(), Qt::Checked);
}

void TestDiskSpaceDelete::projectClickChecksEverything()
{
    click(item(0, 1, 0));
    QCOMPARE(item(0)->checkState(), Qt::PartiallyChecked);
    // The project was partly checked, so this click checks it, and the check passes down to both
    // lines and all their stations.
    click(item(0));
    QCOMPARE(item(0)->checkState(), Qt::Checked);
    for (int line = 0; line < 2; ++line) {
        QCOMPARE(item(0, line)->checkState(), Qt::Checked);
        for (int s = 0; s < item(0, line)->rowCount(); ++s)
            QCOMPARE(item(0, line, s)->checkState(), Qt::Checked);
    }
    click(item(0, 0));
    QCOMPARE(item(0)->checkState(), Qt::PartiallyChecked);
    QCOMPARE(item(0, 1, 2)->checkState(), Qt::Checked);
}

void TestDiskSpaceDelete::lineOnItsOwnLeavesProjectAndRequestEmpty()
{
    QSignalSpy requested(dialog, &Dialog_DiskSpaceDelete::signalDeletePushButtonClicked);
    click(item(1, 0));
    QCOMPARE(item(1, 0)->checkState(), Qt::Checked);
    QCOMPARE(item(1)->checkState(), Qt::Unchecked);
    dialog->onDelete();
    QCOMPARE(requested.count(), 0);
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Warning);
    QCOMPARE(prompt->last().title, QString::fromUtf8("提醒"));
    QCOMPARE(prompt->last().text, QString::fromUtf8("未选择任何删除项,请设置！"));
}

void TestDiskSpaceDelete::yesEmitsExactRequest()
{
    QByteArray received;
    connect(dialog, &Dialog_DiskSpaceDelete::signalDeletePushButtonClicked, this,
            [&](QByteArray *request) { received = *request; });
    click(item(0, 0));
    click(item(0, 1, 0));
    click(item(0, 1, 2));
    click(item(1));
    // The question is answered Yes, and only then is the request emitted.
    prompt->expectYes();
    dialog->onDelete();
    QCOMPARE(prompt->last().kind, PromptRequest::Question);
    QCOMPARE(prompt->last().title, QString::fromUtf8("温馨提示"));
    QCOMPARE(prompt->last().text, QString::fromUtf8("确认要删除仪器内部空间中所选的数据(工程/线/点)?"));
    QCOMPARE(received, QByteArray("ProjectID=AMT_A\r\nLineNum=3\r\nStationNum=ALL\r\nLineNum=5\r\nStationNum=100\r\n"
                                  "StationNum=125.5\r\nProjectID=AMT_B\r\nLineNum=ALL\r\nStationNum=ALL\r\n"));
}

void TestDiskSpaceDelete::noEmitsNothingAndKeepsChecks()
{
    QSignalSpy requested(dialog, &Dialog_DiskSpaceDelete::signalDeletePushButtonClicked);
    click(item(0));
    // The dialog is shown so that the visibility check means something: after a No it stays open,
    // and the checks remain.
    dialog->show();
    prompt->expectNo();
    dialog->onDelete();
    QCOMPARE(requested.count(), 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(item(0)->checkState(), Qt::Checked);
}

void TestDiskSpaceDelete::cancelClosesThenEmits()
{
    bool visibleAtSignal = true;
    connect(dialog, &Dialog_DiskSpaceDelete::signalDeleteCancelPushButtonClicked, this,
            [&] { visibleAtSignal = dialog->isVisible(); });
    // The queued cancel runs inside the modal show. The dialog is already hidden when the cancel
    // signal arrives, and the tree has been emptied.
    QTimer::singleShot(0, dialog, [&] { dialog->onDeleteCancel(); });
    dialog->diskSpaceDeleteDialogShow();
    QVERIFY(!visibleAtSignal);
    QCOMPARE(model()->rowCount(), 0);
}

void TestDiskSpaceDelete::escapeAndTitleBarKeepItOpen()
{
    dialog->show();
    // Escape and close() leave the dialog open until mayClose is set.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    QVERIFY(dialog->isVisible());
    dialog->close();
    QVERIFY(dialog->isVisible());
    dialog->mayClose = true;
    dialog->close();
    QVERIFY(!dialog->isVisible());
}

void TestDiskSpaceDelete::keysNeverDelete_data()
{
    QTest::addColumn<int>("answerKey");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// Return in the tree asks the deletion question in the real box; Return or Escape there
// deletes nothing.
void TestDiskSpaceDelete::keysNeverDelete()
{
    QFETCH(int, answerKey);
    // The question is put in a real QMessageBox, which the keysNeverDelete test answers with the
    // key it is given.
    prompt->realQuestions = true;
    int requested = 0;
    connect(dialog, &Dialog_DiskSpaceDelete::signalDeletePushButtonClicked, this, [&] { ++requested; });
    click(item(0));
    QString asked;
    // This is set up before the show; it takes the question's text and presses the key on whatever
    // has focus in the box.
    actWhenShown<QMessageBox>(dialog, [&](QMessageBox *box) {
        asked = box->text();
        pressOnFocus(box, Qt::Key(answerKey));
    });
    bool openAfterAnswer = false;
    // This runs inside the dialog's modal loop. Return in the focused tree asks the question, and
    // the box's handler answers it. After that the dialog must still be open, and the cancel ends
    // the show.
    QTimer::singleShot(0, dialog, [&] {
        QVERIFY(activate(dialog));
        dialog->findChild<QTreeView *>()->setFocus();
        pressOnFocus(dialog, Qt::Key_Return);

        openAfterAnswer = dialog->isVisible();
        dialog->onDeleteCancel();
    });
    dialog->diskSpaceDeleteDialogShow();
    QCOMPARE(asked, QString::fromUtf8("确认要删除仪器内部空间中所选的数据(工程/线/点)?"));
    QVERIFY(openAfterAnswer);
    QCOMPARE(requested, 0);
}

void TestDiskSpaceDelete::repeatedListingsKeepOneModel()
{
    QPointer<QStandardItemModel> first = model();
    // Each listing replaces the model. The old one is deleted, which makes the QPointer null, and
    // the tree view is left with just one model child.
    for (int i = 0; i < 50; ++i) {
        QByteArray text = listing;
        dialog->parseDeviceFileList(&text);
    }
    QVERIFY(first.isNull());
    QCOMPARE(dialog->findChild<QTreeView *>()->findChildren<QStandardItemModel *>().size(), 1);
    QCOMPARE(model()->rowCount(), 3);
    QByteArray empty;
    // An empty listing keeps the current tree; only clearProjectTree empties it.
    dialog->parseDeviceFileList(&empty); // ignored
    QCOMPARE(model()->rowCount(), 3);
    dialog->clearProjectTree();
    QCOMPARE(model()->rowCount(), 0);
}

QTEST_MAIN(TestDiskSpaceDelete)
#include "tst_disk_space_delete.moc"
