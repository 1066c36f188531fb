/*
 * Drives the sample-task dialog end to end under QtTest and checks its widgets, its task list and
 * the prompts it raises. Each test gets a fresh dialog and prompt recorder from init(), with a
 * fixed clock and reset globals, and cleanup() tears them down again. Widgets are looked up by
 * object name through child() and its typed shortcuts, and the table is read through its item
 * model. whileShown() and confirmAndTakeList() let a test act inside the modal showing and catch
 * the list emitted on confirmation.
 */
#include "ScriptedPrompt.h"
#include "WhenShown.h"

#include "common/Clock.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_SampleTask.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Prompt titles and texts that several tests expect; keeping them here means a wording change in
// the dialog is matched in one place.
const QString paramError = QStringLiteral("参数错误");
const QString channelError = QStringLiteral("通道选择出错");
const QString badLength = QStringLiteral("极距设置错误！请输入正数！");

// Builds a task with all five channels in use, every dipole length at 50 and the given rate, gains
// and minutes/seconds; fields not set here keep CtrlParam's own defaults, so tests compare against
// it with ==.
CtrlParam task(int rate, int minutes, int seconds, int eGain, int hGain)
{
    CtrlParam t;
    t.HxChannelIsUse = t.HyChannelIsUse = t.E0ChannelIsUse = t.E1ChannelIsUse = t.E2ChannelIsUse = true;
    t.EGain = eGain;
    t.HGain = hGain;
    t.E0PoleDistance = t.E1PoleDistance = t.E2PoleDistance = 50.0;
    t.SampleRate = rate;
    t.SampleTimeMinute = minutes;
    t.SampleTimeSecond = seconds;
    return t;
}

} // namespace

// Each private slot is one QtTest case; QtTest runs init() before and cleanup() after every case,
// and every _data slot feeds rows to the case of the same name.
class TestSampleTask : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startState();
    void addTaskAndRowTexts();
    void addRefusals();
    void durationFixUpAfterRefusal();
    void editOneMarkedRowOrNone();
    void deleteMarkedRows();
    void undoRestoresListOfLastShowing();
    void presetsLockAndComplete();
    void refusedPresetChangesNothing_data();
    void refusedPresetChangesNothing();
    void confirm();
    void confirmWithFailingThirdTask();
    void synchronisedStart();
    void escapeAndCloseButtonKeepItOpen();
    void returnConfirmsAndNeverAddsATask_data();
    void returnConfirmsAndNeverAddsATask();
    void modeChanges_data();
    void modeChanges();
    void overWaterStaysOffline();
    void clickedRowLoadsTask();

private:
    // Looks a widget up by object name anywhere below the dialog; a missing or wrongly typed child
    // stops the whole run with qFatal instead of handing back null.
    template <typename T> T *child(const char *name) const
    {
        T *widget = dlg->findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("no child %s", name);
        return widget;
    }
    QComboBox *combo(const char *name) const { return child<QComboBox>(name); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QStandardItemModel *model() const
    {
        // Yields null if the table's model is not a QStandardItemModel, so every caller relies on
        // the dialog using that model type.
        return qobject_cast<QStandardItemModel *>(child<QTableView>("table_SamplePara")->model());
    }
    // Needs the row and column to exist in the model; item() has no cell to return otherwise.
    QString cell(int row, int column) const { return model()->item(row, column)->text(); }
    // Ticks the check box of column 0, which is how the dialog's edit and delete buttons learn
    // which rows are meant.
    void mark(int row) const { model()->item(row, 0)->setCheckState(Qt::Checked); }
    void setLengths(const QString &e0, const QString &e1, const QString &e2) const;
    void setDuration(int hours, int minutes, int seconds) const;
    // Reads the three duration combos back as numbers in hour, minute, second order.
    QList<int> duration() const;
    // Runs the operator's actions while the dialog is shown modally; closes it afterwards if
    // the actions did not.
    void whileShown(const std::function<void()> &actions);
    QList<CtrlParam> confirmAndTakeList();

    // Prompt recorder; the tests read count() and last() to see which requests the dialog made and
    // in what order.
    std::unique_ptr<ScriptedPrompt> prompt;
    std::unique_ptr<Dialog_SampleTask> dlg;
};

// The globals are reset and the clock fixed before the dialog is built, so its constructor sees
// known gain lists, a zero machine offset and 10:00:20 UTC; startState relies on that time for the
// sync combos reading 10 and 0.
void TestSampleTask::init()
{
    resetCurrentGainLists();
    machineTimeOffset = 0;
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(10, 0, 20), Qt::UTC));
    prompt = std::make_unique<ScriptedPrompt>();
    // The prompt recorder is created first and destroyed last, so it exists for the whole life of
    // the dialog.
    dlg = std::make_unique<Dialog_SampleTask>(nullptr);
    // Mode 3 with lengths of 50 is the base that most tests start from; the tests that need
    // another mode set it themselves.
    dlg->setWatchMachineType(3);
    setLengths("50", "50", "50");
}

void TestSampleTask::cleanup()
{
    // Teardown runs in reverse order of creation, and the clock and offset go back to their
    // defaults so later cases do not inherit them.
    dlg.reset();
    prompt.reset();
    Clock::reset();
    machineTimeOffset = 0;
}

