/*
 * Drives the read-back dialog, where a project's line and station are chosen for export from the
 * instrument. Each test loads a name list and a listing, then uses showAndRun to show the dialog
 * for a local project name and ID. showAndRun runs the test's steps inside the modal show and
 * rejects the dialog afterwards if it is still open. Results come from the spy on the selection
 * signal, whose arguments 0 to 3 are the project name, ID, line and station. Choosing 所有线 or 所有点
 * gives 2147483647 in that place. Prompts are read from the ScriptedPrompt.
 */
#include "dialogs/Dialog_ExportData.h"
#include "ScriptedPrompt.h"
#include "WhenShown.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

const QByteArray listing = "AMT_1/\nLine_3/\nPoint_100/\nPoint_125/\nLine_4/\nPoint_7/\nAMT_2/\nLine_9/\nPoint_1/\n";

// The box's item texts, those that cannot be chosen marked with "-".
QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) {
        const bool enabled = box->model()->flags(box->model()->index(i, 0)) & Qt::ItemIsEnabled;
        texts << box->itemText(i) + (enabled ? "" : "-");
    }
    return texts;
}

} // namespace

class TestExportData : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void nameConflictEmitsInstrumentName();
    void missingIdIsAppended();
    void absentProjectOffersNothing();
    void allLinesAndLineWithAllStations();
    void lineAndStation();
    void preselectionAndItsReset();
    void unreadableEntriesShownNotChosen();
    void cancelEmptiesTheBoxes();
    void titleBarKeepsOpenEscapeRejects();
    void keysAfterChoosingALine_data();
    void keysAfterChoosingALine();
    void listingWhileOpen_data();
    void listingWhileOpen();

private:
    // Names are parsed before the listing, both from copies because the parsers take non-const
    // pointers.
    void load(const QByteArray &projects);
    // Shows the dialog, runs the action while it is open, and returns when it has closed.
    void showAndRun(const QString &name, const QString &id, const std::function<void()> &action);
    QComboBox *combo(const char *name) const { return dialog->findChild<QComboBox *>(name); }

    Dialog_ExportData *dialog = nullptr;
    ScriptedPrompt *prompt = nullptr;
    // The spy is made right after the dialog, so it records every selection emitted in a test; it
    // is deleted before the dialog.
    QSignalSpy *chosen = nullptr;
};

void TestExportData::init()
{
    prompt = new ScriptedPrompt;
    dialog = new Dialog_ExportData;
    chosen = new QSignalSpy(dialog, &Dialog_ExportData::signalExportDataSelectLineStation);
}

void TestExportData::cleanup()
{
    delete chosen;
    delete dialog;
    delete prompt;
}

void TestExportData::load(const QByteArray &projects)
{
    QByteArray names = projects;
    QByteArray text = listing;
    dialog->parseProjectNameList(&names);
    dialog->parseDeviceFileList(&text);
}

void TestExportData::showAndRun(const QString &name, const QString &id, const std::function<void()> &action)
{
    // The action is captured by value so that it lives until the timer fires inside the modal
    // show. Rejecting afterwards makes sure showAndRun returns even when the action left the
    // dialog open.
    QTimer::singleShot(0, dialog, [this, action] {
        action();
        if (dialog->isVisible())
            dialog->reject();
    });
    dialog->exportDataDialogShow(name, id);
}

void TestExportData::nameConflictEmitsInstrumentName()
{
    load("ProjectID:AMT_1 ProjectName:OnDevice\n");
    // The local name "Local" shares ID AMT_1 with the instrument's "OnDevice". The dialog gives an
    // information prompt and then emits and keeps the instrument's name.
    showAndRun("Local", "AMT_1", [this] { dialog->onExportDara(); });
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Information);
    QCOMPARE(prompt->last().title, QString::fromUtf8("提示"));
    QCOMPARE(prompt->last().text, QString::fromUtf8("Local与工程OnDevice的工程ID相同。\n请检查！"));
    QCOMPARE(chosen->count(), 1);
    QCOMPARE(chosen->at(0).at(0).toString(), QString("OnDevice"));
    QCOMPARE(chosen->at(0).at(1).toString(), QString("AMT_1"));
    QCOMPARE(dialog->getProjectName(), QString("OnDevice"));
}

void TestExportData::missingIdIsAppended()
{
    load("ProjectID:AMT_2 ProjectName:Other\n");
    QStringList projects, lines;
    showAndRun("Mine", "AMT_1", [&] {
        for (int i = 0; i < combo("comboBox_ProjectName")->count(); ++i)
            projects << combo("comboBox_ProjectName")->itemText(i);
        for (int i = 0; i < combo("comboBox_SelectLine")->count(); ++i)
            lines << combo("comboBox_SelectLine")->itemText(i);
    });
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(projects, QStringList({"Other", "Mine"}));
    QCOMPARE(combo("comboBox_ProjectName")->currentText(), QString("Mine"));
    QCOMPARE(lines, QStringList({QString::fromUtf8("所有线"), "3", "4"}));
    QCOMPARE(dialog->getDeviceProjectList().at(0).projectName, QString("Mine"));
}

