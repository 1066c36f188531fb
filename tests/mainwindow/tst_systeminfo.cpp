/*
 * Checks the observation-mode panel: a six-row mode chooser, the description and pairing labels
 * each mode shows, and the sensor and station-step labels. init builds a ScriptedPrompt before the
 * panel, so the panel's questions are counted and answered by script. A spy records each mode the
 * panel announces. Changing the chooser by hand asks first and reverts on refusal, while
 * setWatchMachineType sets a mode without asking. Rows 4 and 5 can be reached only in developer
 * mode.
 */
#include "ScriptedPrompt.h"
#include "WhenShown.h"
#include "mainwindow/Form_SystemInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QWheelEvent>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QtTest>

class TestSystemInfo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void construction();
    void modeTexts_data();
    void modeTexts();
    void choosingTheCurrentRowAsksNothing();
    void refusedChangeRestoresTheRow();
    void confirmedChangeAnnouncesTheMode();
    void keysOnTheQuestionKeepTheMode_data();
    void keysOnTheQuestionKeepTheMode();
    void developerModeOffersModesFourAndFive();
    void closedChooserReachesDeveloperModesOnlyInDeveloperMode_data();
    void closedChooserReachesDeveloperModesOnlyInDeveloperMode();
    void setModeWithoutAsking();
    void sensorsAndStep();

private:
    QLabel *label(const char *name) const { return panel->findChild<QLabel *>(QLatin1String(name)); }
    QComboBox *combo() const { return panel->findChild<QComboBox *>(QStringLiteral("comboBox_SampleMode")); }
    // The combo's popup list; its hidden rows are how the developer-only modes are kept out of the
    // chooser.
    QListView *listView() const { return qobject_cast<QListView *>(combo()->view()); }

    // Counts the panel's questions and answers them as expectYes or expectNo set; realQuestions
    // lets the real message box open instead.
    ScriptedPrompt *prompt = nullptr;
    Form_SystemInfo *panel = nullptr;
    // Each emission carries the newly set mode as its first argument.
    QSignalSpy *changed = nullptr;
};

void TestSystemInfo::init()
{
    prompt = new ScriptedPrompt;
    panel = new Form_SystemInfo;
    changed = new QSignalSpy(panel, &Form_SystemInfo::signalWactchMachineChanged);
}

void TestSystemInfo::cleanup()
{
    // Deleted in reverse order of creation, the spy before the panel it watches.
    delete changed;
    delete panel;
    delete prompt;
}

void TestSystemInfo::construction()
{
    // Row index, item data and mode number are equal, so modes 0 to 5 map straight onto rows.
    const QStringList names{"标量", "矢量", "共点多极化", "双磁道共点多极化", "多极化", "水上实验"};
    QCOMPARE(combo()->count(), names.size());
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(combo()->itemText(row), names.at(row));
        QCOMPARE(combo()->itemData(row).toInt(), row);
    }
    QCOMPARE(panel->watchMachineType(), 0);
    QCOMPARE(label("label_E0CompareValue")->text(), QStringLiteral("与所选的磁棒配对"));
    QVERIFY(label("label_WatchMachineValue")->wordWrap());
    // Modes 4 and 5 are hidden until developer mode is turned on, while mode 3 is offered.
    QVERIFY(listView()->isRowHidden(4));
    QVERIFY(listView()->isRowHidden(5));
    QVERIFY(!listView()->isRowHidden(3));
    QCOMPARE(label("label_AddDivEnableValue")->text(), QStringLiteral("关闭"));
    // Building the panel neither asks a question nor announces a mode.
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(changed->count(), 0);
}

void TestSystemInfo::modeTexts_data()
{
    // Each row gives the start of a mode's description and its pairing texts for E0, E1 and E2, in
    // that order.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("descriptionStart");
    QTest::addColumn<QStringList>("pairings");
    QTest::newRow("0") << 0 << "测量X方向，仅使用1根磁棒接Hx或Hy通道"
                       << QStringList{"与所选的磁棒配对", "与所选的磁棒配对", "与所选的磁棒配对"};
    QTest::newRow("1") << 1 << "测量X方向和Y方向，X/Y方向正交" << QStringList{"与Hy配对", "与Hx配对", "不可选"};
    // ASCII comma in mode 2, full-width comma in mode 3.
    QTest::newRow("2") << 2 << "测量X方向，仅使用1根磁棒接Hx或Hy通道"
                       << QStringList{"可选,与所选的磁棒配对", "可选,与所选的磁棒配对", "可选,与所选的磁棒配对"};
    QTest::newRow("3") << 3 << "磁场Hx/Hy必选，Hx与测线方向一致"
                       << QStringList{"可选，与Hy配对", "可选，与Hy配对", "可选，与Hy配对"};
    QTest::newRow("4") << 4 << "测量X方向，磁场Hx/Hy必选均在不同地方"
                       << QStringList{"与Hy配对", "与Hx配对", "可选，与Hy配对"};
    QTest::newRow("5") << 5 << "测量X方向，Hy必选，Hy为Y方向" << QStringList{"与Hy配对", "与Hx配对", "不选"};
}