void TestSampleTask::setLengths(const QString &e0, const QString &e1, const QString &e2) const
{
    child<QLineEdit>("lineEdit_E0PoleDistance")->setText(e0);
    child<QLineEdit>("lineEdit_E1PoleDistance")->setText(e1);
    child<QLineEdit>("lineEdit_E2PoleDistance")->setText(e2);
}

void TestSampleTask::setDuration(int hours, int minutes, int seconds) const
{
    // setCurrentText only selects an entry the combo offers; the tests therefore use values from
    // the lists.
    combo("comboBox_Hour")->setCurrentText(QString::number(hours));
    combo("comboBox_Minute")->setCurrentText(QString::number(minutes));
    combo("comboBox_Second")->setCurrentText(QString::number(seconds));
}

QList<int> TestSampleTask::duration() const
{
    return {combo("comboBox_Hour")->currentText().toInt(), combo("comboBox_Minute")->currentText().toInt(),
            combo("comboBox_Second")->currentText().toInt()};
}

void TestSampleTask::whileShown(const std::function<void()> &actions)
{
    // A zero-delay timer queued before the dialog is shown fires from inside the event loop that
    // sampleTaskDialogShow runs. With dlg as context, the timer is dropped if the dialog goes away
    // first. The reference capture needs actions to live until the timer fires.
    QTimer::singleShot(0, dlg.get(), [&] {
        actions();
        // Actions that confirm already hide the dialog; only otherwise is it ended here, so the
        // showing call returns.
        if (dlg->isVisible())
            dlg->done(0);
    });
    dlg->sampleTaskDialogShow();
}

QList<CtrlParam> TestSampleTask::confirmAndTakeList()
{
    // The spy must exist before the click because the signal is emitted synchronously during it.
    QSignalSpy spy(dlg.get(), &Dialog_SampleTask::signalSureParameters);
    button("btn_Confirm")->click();
    // Any count other than one gives an empty list, so a caller can spot a refused confirmation by
    // its size of zero.
    if (spy.count() != 1)
        return {};
    return spy.at(0).at(0).value<QList<CtrlParam>>();
}