void TestExportData::absentProjectOffersNothing()
{
    // AMT_7 is not in the listing, so the line box is empty, and 导出数据 neither emits nor closes.
    load("ProjectID:AMT_7 ProjectName:Seven\n");
    bool stillOpen = false;
    showAndRun("Seven", "AMT_7", [&] {
        dialog->onExportDara();
        stillOpen = dialog->isVisible();
    });
    QVERIFY(stillOpen);
    QCOMPARE(chosen->count(), 0);
    QCOMPARE(combo("comboBox_SelectLine")->count(), 0);
}

void TestExportData::allLinesAndLineWithAllStations()
{
    load("ProjectID:AMT_1 ProjectName:P\n");
    showAndRun("P", "AMT_1", [this] {
        combo("comboBox_SelectLine")->setCurrentIndex(0);
        dialog->onExportDara();
    });
    showAndRun("P", "AMT_1", [this] {
        combo("comboBox_SelectLine")->setCurrentIndex(1);
        combo("comboBox_SelectStation")->setCurrentIndex(0);
        dialog->onExportDara();
    });
    QCOMPARE(chosen->count(), 2);
    QCOMPARE(chosen->at(0).at(2).toInt(), 2147483647);
    QCOMPARE(chosen->at(0).at(3).toDouble(), 2147483647.0);
    QCOMPARE(chosen->at(1).at(2).toInt(), 3);
    QCOMPARE(chosen->at(1).at(3).toDouble(), 2147483647.0);
}

void TestExportData::lineAndStation()
{
    load("ProjectID:AMT_1 ProjectName:P\n");
    QStringList stations;
    showAndRun("P", "AMT_1", [&] {
        combo("comboBox_SelectLine")->setCurrentIndex(1);
        for (int i = 0; i < combo("comboBox_SelectStation")->count(); ++i)
            stations << combo("comboBox_SelectStation")->itemText(i);
        // Index 2 is station 125, after 所有点 and 100.
        combo("comboBox_SelectStation")->setCurrentIndex(2);
        dialog->onExportDara();
    });
    QCOMPARE(stations, QStringList({QString::fromUtf8("所有点"), "100", "125"}));
    QCOMPARE(chosen->at(0).at(2).toInt(), 3);
    QCOMPARE(chosen->at(0).at(3).toDouble(), 125.0);
}

void TestExportData::preselectionAndItsReset()
{
    load("ProjectID:AMT_1 ProjectName:P\n");
    dialog->setLineStation({4, 7.0});
    QString line, station;
    auto look = [&] {
        line = combo("comboBox_SelectLine")->currentText();
        station = combo("comboBox_SelectStation")->currentText();
    };
    showAndRun("P", "AMT_1", [&] {
        look();
        dialog->onExportDara();
    });
    QCOMPARE(line, QString("4"));
    QCOMPARE(station, QString("7"));
    QCOMPARE(chosen->at(0).at(3).toDouble(), 7.0);
    showAndRun("P", "AMT_1", look); // a confirm resets the preselection
    QCOMPARE(line, QString::fromUtf8("所有线"));
    QCOMPARE(station, QString::fromUtf8("所有点"));
    dialog->setLineStation({99, 1.0});
    showAndRun("P", "AMT_1", look);
    QCOMPARE(line, QString::fromUtf8("所有线"));
}

// A listing cut short in its last entry, and a line whose number cannot be read: both are shown
// after the others, cannot be chosen, and "导出数据" on them neither emits nor closes.
void TestExportData::unreadableEntriesShownNotChosen()
{
    QByteArray names = "ProjectID:AMT_1 ProjectName:P\n";
    // Line_3 appears twice and is merged into one line, Line_x cannot be read, and the final
    // Point_125 has no slash. Choosing the disabled last station, and then the disabled last line,
    // must both leave the dialog open with nothing emitted.
    QByteArray text = "AMT_1/\nLine_3/\nPoint_100/\nLine_x/\nPoint_5/\nLine_3/\nPoint_125";
    dialog->parseProjectNameList(&names);
    dialog->parseDeviceFileList(&text);
    QStringList lines, stations;
    bool stillOpen = false;
    showAndRun("P", "AMT_1", [&] {
        QComboBox *lineBox = combo("comboBox_SelectLine");
        QComboBox *stationBox = combo("comboBox_SelectStation");
        lineBox->setCurrentIndex(1);
        lines = itemTexts(lineBox);
        stations = itemTexts(stationBox);
        stationBox->setCurrentIndex(stationBox->count() - 1);
        dialog->onExportDara();
        lineBox->setCurrentIndex(lineBox->count() - 1);
        dialog->onExportDara();
        stillOpen = dialog->isVisible();
    });
    QCOMPARE(lines, QStringList({QString::fromUtf8("所有线"), "3", QString::fromUtf8("x（无法识别）-")}));
    QCOMPARE(stations, QStringList({QString::fromUtf8("所有点"), "100", QString::fromUtf8("125（无法识别）-")}));
    QVERIFY(stillOpen);
    QCOMPARE(chosen->count(), 0);
    QCOMPARE(dialog->getDeviceProjectList().at(0).lines.size(), 1);
}