void TestSystemInfo::modeTexts()
{
    QFETCH(int, mode);
    QFETCH(QString, descriptionStart);
    QFETCH(QStringList, pairings);
    panel->showWatchMachineDescription(mode);
    QVERIFY2(label("label_WatchMachineValue")->text().startsWith(descriptionStart),
             qPrintable(label("label_WatchMachineValue")->text()));
    QCOMPARE(label("label_E0CompareValue")->text(), pairings.at(0));
    QCOMPARE(label("label_E1CompareValue")->text(), pairings.at(1));
    QCOMPARE(label("label_E2CompareValue")->text(), pairings.at(2));

    // A mode outside the table changes nothing.
    panel->showWatchMachineDescription(6);
    QCOMPARE(label("label_E2CompareValue")->text(), pairings.at(2));
}

void TestSystemInfo::choosingTheCurrentRowAsksNothing()
{
    combo()->setCurrentIndex(0);
    // Emitting the signal again for the row that is already current counts as no change.
    emit combo()->currentIndexChanged(0);
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(changed->count(), 0);
}

void TestSystemInfo::refusedChangeRestoresTheRow()
{
    // The script refuses the next question.
    prompt->expectNo();
    const QString description = label("label_WatchMachineValue")->text();
    combo()->setCurrentIndex(1);
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().title, QStringLiteral("温馨提示"));
    QCOMPARE(prompt->last().text, QStringLiteral("修改观测装置可能会删除现有采集任务列表，请确认是否修改观测装置？"));
    // On refusal the chooser goes back to row 0 without announcing anything, and the description
    // stays as it was.
    QCOMPARE(combo()->currentIndex(), 0);
    QCOMPARE(panel->watchMachineType(), 0);
    QCOMPARE(label("label_WatchMachineValue")->text(), description);
    QCOMPARE(changed->count(), 0);
}

void TestSystemInfo::confirmedChangeAnnouncesTheMode()
{
    prompt->expectYes();
    combo()->setCurrentIndex(1);
    QCOMPARE(prompt->count(), 1);
    // Mode 1's pairing text for E2 shows the labels were updated once the change was confirmed.
    QCOMPARE(label("label_E2CompareValue")->text(), QStringLiteral("不可选"));
    QCOMPARE(changed->count(), 1);
    QCOMPARE(changed->first().first().toInt(), 1);
    QCOMPARE(panel->watchMachineType(), 1);

    // Mode 1 is now the current one: choosing it again asks nothing.
    emit combo()->currentIndexChanged(1);
    QCOMPARE(prompt->count(), 1);
}

void TestSystemInfo::keysOnTheQuestionKeepTheMode_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
}

// The change may delete the task list: neither key on the real question makes it.
void TestSystemInfo::keysOnTheQuestionKeepTheMode()
{
    QFETCH(int, key);
    prompt->realQuestions = true;
    QString asked;
    // Once the real box is shown, its text is kept and the key is pressed on its focused widget.
    // The box is dealt with before setCurrentIndex returns.
    actWhenShown<QMessageBox>(panel, [&](QMessageBox *box) {
        asked = box->text();
        pressOnFocus(box, Qt::Key(key));
    });
    combo()->setCurrentIndex(1);
    QCOMPARE(asked, QStringLiteral("修改观测装置可能会删除现有采集任务列表，请确认是否修改观测装置？"));
    QCOMPARE(combo()->currentIndex(), 0);
    QCOMPARE(panel->watchMachineType(), 0);
    QCOMPARE(changed->count(), 0);
}