void TestSampleTask::startState()
{
    QCOMPARE(dlg->windowTitle(), QStringLiteral("采集任务设置"));
    QCOMPARE(combo("comboBox_SampleRate")->currentText(), QStringLiteral("277780"));
    // Nine rates are offered; the default is the first entry tested here, and the magnetic gain
    // list is checked only at index 3.
    QCOMPARE(combo("comboBox_SampleRate")->count(), 9);
    QCOMPARE(combo("comboBox_ElectricGain")->currentText(), QStringLiteral("1"));
    QCOMPARE(combo("comboBox_MagneticGain")->itemText(3), QStringLiteral("500"));
    QCOMPARE(duration(), (QList<int>{0, 0, 2}));
    // The seconds combo offers 19 values and leaves some out, 3 among them; clickedRowLoadsTask
    // relies on that gap.
    QCOMPARE(combo("comboBox_Second")->count(), 19);
    QCOMPARE(combo("comboBox_Second")->findText("3"), -1);
    // The chopper stays disabled at the default rate; addTaskAndRowTexts shows it enabled at 4000.
    QVERIFY(!box("checkBox_Chopper")->isEnabled());
    QVERIFY(!box("checkBox_TimeSync")->isChecked());
    QVERIFY(!combo("comboBox_SyncHour")->isEnabled());
    QCOMPARE(combo("comboBox_SyncHour")->currentText(), QStringLiteral("10"));
    QCOMPARE(combo("comboBox_SyncMinute")->currentText(), QStringLiteral("0"));
    QCOMPARE(combo("comboBox_OnLineSelect")->currentText(), QStringLiteral("在线采集"));
    QVERIFY(dlg->getSampleOnLineSelect());
    QCOMPARE(combo("comboBox_SampleMode")->currentText(), QStringLiteral("自定义"));

    const auto combos = dlg->findChildren<QComboBox *>();
    // Eleven combos in all, and each one's popup must be a plain QListView in a frameless popup
    // window without a drop shadow.
    QCOMPARE(combos.size(), 11);
    for (QComboBox *c : combos) {
        QCOMPARE(c->view()->metaObject(), &QListView::staticMetaObject);
        QCOMPARE(c->view()->window()->windowFlags(),
                 Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    }

    // The first showing resizes the table before it has any column.
    dlg->show();
    // Waiting for exposure makes sure the resize event after it reaches a table that has really
    // been shown.
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->resize(700, 600);
    // Zero header sections after the resize means the resize handler ran on a table without
    // columns and did not add any.
    QCOMPARE(child<QTableView>("table_SamplePara")->horizontalHeader()->count(), 0);
    QCOMPARE(prompt->count(), 0);
}

void TestSampleTask::addTaskAndRowTexts()
{
    // Unchecking E2 also disables its length edit; the length text typed next is still stored for
    // E2.
    box("checkBox_E2")->setChecked(false);
    QVERIFY(!child<QLineEdit>("lineEdit_E2PoleDistance")->isEnabled());
    setLengths("12.5", "100", "0");
    combo("comboBox_ElectrodeType")->setCurrentIndex(1);
    combo("comboBox_SampleRate")->setCurrentText("4000");
    // Choosing a rate loads its default duration into the three combos.
    QCOMPARE(duration(), (QList<int>{0, 3, 0})); // the rate's default
    // The electric gain list changes with the rate: at 4000 the second entry is 40.
    QCOMPARE(combo("comboBox_ElectricGain")->itemText(1), QStringLiteral("40"));
    combo("comboBox_ElectricGain")->setCurrentText("40");
    QVERIFY(box("checkBox_Chopper")->isEnabled());
    box("checkBox_Chopper")->setChecked(true);
    button("btn_AddTask")->click();

    QCOMPARE(prompt->count(), 0);
    QCOMPARE(model()->rowCount(), 1);
    // Columns are name, channels, rate, duration, gains, lengths, electrode type and chopper; the
    // channel text keeps a trailing space after the last channel, and the lengths cell shows 12.5,
    // 100 and 0 as typed.
    const QStringList expected = {"任务1", "Hx Hy E0 E1 ", "4000Hz", "0:3:0", "E=40,H=1",
                                  "E0:12.5m,E1:100m,E2:0m", "不极化电极", "开"};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(cell(0, column), expected.at(column));
    QCOMPARE(model()->item(0, 5)->toolTip(), expected.at(5));
    QCOMPARE(model()->horizontalHeaderItem(7)->text(), QStringLiteral("斩波开关"));
    QVERIFY(model()->item(0, 0)->isCheckable());
    QCOMPARE(model()->item(0, 0)->checkState(), Qt::Unchecked);
    // Middle columns are centred while the chopper column is left aligned, so both alignments are
    // pinned down here.
    QCOMPARE(model()->item(0, 2)->textAlignment(), Qt::Alignment(Qt::AlignCenter));
    QCOMPARE(model()->item(0, 7)->textAlignment(), Qt::AlignLeft | Qt::AlignVCenter);

    const QList<CtrlParam> list = dlg->getTaskList();
    QCOMPARE(list.size(), 1);
    CtrlParam want = task(4000, 3, 0, 40, 1);
    // The expected task differs from the helper's default only in the fields the controls changed
    // above.
    want.E2ChannelIsUse = false;
    want.E0PoleDistance = 12.5;
    want.E1PoleDistance = 100.0;
    want.E2PoleDistance = 0.0;
    want.ElectrodeType = 1;
    want.Chopper = 1;
    QVERIFY(list.first() == want);

    // A second task gives the whole list the new lengths and electrode type.
    setLengths("7", "8", "9");
    // Changing to 57800 disables the chopper and clears its tick, so the second task records
    // chopper 0 without the test touching it.
    combo("comboBox_ElectrodeType")->setCurrentIndex(0);
    combo("comboBox_SampleRate")->setCurrentText("57800");
    QVERIFY(!box("checkBox_Chopper")->isEnabled());
    QVERIFY(!box("checkBox_Chopper")->isChecked());
    button("btn_AddTask")->click();
    QCOMPARE(model()->rowCount(), 2);
    // Row 0 now shows 7, 8 and 9 too: adding a task rewrites the lengths and electrode type of
    // every task already listed.
    QCOMPARE(cell(0, 5), QStringLiteral("E0:7m,E1:8m,E2:9m"));
    QCOMPARE(cell(0, 6), QStringLiteral("极化电极"));
    QCOMPARE(cell(1, 0), QStringLiteral("任务2"));
    QCOMPARE(cell(1, 7), QStringLiteral("关"));
    QCOMPARE(dlg->getTaskList().at(1).Chopper, 0);
}

void TestSampleTask::addRefusals()
{
    // The mode's channel rule comes before the task check.
    dlg->setWatchMachineType(4);
    // Mode 4 with only Hy ticked breaks its channel rule, and that rule is checked before the
    // general task check.
    for (const char *name : {"checkBox_Hx", "checkBox_Hy", "checkBox_E0", "checkBox_E1", "checkBox_E2"})
        box(name)->setChecked(false);
    box("checkBox_Hy")->setChecked(true);
    button("btn_AddTask")->click();
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    QCOMPARE(prompt->last().title, channelError);
    QCOMPARE(prompt->last().text, QStringLiteral("多极化观测装置Hy通道与E0/E2任意组合必须同时选择！"));

    // Mode 5 has no rule: no channel at all reaches the task check.
    dlg->setWatchMachineType(5);
    // E2 is already off from the step before, so after this loop no channel is ticked at all.
    for (const char *name : {"checkBox_Hx", "checkBox_Hy", "checkBox_E0", "checkBox_E1"})
        box(name)->setChecked(false);
    button("btn_AddTask")->click();
    QCOMPARE(prompt->last().title, paramError);
    QCOMPARE(prompt->last().text, QStringLiteral("未选择Hx/Hy/E0/E1/E2任意一个通道！请勾选！"));

    dlg->setWatchMachineType(3);
    // "nan" parses as a number that is not positive, and is refused with the same length message
    // as zero or a negative value.
    setLengths("nan", "50", "50");
    button("btn_AddTask")->click();
    QCOMPARE(prompt->last().text, badLength);
    setLengths("50", "50", "50");
    button("btn_AddTask")->click();
    QCOMPARE(dlg->getTaskList().size(), 1);

    // A second task must record the same channels as the last one.
    const int asked = prompt->count();
    // The first task recorded all five channels; dropping E2 makes the channel set differ from it.
    box("checkBox_E2")->setChecked(false);
    button("btn_AddTask")->click();
    QCOMPARE(prompt->count(), asked + 1);
    QCOMPARE(prompt->last().title, channelError);
    QCOMPARE(prompt->last().text, QStringLiteral("通道选择必须跟之前设置的采集任务列表一致！请查看采集任务列表！"));
    QCOMPARE(dlg->getTaskList().size(), 1);
    QCOMPARE(model()->rowCount(), 1);
}

void TestSampleTask::durationFixUpAfterRefusal()
{
    combo("comboBox_SampleRate")->setCurrentText("250");
    // At 250 Hz, 0:1:4 is 64 s, under the 66 s lower bound written in the expected message.
    setDuration(0, 1, 4); // 64 s, below the 66 s minimum
    button("btn_AddTask")->click();
    QCOMPARE(prompt->last().text,
             QStringLiteral("采样率250设置的采样时间过长\n不能低于0时1分6秒。\n请重新设置并添加任务！"));
    // After the refusal the controls are moved to the bound itself, 0:1:6.
    QCOMPARE(duration(), (QList<int>{0, 1, 6}));
    QVERIFY(dlg->getTaskList().isEmpty());

    // 22:13:1 is 79981 s, one second above the upper bound of 22:13:0, which is 79980 s.
    setDuration(22, 13, 1);
    button("btn_AddTask")->click();
    QCOMPARE(prompt->last().text,
             QStringLiteral("采样率250设置的采样时间过长\n不能高于22时13分0秒。\n请重新设置并添加任务！"));
    QCOMPARE(duration(), (QList<int>{22, 13, 0}));
    // Re-adding with the values the refusal left in the controls must pass, since they sit exactly
    // on the bound.
    button("btn_AddTask")->click(); // the fixed-up duration passes
    QCOMPARE(dlg->getTaskList().size(), 1);
}

void TestSampleTask::editOneMarkedRowOrNone()
{
    dlg->setTaskList({task(4000, 3, 0, 40, 40), task(57800, 0, 12, 10, 10), task(500, 15, 0, 1, 1)});
    // setTaskList alone does not refill the table; leaving custom mode and returning to it
    // rebuilds the rows from the list.
    combo("comboBox_SampleMode")->setCurrentIndex(1); // shows the list: back to custom fills the table
    combo("comboBox_SampleMode")->setCurrentIndex(0);
    QCOMPARE(model()->rowCount(), 3);

    // No row marked: only the lengths and electrode type change, for every task.
    setLengths("5", "6", "7");
    combo("comboBox_ElectrodeType")->setCurrentIndex(1);
    const int asked = prompt->count();
    // With no row ticked the edit does not touch rates, gains or durations, but it still rewrites
    // the lengths and electrode type of all three tasks.
    button("btn_EditTask")->click();
    QCOMPARE(prompt->count(), asked + 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Information);
    QCOMPARE(prompt->last().title, QStringLiteral("修改极距"));
    QCOMPARE(prompt->last().text, QStringLiteral("由于\n-选择了多个任务\n-未选择任务\n因此只修改了所有任务的极距"));
    for (const CtrlParam &t : dlg->getTaskList())
        QCOMPARE((QList<double>{t.E0PoleDistance, t.E2PoleDistance, double(t.ElectrodeType)}),
                 (QList<double>{5.0, 7.0, 1.0}));
    // Task 1 keeps its 57800 rate, so nothing beyond the lengths and electrode type was applied in
    // that pass.
    QCOMPARE(dlg->getTaskList().at(1).SampleRate, 57800);

    // One row marked: it takes rate, gains and duration from the controls.
    mark(1);
    combo("comboBox_SampleRate")->setCurrentText("1000");
    combo("comboBox_ElectricGain")->setCurrentText("160");
    setDuration(0, 5, 0);
    button("btn_EditTask")->click();
    const CtrlParam edited = dlg->getTaskList().at(1);
    // HGain comes out as 1, the magnetic gain combo's value at that moment, and not the task's
    // earlier 10: every control is read, not just the ones changed.
    QCOMPARE((QList<int>{edited.SampleRate, edited.EGain, edited.HGain, edited.SampleTimeMinute}),
             (QList<int>{1000, 160, 1, 5}));
    QCOMPARE(cell(1, 2), QStringLiteral("1000Hz"));
    // The tick is gone after the edit because the rows are built again from the list.
    QCOMPARE(model()->item(1, 0)->checkState(), Qt::Unchecked); // the table was rebuilt

    // A marked task failing the check stays as it was; the new lengths hold anyway.
    mark(0);
    setLengths("9", "9", "9");
    combo("comboBox_SampleRate")->setCurrentText("4000");
    // Two hours at 4000 is refused by the task check, so task 0 keeps its three minutes and zero
    // hours.
    setDuration(2, 0, 0);
    button("btn_EditTask")->click();
    QCOMPARE(prompt->last().title, paramError);
    QCOMPARE(dlg->getTaskList().at(0).SampleTimeMinute, 3);
    QCOMPARE(dlg->getTaskList().at(0).SampleTimeHour, 0);
    // Task 2 was never ticked yet holds the new length 9: lengths are applied to every task before
    // the ticked task is checked.
    QCOMPARE(dlg->getTaskList().at(2).E1PoleDistance, 9.0);

    // A bad length ends the edit before anything changes.
    setLengths("9", "-1", "9");
    // A negative E1 length stops the edit at once; E0 still holds 9 from the pass before.
    button("btn_EditTask")->click();
    QCOMPARE(prompt->last().text, badLength);
    QCOMPARE(dlg->getTaskList().at(0).E0PoleDistance, 9.0);
}

void TestSampleTask::deleteMarkedRows()
{
    // Deleting with nothing ticked only raises a reminder prompt.
    button("btn_DeleteTask")->click();
    QCOMPARE(prompt->last().title, QStringLiteral("提醒"));
    QCOMPARE(prompt->last().text, QStringLiteral("未选择要删除的采集任务组，请选择！"));

    // The rate is set to 4000 before the loop so that each rate in the loop is an actual change
    // from the one before.
    combo("comboBox_SampleRate")->setCurrentText("4000");
    for (const char *rate : {"250", "500", "1000", "2000"}) {
        combo("comboBox_SampleRate")->setCurrentText(rate);
        button("btn_AddTask")->click();
    }
    QCOMPARE(model()->rowCount(), 4);
    mark(0);
    mark(2);
    // Rows 0 and 2 go in one click, which leaves the 500 and 2000 tasks in their original order.
    button("btn_DeleteTask")->click();
    const QList<CtrlParam> left = dlg->getTaskList();
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.at(0).SampleRate, 500);
    QCOMPARE(left.at(1).SampleRate, 2000);
    // Names follow the position in the table, so the former third task is shown as task 2.
    QCOMPARE(cell(1, 0), QStringLiteral("任务2"));
}