void TestExportData::cancelEmptiesTheBoxes()
{
    load("ProjectID:AMT_1 ProjectName:P\n");
    // Cancel empties the boxes and the project list. A later show without a new listing therefore
    // offers no lines.
    showAndRun("P", "AMT_1", [this] { dialog->onCancelExport(); });
    QCOMPARE(chosen->count(), 0);
    QCOMPARE(combo("comboBox_SelectLine")->count(), 0);
    QVERIFY(dialog->getDeviceProjectList().isEmpty());
    int lines = -1;
    showAndRun("P", "AMT_1", [&] { lines = combo("comboBox_SelectLine")->count(); });
    QCOMPARE(lines, 0);
}

void TestExportData::titleBarKeepsOpenEscapeRejects()
{
    dialog->show();
    // The title bar's close is ignored here, while Escape rejects the dialog without emitting.
    dialog->close();
    QVERIFY(dialog->isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(chosen->count(), 0);
}

void TestExportData::keysAfterChoosingALine_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("exported");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

// The line is chosen with the keyboard in its box; Return there is 导出数据, Escape cancels.
void TestExportData::keysAfterChoosingALine()
{
    QFETCH(int, key);
    QFETCH(bool, exported);
    load("ProjectID:AMT_1 ProjectName:P\n");
    showAndRun("P", "AMT_1", [&] {
        QVERIFY(activate(dialog));
        QComboBox *line = combo("comboBox_SelectLine");
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Down);
        QCOMPARE(line->currentText(), QString("3"));
        pressOnFocus(dialog, Qt::Key(key));
        QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(chosen->count(), exported ? 1 : 0);
    if (exported) {
        QCOMPARE(chosen->at(0).at(2).toInt(), 3);
        QCOMPARE(chosen->at(0).at(3).toDouble(), 2147483647.0);
    }
}

void TestExportData::listingWhileOpen_data()
{
    QTest::addColumn<QByteArray>("newListing");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("station");

    QTest::newRow("choice still listed") << listing << "4" << "7";
    QTest::newRow("station gone") << QByteArray("AMT_1/\nLine_3/\nPoint_100/\nLine_4/\nPoint_8/\n") << "4"
                                  << QString::fromUtf8("所有点");
    QTest::newRow("line gone") << QByteArray("AMT_1/\nLine_3/\nPoint_100/\n") << QString::fromUtf8("所有线")
                               << QString::fromUtf8("所有点");
}

// A listing that arrives while the dialog is open (with a name conflict) rebuilds its boxes only:
// no second box, no second modal loop, and the operator's choice stays where it is still listed.
void TestExportData::listingWhileOpen()
{
    QFETCH(QByteArray, newListing);
    QFETCH(QString, line);
    QFETCH(QString, station);
    const QByteArray projects = "ProjectID:AMT_1 ProjectName:OnDevice\n";
    load(projects);

    bool inSecondShow = false;
    bool nested = false;
    QString shownLine, shownStation;
    showAndRun("Local", "AMT_1", [&] {
        combo("comboBox_SelectLine")->setCurrentIndex(combo("comboBox_SelectLine")->findText("4"));
        combo("comboBox_SelectStation")->setCurrentIndex(combo("comboBox_SelectStation")->findText("7"));
        // This is queued before the second show. If that show started a modal loop of its own, the
        // timer would fire inside it, set nested, and reject so the test could end.
        QTimer::singleShot(0, dialog, [&] {
            nested = inSecondShow;
            if (nested)
                dialog->reject();
        });
        QByteArray names = projects;
        QByteArray text = newListing;
        dialog->parseProjectNameList(&names);
        dialog->parseDeviceFileList(&text);
        inSecondShow = true;
        dialog->exportDataDialogShow("Local", "AMT_1");
        inSecondShow = false;
        shownLine = combo("comboBox_SelectLine")->currentText();
        shownStation = combo("comboBox_SelectStation")->currentText();
    });
    QVERIFY(!nested);
    // Across both show calls only one conflict prompt is recorded.
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(shownLine, line);
    QCOMPARE(shownStation, station);
}

QTEST_MAIN(TestExportData)
#include "tst_export_data.moc"