void TestSystemInfo::developerModeOffersModesFourAndFive()
{
    panel->setDeveloperMode(true);
    QVERIFY(!listView()->isRowHidden(4));
    QVERIFY(!listView()->isRowHidden(5));
    prompt->expectYes();
    // A developer mode is asked about and announced like any other mode.
    combo()->setCurrentIndex(4);
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(changed->count(), 1);

    // Turning developer mode off leaves mode 4 current and selected.
    panel->setDeveloperMode(false);
    // Row 4 is hidden again, but the stored mode stays 4.
    QVERIFY(listView()->isRowHidden(4));
    QCOMPARE(panel->watchMachineType(), 4);
}

void TestSystemInfo::closedChooserReachesDeveloperModesOnlyInDeveloperMode_data()
{
    QTest::addColumn<bool>("wheel");
    QTest::addColumn<bool>("developer");
    QTest::addColumn<int>("mode");
    // Without developer mode, the move down from mode 3 goes nowhere: nothing is asked, and only
    // the announcement from setWatchMachineType counts. With developer mode, the move reaches mode
    // 4 after one question, which makes two announcements.
    QTest::newRow("down arrow") << false << false << 3;
    QTest::newRow("wheel") << true << false << 3;
    QTest::newRow("down arrow, developer") << false << true << 4;
    QTest::newRow("wheel, developer") << true << true << 4;
}

// From mode 3, the next row down on the closed chooser is mode 4.
void TestSystemInfo::closedChooserReachesDeveloperModesOnlyInDeveloperMode()
{
    QFETCH(bool, wheel);
    QFETCH(bool, developer);
    QFETCH(int, mode);
    panel->setWatchMachineType(3);
    panel->setDeveloperMode(developer);
    prompt->expectYes();
    if (wheel) {
        // One wheel notch down: an angle delta of -120 at a point inside the combo.
        QWheelEvent down(QPointF(5, 5), combo()->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo(), &down);
    } else {
        QTest::keyClick(combo(), Qt::Key_Down);
    }
    QCOMPARE(panel->watchMachineType(), mode);
    QCOMPARE(prompt->count(), developer ? 1 : 0);
    QCOMPARE(changed->count(), developer ? 2 : 1);
}

void TestSystemInfo::setModeWithoutAsking()
{
    // Set directly, mode 5 is shown and announced without a question.
    panel->setWatchMachineType(5);
    QCOMPARE(combo()->currentText(), QStringLiteral("水上实验"));
    QCOMPARE(label("label_E2CompareValue")->text(), QStringLiteral("不选"));
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(changed->count(), 1);
    QCOMPARE(changed->first().first().toInt(), 5);

    // A stored mode outside the table changes nothing and asks nothing.
    for (int mode : {6, -1, 42})
        panel->setWatchMachineType(mode);
    QCOMPARE(panel->watchMachineType(), 5);
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(changed->count(), 1);
}

void TestSystemInfo::sensorsAndStep()
{
    // Inputs are given in the order Hx, Hy, E0, E1, E2 and shown verbatim, including spaces and
    // placeholder text.
    panel->setChannelInputsConfig({"H001", "H002", "未设置", "E17", "E 18"});
    const QStringList shown{label("label_HxInputNum")->text(), label("label_HyInputNum")->text(),
                            label("label_E0InputNum")->text(), label("label_E1InputNum")->text(),
                            label("label_E2InputNum")->text()};
    QCOMPARE(shown, (QStringList{"H001", "H002", "未设置", "E17", "E 18"}));

    // Steps are shown in their shortest form with at most six significant digits, so 1234567
    // becomes 1.23457e+06.
    const QList<QPair<double, QString>> steps{{25, "25"}, {0.5, "0.5"}, {12.5, "12.5"}, {1234567, "1.23457e+06"}};
    for (const auto &step : steps) {
        panel->setStationNumAutoConfig({step.first, true});
        QCOMPARE(label("label_StepSizeValue")->text(), step.second);
        QCOMPARE(label("label_AddDivEnableValue")->text(), QStringLiteral("开启"));
    }
    // The second field switches the automatic step on or off; the unit label shows metres either
    // way.
    panel->setStationNumAutoConfig({25, false});
    QCOMPARE(label("label_AddDivEnableValue")->text(), QStringLiteral("关闭"));
    QCOMPARE(label("label_meter")->text(), QStringLiteral("米"));
}

QTEST_MAIN(TestSystemInfo)
#include "tst_systeminfo.moc"