void TestSampleTask::undoRestoresListOfLastShowing()
{
    const QList<CtrlParam> original = {task(4000, 3, 0, 40, 40)};
    dlg->setTaskList(original);
    // Cancel restores the list as it was when the dialog was last shown, not as it was before the
    // last single step; here three changes are undone together.
    whileShown([&] {
        combo("comboBox_SampleRate")->setCurrentText("500");
        button("btn_AddTask")->click();
        button("btn_AddTask")->click();
        mark(0);
        button("btn_DeleteTask")->click();
        QCOMPARE(dlg->getTaskList().size(), 2);
        button("btn_Cancel")->click();
        // Cancel does not close the dialog; whileShown closes it afterwards.
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->getTaskList() == original);
        QCOMPARE(model()->rowCount(), 1);

        // In preset mode "撤销" does nothing.
        button("btn_AddTask")->click();
        combo("comboBox_SampleMode")->setCurrentIndex(2);
        button("btn_Cancel")->click();
        QCOMPARE(dlg->getTaskList().size(), 2);
        QCOMPARE(model()->rowCount(), 2);
    });
}

void TestSampleTask::presetsLockAndComplete()
{
    // Preset mode 1 fills the table with three fixed tasks that cannot be ticked, while the custom
    // list stays empty.
    combo("comboBox_SampleMode")->setCurrentIndex(1);
    QCOMPARE(model()->rowCount(), 3);
    QCOMPARE(cell(0, 2), QStringLiteral("277780Hz"));
    QCOMPARE(cell(0, 3), QStringLiteral("0:0:5"));
    QCOMPARE(cell(2, 3), QStringLiteral("0:15:0"));
    QCOMPARE(cell(1, 1), QStringLiteral("Hx Hy E0 E1 E2"));
    QVERIFY(!model()->item(0, 0)->isCheckable());
    QVERIFY(!model()->item(0, 0)->data(Qt::CheckStateRole).isValid());
    // In a preset the rate, duration and online choice are locked; the gains stay editable and are
    // applied to the preset on confirmation.
    for (const char *name : {"comboBox_SampleRate", "comboBox_Hour", "comboBox_Minute", "comboBox_Second",
                             "comboBox_OnLineSelect"})
        QVERIFY2(!combo(name)->isEnabled(), name);
    for (const char *name : {"btn_AddTask", "btn_EditTask", "btn_DeleteTask"})
        QVERIFY2(!button(name)->isEnabled(), name);
    // Choosing a preset also switches the online choice to offline.
    QVERIFY(!dlg->getSampleOnLineSelect());
    QVERIFY(combo("comboBox_ElectricGain")->isEnabled());
    QVERIFY(dlg->getTaskList().isEmpty());

    // Gain 1 is in both classes: the preset list confirms, the custom list stays empty.
    const QList<CtrlParam> confirmed = confirmAndTakeList();
    QCOMPARE(confirmed.size(), 3);
    QCOMPARE(confirmed.at(2).SampleRate, 500);
    QCOMPARE(confirmed.at(2).E1PoleDistance, 50.0);
    QVERIFY(dlg->getTaskList().isEmpty());

    // Returning to custom mode empties the table and unlocks the controls, but the online choice
    // stays where the preset put it.
    combo("comboBox_SampleMode")->setCurrentIndex(0);
    QCOMPARE(model()->rowCount(), 0);
    QVERIFY(combo("comboBox_SampleRate")->isEnabled());
    QVERIFY(button("btn_AddTask")->isEnabled());
    QVERIFY(combo("comboBox_OnLineSelect")->isEnabled());
    QVERIFY(!dlg->getSampleOnLineSelect()); // left at offline

    // A gain that only the high class offers fails the confirm at the first low-rate task.
    combo("comboBox_SampleRate")->setCurrentText("277780");
    combo("comboBox_MagneticGain")->setCurrentText("10");
    combo("comboBox_SampleMode")->setCurrentIndex(2);
    QCOMPARE(confirmAndTakeList().size(), 0);
    QCOMPARE(prompt->last().text, QStringLiteral("采样率 4000 增益倍数不符，请重新设置"));
}

void TestSampleTask::refusedPresetChangesNothing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("e0Length");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    // Each row makes switching to a preset fail for a different reason: the mode 4 channel rule,
    // or a zero dipole length in mode 3.
    QTest::newRow("channel rule") << 4 << "50" << channelError
                                  << QStringLiteral("多极化观测装置Hy通道与E0/E2任意组合必须同时选择！");
    QTest::newRow("dipole length") << 3 << "0" << paramError << badLength;
}

void TestSampleTask::refusedPresetChangesNothing()
{
    QFETCH(int, mode);
    QFETCH(QString, e0Length);
    QFETCH(QString, title);
    QFETCH(QString, text);

    dlg->setWatchMachineType(mode);
    // One valid custom task is added first, so the test can check that the refused switch leaves
    // it in place.
    combo("comboBox_SampleRate")->setCurrentText("4000");
    button("btn_AddTask")->click();
    QCOMPARE(model()->rowCount(), 1);
    // Mode 4 accepted the add with all channels on; only afterwards is Hy cleared so that the
    // switch trips the rule.
    if (mode == 4)
        box("checkBox_Hy")->setChecked(false); // E0 and E2 stay on: rule c fails
    setLengths(e0Length, "50", "50");
    const int asked = prompt->count();

    // The switch is checked against the current controls; on refusal the mode combo goes back to
    // custom and the whole custom state is kept.
    combo("comboBox_SampleMode")->setCurrentIndex(1);
    QCOMPARE(prompt->count(), asked + 1);
    QCOMPARE(prompt->last().title, title);
    QCOMPARE(prompt->last().text, text);
    QCOMPARE(combo("comboBox_SampleMode")->currentIndex(), 0);
    QCOMPARE(model()->rowCount(), 1);
    QVERIFY(model()->item(0, 0)->isCheckable());
    QVERIFY(combo("comboBox_SampleRate")->isEnabled());
    QVERIFY(button("btn_AddTask")->isEnabled());
    QVERIFY(dlg->getSampleOnLineSelect());
    QCOMPARE(dlg->getTaskList().size(), 1);
}

void TestSampleTask::confirm()
{
    QSignalSpy spy(dlg.get(), &Dialog_SampleTask::signalSureParameters);
    // With an empty list the confirm emits nothing and raises a critical prompt.
    button("btn_Confirm")->click();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    QCOMPARE(prompt->last().title, QStringLiteral("任务列表为空"));
    QCOMPARE(prompt->last().text, QStringLiteral("请至少添加一个采样任务！"));

    const QList<CtrlParam> list = {task(4000, 3, 0, 40, 40), task(57800, 0, 12, 10, 10)};
    dlg->setTaskList(list);
    QList<CtrlParam> emitted;
    QStringList rates;
    whileShown([&] {
        QCOMPARE(model()->rowCount(), 2);
        // Rates are read inside the showing because the table is cleared on confirmation.
        rates = QStringList{cell(0, 2), cell(1, 2)};
        emitted = confirmAndTakeList();
        // A successful confirm hides the dialog from within the showing, so whileShown has nothing
        // left to close.
        QVERIFY(!dlg->isVisible());
    });
    QCOMPARE(rates, (QStringList{"4000Hz", "57800Hz"}));
    QVERIFY(emitted == list);
    QCOMPARE(model()->rowCount(), 0); // cleared on confirm

    // Shown again, the table is rebuilt from the same list.
    whileShown([&] { QCOMPARE(model()->rowCount(), 2); });
    QVERIFY(dlg->getTaskList() == list);
}

void TestSampleTask::confirmWithFailingThirdTask()
{
    CtrlParam unknownRate = task(1234, 1, 0, 1, 1); // e.g. from an old settings file
    // The first two tasks pass, so the confirm gets to the third one and stops there.
    dlg->setTaskList({task(4000, 3, 0, 40, 40), task(500, 15, 0, 1, 1), unknownRate});
    box("checkBox_TimeSync")->setChecked(true);
    // Minute 5 is still later than the fixed 10:00:20 clock, so time sync does not block the
    // confirm and the task check is reached.
    combo("comboBox_SyncMinute")->setCurrentText("5"); // still ahead
    whileShown([&] {
        QSignalSpy spy(dlg.get(), &Dialog_SampleTask::signalSureParameters);
        button("btn_Confirm")->click();
        QCOMPARE(spy.count(), 0);
        // A refused confirm keeps the dialog open and its rows unchanged.
        QVERIFY(dlg->isVisible());
        QCOMPARE(prompt->last().title, paramError);
        QCOMPARE(prompt->last().text, QStringLiteral("采样率1234不是可选的采样率，请重新设置"));
        QCOMPARE(model()->rowCount(), 3);
    });
}

void TestSampleTask::synchronisedStart()
{
    // The clock reads 10:00:20, so 30 s of offset gives a machine time of 10:00:50; the chosen
    // 10:01 lies before the earliest start named here, so the timer moves the minute up to 2.
    machineTimeOffset = 30; // earliest start 10:02:20
    combo("comboBox_SyncHour")->setCurrentText("10");
    combo("comboBox_SyncMinute")->setCurrentText("1");
    box("checkBox_TimeSync")->setChecked(true);
    QVERIFY(combo("comboBox_SyncHour")->isEnabled());
    // Turning time sync on forces offline and locks the online choice.
    QVERIFY(!combo("comboBox_OnLineSelect")->isEnabled());
    QVERIFY(!dlg->getSampleOnLineSelect());
    // A 1 ms interval lets QTRY_COMPARE see the timer's correction quickly; it is set back to 2000
    // further down.
    dlg->setSyncTimerInterval(1);
    QTRY_COMPARE(combo("comboBox_SyncMinute")->currentText(), QStringLiteral("2"));
    QCOMPARE(combo("comboBox_SyncHour")->currentText(), QStringLiteral("10"));

    combo("comboBox_SyncMinute")->setCurrentText("3");
    // A chosen time after the earliest start is left as it is.
    dlg->updateSyncTime(); // a later choice stays
    QCOMPARE(combo("comboBox_SyncMinute")->currentText(), QStringLiteral("3"));

    // Near midnight with a negative offset the earliest start is the same evening.
    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(0, 0, 10), Qt::UTC));
    machineTimeOffset = -200;
    combo("comboBox_SyncHour")->setCurrentText("23");
    combo("comboBox_SyncMinute")->setCurrentText("0");
    QTRY_COMPARE(combo("comboBox_SyncMinute")->currentText(), QStringLiteral("58"));
    QCOMPARE(combo("comboBox_SyncHour")->currentText(), QStringLiteral("23"));
    dlg->setSyncTimerInterval(2000);

    Clock::set(QDateTime(QDate(2024, 5, 6), QTime(10, 0, 20), Qt::UTC));
    combo("comboBox_SyncHour")->setCurrentText("10");
    combo("comboBox_SyncMinute")->setCurrentText("3");
    dlg->setTaskList({task(4000, 3, 0, 40, 40), task(500, 15, 0, 1, 1)});
    QList<CtrlParam> emitted;
    // The sync time is 10:03, ahead of the 10:00:20 clock, so the confirm goes through.
    whileShown([&] { emitted = confirmAndTakeList(); });
    QCOMPARE(emitted.size(), 2);
    QCOMPARE(emitted.at(0).SampleStartTime, 1714989780); // 2024-05-06 10:03:00 UTC
    // Only the first task carries the start time; the ones after it get 0.
    QCOMPARE(emitted.at(1).SampleStartTime, 0);

    // Unchecking time sync unlocks the online choice again, and the next confirm sends no start
    // time.
    box("checkBox_TimeSync")->setChecked(false);
    QVERIFY(combo("comboBox_OnLineSelect")->isEnabled());
    whileShown([&] { emitted = confirmAndTakeList(); });
    QCOMPARE(emitted.at(0).SampleStartTime, 0);
}

void TestSampleTask::escapeAndCloseButtonKeepItOpen()
{
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    // Escape does not dismiss the dialog, and close() returns false while leaving it shown.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->close());
    QVERIFY(dlg->isVisible());

    // The added task lets the confirm succeed; that confirm is the only way shown here to hide the
    // dialog.
    button("btn_AddTask")->click();
    button("btn_Confirm")->click();
    QVERIFY(!dlg->isVisible());

    // The permission is used up by that close.
    dlg->show();
    QVERIFY(!dlg->close());
    QVERIFY(dlg->isVisible());
}

void TestSampleTask::returnConfirmsAndNeverAddsATask_data()
{
    // Rows cover two buttons, a line edit and a combo as the focus target when Return is pressed.
    QTest::addColumn<QString>("focused"); // where the operator's last click went
    QTest::newRow("添加") << "btn_AddTask";
    QTest::newRow("修改") << "btn_EditTask";
    QTest::newRow("a dipole length") << "lineEdit_E0PoleDistance";
    QTest::newRow("the rate") << "comboBox_SampleRate";
}

// After a task is added with a click, Return confirms the list as it is, wherever the focus is.
void TestSampleTask::returnConfirmsAndNeverAddsATask()
{
    QFETCH(QString, focused);
    QSignalSpy sure(dlg.get(), &Dialog_SampleTask::signalSureParameters);
    whileShown([&] {
        // activate() must succeed so that the clicks and the key go to a focused window.
        QVERIFY(activate(dlg.get()));
        QTest::mouseClick(button("btn_AddTask"), Qt::LeftButton);
        QCOMPARE(model()->rowCount(), 1);
        QWidget *target = child<QWidget>(focused.toLatin1().constData());
        auto *clicked = qobject_cast<QPushButton *>(target);
        // The add button was already clicked once; clicking it again would add a second row and
        // spoil the count.
        if (clicked && clicked != button("btn_AddTask"))
            QTest::mouseClick(clicked, Qt::LeftButton);
        target->setFocus();
        // Return is delivered to whichever widget has focus, and it must confirm instead of
        // repeating a button's action.
        pressOnFocus(dlg.get(), Qt::Key_Return);
        QCOMPARE(model()->rowCount(), 0); // cleared by the confirmation
    });
    QCOMPARE(sure.count(), 1);
    QCOMPARE(sure.at(0).at(0).value<QList<CtrlParam>>().size(), 1);
    // The task list survives the confirmation, just as the emitted list does.
    QCOMPARE(dlg->getTaskList().size(), 1);
}

void TestSampleTask::modeChanges_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("onlineEnabled");

    // Each row lists the channels expected ticked and enabled after the change; every mode change
    // resets the ticks, whatever the operator set before.
    QTest::newRow("0 to 1") << 0 << 1 << "Hx Hy E0 E1" << "" << true;
    QTest::newRow("1 to 0") << 1 << 0 << "Hy E0 E1 E2" << "Hx Hy E0 E1 E2" << true;
    // Mode 5 is the only target in these rows that locks the online choice.
    QTest::newRow("2 to 5") << 2 << 5 << "Hx Hy E0 E1" << "Hx Hy E0 E1 E2" << false;
    QTest::newRow("5 to 3") << 5 << 3 << "Hx Hy E0 E1 E2" << "Hx Hy E0 E1 E2" << true;
}

void TestSampleTask::modeChanges()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, on);
    QFETCH(QString, enabled);
    QFETCH(bool, onlineEnabled);

    dlg->setWatchMachineType(from);
    // Clearing E1 before the change proves that the new mode sets every channel box itself.
    box("checkBox_E1")->setChecked(false); // the operator's own changes are replaced
    dlg->setWatchMachineType(to);
    for (const char *name : {"Hx", "Hy", "E0", "E1", "E2"}) {
        // The channel name is appended to the object name prefix to find each check box.
        QCheckBox *channel = box(QByteArray("checkBox_") + name);
        QVERIFY2(channel->isChecked() == on.contains(name), name);
        QVERIFY2(channel->isEnabled() == enabled.contains(name), name);
    }
    QCOMPARE(combo("comboBox_OnLineSelect")->isEnabled(), onlineEnabled);
    if (!onlineEnabled)
        QVERIFY(!dlg->getSampleOnLineSelect());

    // In mode 0, ticking Hx clears Hy, and clearing Hx ticks Hy again, so exactly one of the two
    // is on at a time.
    if (to == 0) { // Hx and Hy exclude each other
        box("checkBox_Hx")->setChecked(true);
        QVERIFY(!box("checkBox_Hy")->isChecked());
        box("checkBox_Hx")->setChecked(false);
        QVERIFY(box("checkBox_Hy")->isChecked());
    }
}

void TestSampleTask::overWaterStaysOffline()
{
    // In mode 5 none of the steps after this line may re-enable the online choice or leave it on
    // online.
    dlg->setWatchMachineType(5);
    QComboBox *online = combo("comboBox_OnLineSelect");
    box("checkBox_TimeSync")->setChecked(true);
    box("checkBox_TimeSync")->setChecked(false);
    // Even a direct request for online leaves the combo on offline in this mode.
    dlg->setSampleOnLineSelect(1);
    combo("comboBox_SampleMode")->setCurrentIndex(1);
    combo("comboBox_SampleMode")->setCurrentIndex(0);
    // Clearing the list is one more path that must not unlock the online choice.
    dlg->clearTaskList();
    QVERIFY(!online->isEnabled());
    QCOMPARE(online->currentText(), QStringLiteral("离线采集"));
    QVERIFY(!dlg->getSampleOnLineSelect());
}

void TestSampleTask::clickedRowLoadsTask()
{
    // The seconds value 3 is not in the seconds combo, so loading this task cannot select it.
    CtrlParam t = task(500, 12, 3, 640, 160); // 3 s is not offered
    // One third has no short decimal form; the line edit shows it rounded to 0.333333.
    t.E0PoleDistance = 1.0 / 3.0;
    dlg->setTaskList({t});
    whileShown([&] {
        // Showing the dialog loads the first task's values into the controls without any click.
        QCOMPARE(combo("comboBox_SampleRate")->currentText(), QStringLiteral("500"));
        QCOMPARE(combo("comboBox_ElectricGain")->currentText(), QStringLiteral("640"));
        QCOMPARE(combo("comboBox_MagneticGain")->currentText(), QStringLiteral("160"));
        QCOMPARE(duration(), (QList<int>{0, 12, 0})); // seconds stay at the rate's default
        QCOMPARE(child<QLineEdit>("lineEdit_E0PoleDistance")->text(), QStringLiteral("0.333333"));

        combo("comboBox_SampleRate")->setCurrentText("277780");
        // An invalid index is ignored; the rate just set to 277780 stays until a real row is
        // clicked.
        dlg->clickedRow(QModelIndex()); // no row: nothing happens
        // Any column of the row loads the whole task, so clicking the duration column restores
        // rate and gains.
        dlg->clickedRow(model()->index(0, 3));
        QCOMPARE(combo("comboBox_SampleRate")->currentText(), QStringLiteral("500"));
        QCOMPARE(combo("comboBox_ElectricGain")->currentText(), QStringLiteral("640"));
    });
}

// QTEST_MAIN builds the application object and runs all private slots of TestSampleTask in order.
QTEST_MAIN(TestSampleTask)
#include "tst_sample_task.moc"
