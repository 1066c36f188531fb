/*
 * Drives three settings dialogs through their public calls, key presses and button clicks.
 * Dialog_NewProject checks its fields and makes the project folders, Dialog_InputsSetting lists
 * sensor files from InputCalibration under appDirPath, and Dialog_OthersSetting edits the
 * automatic station step. The messages and folder choices the dialogs ask for are recorded by the
 * ScriptedPrompt made in init, so tests count and read those requests. init also fixes Clock,
 * which feeds the project id and date, and cleanup resets it and clears appDirPath. The
 * ...DialogShow calls return only when the dialog closes, so the work done while a dialog is open
 * is posted beforehand with QTimer::singleShot(0).
 */
#include "common/Clock.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_InputsSetting.h"
#include "dialogs/Dialog_NewProject.h"
#include "dialogs/Dialog_OthersSetting.h"
#include "IoFaults.h"
#include "ScriptedPrompt.h"
#include "WhenShown.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList comboItems(QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Writes a short fixed content, so a test can later prove the file was neither rewritten nor
// emptied.
void touch(const QString &path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1 1 0\n");
}

// Types the new project's folder, name, site and operator.
void fillFields(Dialog_NewProject &dialog, const QString &dir, const QString &name, const QString &site,
                const QString &operatorName)
{
    dialog.findChild<QLineEdit *>("lineEdit_ProjectDir")->setText(dir);
    dialog.findChild<QLineEdit *>("lineEdit_ProjectName")->setText(name);
    dialog.findChild<QLineEdit *>("lineEdit_ProjectArea")->setText(site);
    dialog.findChild<QLineEdit *>("lineEdit_OperatorName")->setText(operatorName);
}

// Sends the window's close request the way the title bar's close button does.
bool closeFromTitleBar(QWidget *dialog)
{
    // The result is true when the dialog stayed visible, that is, when it refused the close
    // request.
    dialog->show();
    dialog->close();
    return dialog->isVisible();
}

} // namespace

class TestProjectSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newProjectCreatesFolders();
    void newProjectRefusals_data();
    void newProjectRefusals();
    void newProjectRefusesAFolderHoldingAProject_data();
    void newProjectRefusesAFolderHoldingAProject();
    void newProjectWhereTheMediumFails_data();
    void newProjectWhereTheMediumFails();
    void newProjectShowPreparesFields();
    void newProjectClosesOnlyThroughItsButtons();
    void newProjectFolderChooser();
    void newProjectKeys_data();
    void newProjectKeys();

    void sensorListsFollowFileNames();
    void sensorSetGetAndCancel();
    void sensorFolderMissingAsksThroughPrompt();
    void sensorKeys_data();
    void sensorKeys();

    void stepInitialStateAndEnableLink();
    void stepSetAndConfirm();
    void stepCancelKeepsEditedText();
    void stepKeys_data();
    void stepKeys();
    void stepShownAndStoredExactly();
    void clearedStepWithNumberingOff();

private:
    // Made once for the whole test object, so files written under it by one test are still there
    // in later tests; tests that need an empty place use their own QTemporaryDir.
    QTemporaryDir tmp;
    // Recreated in init and deleted in cleanup, so the request count starts at zero in each test.
    ScriptedPrompt *prompt = nullptr;
};

void TestProjectSettings::init()
{
    prompt = new ScriptedPrompt;
    // A fixed clock makes the generated project id and the date shown by the new project dialog
    // predictable.
    Clock::set(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 59)));
    QVERIFY(tmp.isValid());
}

void TestProjectSettings::cleanup()
{
    delete prompt;
    prompt = nullptr;
    Clock::reset();
    // appDirPath is a global read by Dialog_InputsSetting; clearing it keeps one test's folder
    // from reaching the next.
    appDirPath.clear();
}

void TestProjectSettings::newProjectCreatesFolders()
{
    Dialog_NewProject dialog;
    dialog.findChild<QLineEdit *>("lineEdit_ProjectDir")->setText(tmp.path() + "/survey");
    dialog.findChild<QLineEdit *>("lineEdit_ProjectName")->setText("Proj01");
    dialog.findChild<QLineEdit *>("lineEdit_ProjectArea")->setText(QString::fromUtf8("北京Area1"));
    dialog.findChild<QDateEdit *>("dateEdit_ProjectTime")->setDate(QDate(2026, 1, 2));
    dialog.findChild<QLineEdit *>("lineEdit_OperatorName")->setText(QString::fromUtf8("张三"));
    QSignalSpy created(&dialog, &Dialog_NewProject::sigalNewProject);
    dialog.show();

    // Called directly, as the confirm button would call it; the dialog was shown first so that
    // hiding it on success can be checked.
    dialog.NewProject();

    QCOMPARE(prompt->count(), 0);
    QCOMPARE(created.count(), 1);
    // The database path is folder/name/name.HMT, so folder survey with name Proj01 gives
    // survey/Proj01/Proj01.HMT.
    const QString expected = tmp.path() + "/survey/Proj01/Proj01.HMT";
    QCOMPARE(created.at(0).at(0).toString(), expected);
    QCOMPARE(dialog.getProjectPath(), expected);
    QVERIFY(QDir(tmp.path() + "/survey/Proj01/data").exists());
    QVERIFY(!QFile::exists(expected)); // the dialog creates folders only
    QVERIFY(!dialog.isVisible());
    const ProjectConfig config = dialog.getProjectConfig();
    // The id comes from the fixed clock, not from the chosen project date: year, month, day, hour
    // and minute, with the clock's seconds dropped.
    QCOMPARE(config.ProjectId, QString("AMT_2026_03_04_05_06"));
    QCOMPARE(config.ProjectName, QString("Proj01"));
    QCOMPARE(config.ProjectAddress, QString::fromUtf8("北京Area1"));
    QCOMPARE(config.ProjectDate, QDate(2026, 1, 2));
    QCOMPARE(config.OperatorName, QString::fromUtf8("张三"));
}

void TestProjectSettings::newProjectRefusals_data()
{
    QTest::addColumn<QString>("dir"); // relative to the temporary folder; "" stays empty
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("message");
    const QString ok = QString::fromUtf8("工地");
    QTest::newRow("empty dir") << "" << "P" << ok << ok << QString::fromUtf8("工程目录不能为空，请填写正确的工程目录！");
    // Refused because the parent base/no does not exist.
    QTest::newRow("dir without parent") << "/no/such" << "P" << ok << ok << QString::fromUtf8("工程目录无法建立！");
    QTest::newRow("empty name") << "/d" << "" << ok << ok << QString::fromUtf8("工程名不能为空，请填写工程名! ");
    // Names that could reach another folder, names holding a space, and names of 26 characters all
    // get the same letters-and-digits message.
    QTest::newRow("parent escape") << "/d" << "../x" << ok << ok << QString::fromUtf8("工程名只能由字母和数字组成！");
    QTest::newRow("sub folder") << "/d" << "a/b" << ok << ok << QString::fromUtf8("工程名只能由字母和数字组成！");
    QTest::newRow("space") << "/d" << "a b" << ok << ok << QString::fromUtf8("工程名只能由字母和数字组成！");
    QTest::newRow("26 characters") << "/d" << QString(26, 'a') << ok << ok
                                   << QString::fromUtf8("工程名只能由字母和数字组成！");
    QTest::newRow("empty site") << "/d" << "P" << "" << ok << QString::fromUtf8("工程地点不存在，请填写工程地点！");
    // Site and operator are checked separately from the project name, each with its own messages;
    // a comma or a space is refused.
    QTest::newRow("site punctuation") << "/d" << "P" << "a,b" << ok
                                      << QString::fromUtf8("工程地点只能由字母、数字和汉字组成！");
    QTest::newRow("empty operator") << "/d" << "P" << ok << "" << QString::fromUtf8("操作员姓名不存在，请填写操作员姓名！");
    QTest::newRow("operator space") << "/d" << "P" << ok << "a b"
                                    << QString::fromUtf8("操作员姓名只能由字母、数字和汉字组成！");
}

void TestProjectSettings::newProjectRefusals()
{
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(QString, site);
    QFETCH(QString, operatorName);
    QFETCH(QString, message);
    QTemporaryDir outer;
    const QString base = outer.path() + "/base";
    QVERIFY(QDir().mkdir(base));
    Dialog_NewProject dialog;
    // An empty dir column stays empty instead of becoming base, so the empty-folder check is the
    // one reached.
    fillFields(dialog, dir.isEmpty() ? QString() : base + dir, name, site, operatorName);
    QSignalSpy created(&dialog, &Dialog_NewProject::sigalNewProject);
    dialog.show();

    dialog.NewProject();

    QCOMPARE(created.count(), 0);
    QVERIFY(dialog.isVisible());
    // A refusal raises one critical prompt, keeps the dialog open, sends no signal and stores no
    // path.
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    QCOMPARE(prompt->last().title, QString::fromUtf8("参数错误"));
    QCOMPARE(prompt->last().text, message);
    QCOMPARE(dialog.getProjectPath(), QString());
    // Nothing was created, so a confirmation with the field mended does not find a project there.
    QCOMPARE(QDir(outer.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"base"}));
    QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestProjectSettings::newProjectRefusesAFolderHoldingAProject_data()
{
    QTest::addColumn<QString>("entry"); // made in the folder P1; a trailing "/" makes a folder
    QTest::newRow("its database") << "P1.HMT";
    // Any database file in the folder counts, not only one named after the project, and the next
    // row shows the extension is matched without regard to case.
    QTest::newRow("a dated copy's database") << "P1-0612.HMT";
    QTest::newRow("database in small letters") << "p1.hmt";
    // The header file alone, or the data folder alone, is enough for the folder to count as a
    // project.
    QTest::newRow("header only") << "projectConfig.ini";
    QTest::newRow("data folder only") << "data/";
}

// A folder that already holds a project, whatever its database is called: nothing is made,
// opened or rewritten there, the operator is told what was found and keeps what was typed for
// another name.
void TestProjectSettings::newProjectRefusesAFolderHoldingAProject()
{
    QFETCH(QString, entry);
    QTemporaryDir here;
    const QString folder = here.path() + "/again/P1";
    QVERIFY(QDir().mkpath(folder));
    // Works on a copy because remove changes its string in place and entry is tested again below.
    const QString found = folder + "/" + QString(entry).remove('/');
    if (entry.endsWith('/'))
        QVERIFY(QDir().mkdir(found));
    else
        touch(found);
    Dialog_NewProject dialog;
    fillFields(dialog, here.path() + "/again", "P1", "site", "op");
    QSignalSpy created(&dialog, &Dialog_NewProject::sigalNewProject);
    dialog.show();

    dialog.NewProject();
    QCOMPARE(created.count(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.getProjectPath(), QString());
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    const QString text = prompt->last().text;
    // The message names the entry found, with the platform's separators, and asks for another
    // name.
    QVERIFY2(text.contains(QDir::toNativeSeparators(found)) && text.contains(QString::fromUtf8("请另选工程名")),
             qPrintable(text));
    // Hidden entries are listed too, so nothing at all may have been added next to the existing
    // entry.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QString(entry).remove('/')}));
    if (!entry.endsWith('/')) {
        QFile old(found);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("1 1 0\n"));
    }

    // Only the name changes; the site and operator typed before are still used, so the second call
    // succeeds without re-typing them.
    dialog.findChild<QLineEdit *>("lineEdit_ProjectName")->setText("P2");
    dialog.NewProject();
    QCOMPARE(created.count(), 1);
    QCOMPARE(created.at(0).at(0).toString(), here.path() + "/again/P2/P2.HMT");
    QCOMPARE(dialog.getProjectConfig().ProjectAddress, QString("site"));
    QCOMPARE(dialog.getProjectConfig().OperatorName, QString("op"));
}

void TestProjectSettings::newProjectWhereTheMediumFails_data()
{
    QTest::addColumn<QString>("operation"); // failing under the folder P1, which holds P1.HMT
    QTest::addColumn<QString>("failing");   // the entry failing, under P1
    QTest::addColumn<QString>("told");
    // With the folder listing failing, the dialog still finds P1.HMT by reading its status, and
    // names it.
    QTest::newRow("the folder cannot be listed") << "open" << "" << "P1.HMT";
    // With the header's status read failing, the dialog names that file and adds the system's
    // error text.
    QTest::newRow("the header's status read fails") << "stat" << "projectConfig.ini" << "projectConfig.ini";
}

// A folder the medium fails to list, or a name whose status read fails, is not taken for a free
// place: the database there is found by its own status read, a status read that failed is told
// with the system's error; nothing is made and the typed fields stay.
void TestProjectSettings::newProjectWhereTheMediumFails()
{
    QFETCH(QString, operation);
    QFETCH(QString, failing);
    QFETCH(QString, told);
    QTemporaryDir here;
    const QString folder = here.path() + "/P1";
    QVERIFY(QDir().mkpath(folder));
    touch(folder + "/P1.HMT");
    Dialog_NewProject dialog;
    fillFields(dialog, here.path(), "P1", "site", "op");
    QSignalSpy created(&dialog, &Dialog_NewProject::sigalNewProject);
    dialog.show();

    // The fault targets the folder itself when failing is empty, and otherwise the named entry in
    // it; disarm follows right after NewProject, so the listing checks below see the real folder.
    IoFaults::arm(failing.isEmpty() ? folder : folder + "/" + failing, 1, IoFaults::Mode::Persist, qPrintable(operation));
    dialog.NewProject();
    IoFaults::disarm();
    QCOMPARE(created.count(), 0);
    QVERIFY(dialog.isVisible());
    const QString text = prompt->last().text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(folder + "/" + told)), qPrintable(text));
    // The system error text appears only when a status read failed, not for a failed listing.
    QCOMPARE(text.contains(qt_error_string(EIO)), operation == "stat");
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"P1.HMT"});
    QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_ProjectName")->text(), QString("P1"));
}

void TestProjectSettings::newProjectShowPreparesFields()
{
    Dialog_NewProject dialog;
    auto *dir = dialog.findChild<QLineEdit *>("lineEdit_ProjectDir");
    auto *name = dialog.findChild<QLineEdit *>("lineEdit_ProjectName");
    auto *site = dialog.findChild<QLineEdit *>("lineEdit_ProjectArea");
    name->setText("Old");
    site->setText("kept");
    QString shownDir, shownName;
    QDate shownDate;
    // Runs inside the shown dialog: it reads the fields as displayed, then clicks Cancel so that
    // newProjectDialogShow returns.
    auto inspectAndCancel = [&] {
        shownDir = dir->text();
        shownName = name->text();
        shownDate = dialog.findChild<QDateEdit *>("dateEdit_ProjectTime")->date();
        dialog.findChild<QPushButton *>("btn_Cancel")->click();
    };
    QTimer::singleShot(0, &dialog, inspectAndCancel);
    dialog.newProjectDialogShow();
    // With the folder field never set, showing fills it with the application's folder; the name is
    // cleared, the site is kept, and the date is the clock's day.
    QCOMPARE(shownDir, QCoreApplication::applicationDirPath());
    QCOMPARE(shownName, QString());
    QCOMPARE(shownDate, QDate(2026, 3, 4));
    QCOMPARE(site->text(), QString("kept"));

    // A folder already typed is kept on the next show.
    dir->setText(tmp.path());
    QTimer::singleShot(0, &dialog, inspectAndCancel);
    dialog.newProjectDialogShow();
    QCOMPARE(shownDir, tmp.path());
    QCOMPARE(dialog.getProjectConfig().ProjectDate, QDate()); // cancel stored nothing
}

void TestProjectSettings::newProjectClosesOnlyThroughItsButtons()
{
    Dialog_NewProject dialog;
    // The first title-bar close is refused, and realClose then lets the dialog close once.
    QVERIFY(closeFromTitleBar(&dialog));
    dialog.realClose();
    QVERIFY(!dialog.isVisible());
    QVERIFY(closeFromTitleBar(&dialog)); // the cancel used the flag up
}

void TestProjectSettings::newProjectFolderChooser()
{
    Dialog_NewProject dialog;
    auto *dir = dialog.findChild<QLineEdit *>("lineEdit_ProjectDir");
    dir->setText("before");
    // The next folder request is answered with a cancel, which must leave the field as typed.
    prompt->expectCancel();
    dialog.selectProjectDir();
    QCOMPARE(dir->text(), QString("before"));
    QCOMPARE(prompt->last().kind, PromptRequest::Directory);
    QCOMPARE(prompt->last().text, QString::fromUtf8("选择工程文件夹"));
    // This time the prompt answers with a folder, which replaces the field's text.
    prompt->expectText(tmp.path());
    dialog.selectProjectDir();
    QCOMPARE(dir->text(), tmp.path());
}

void TestProjectSettings::sensorListsFollowFileNames()
{
    const QString folder = tmp.path() + "/InputCalibration";
    // mkpath also makes InputCalibration itself; the folder named like a sensor file must not be
    // listed.
    QVERIFY(QDir().mkpath(folder + "/ICMS_dir.txt"));
    // The expected lists take ICMS01, IMFS2 and ICMS_E as coils and E1 and ICMS_E as electrodes;
    // the lower-case e2, notes.TXT, the .md file and the hidden file are left out.
    for (const char *name : {"ICMS01.txt", "IMFS2.TXT", "E1.txt", "e2.txt", "ICMS_E.txt", "notes.TXT", "readme.md",
                             ".ICMS_hidden.txt"})
        touch(folder + "/" + name);
    // The link points at a listed file, yet the expected lists leave it out.
    QVERIFY(QFile::link(folder + "/ICMS01.txt", folder + "/ICMS_link.txt"));
    // The dialog reads InputCalibration under appDirPath in its constructor, so this must be set
    // before the dialog is built.
    appDirPath = tmp.path();

    Dialog_InputsSetting dialog;
    // Names lose their extension and follow the 未设置 entry in character order, so ICMS01 comes
    // before ICMS_E because a digit sorts before the underscore.
    const QStringList coils = {QString::fromUtf8("未设置"), "ICMS01", "ICMS_E", "IMFS2"};
    const QStringList electrodes = {QString::fromUtf8("未设置"), "E1", "ICMS_E"};
    QCOMPARE(comboItems(dialog.findChild<QComboBox *>("comboBox_HxInputNum")), coils);
    QCOMPARE(comboItems(dialog.findChild<QComboBox *>("comboBox_HyInputNum")), coils);
    for (const char *name : {"comboBox_E0InputNum", "comboBox_E1InputNum", "comboBox_E2InputNum"})
        QCOMPARE(comboItems(dialog.findChild<QComboBox *>(name)), electrodes);
    QCOMPARE(prompt->count(), 0);
    // The combo's drop-down must open as a frameless popup without a shadow.
    QVERIFY(dialog.findChild<QComboBox *>("comboBox_HxInputNum")->view()->window()->windowFlags()
            == (Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint));
}

void TestProjectSettings::sensorSetGetAndCancel()
{
    const QString folder = tmp.path() + "/InputCalibration";
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"ICMS01.txt", "IMFS2.TXT", "E1.txt"})
        touch(folder + "/" + name);
    appDirPath = tmp.path();
    Dialog_InputsSetting dialog;
    // Before any set, an input reads as the 未设置 entry.
    QCOMPARE(dialog.getChannelInputsConfig().E2InputNum, QString::fromUtf8("未设置"));

    QSignalSpy emitted(&dialog, &Dialog_InputsSetting::signalChannelInputsConfig);
    // The order is Hx, Hy, E0, E1, E2, and gone is not a listed file.
    dialog.setChannelInputsConfig({"IMFS2", "gone", "E1", "E1", "E1"});
    QCOMPARE(emitted.count(), 1);
    const auto sent = emitted.at(0).at(0).value<ChannelInputsConfig>();
    // Setting emits at once, and the emitted record keeps the name given even though no such file
    // is listed.
    QCOMPARE(sent.HyInputNum, QString("gone"));
    auto *hx = dialog.findChild<QComboBox *>("comboBox_HxInputNum");
    auto *hy = dialog.findChild<QComboBox *>("comboBox_HyInputNum");
    QCOMPARE(hx->currentText(), QString("IMFS2"));
    // The combo cannot show gone, so it falls back to the 未设置 entry.
    QCOMPARE(hy->currentText(), QString::fromUtf8("未设置"));

    // An abandoned choice: nothing emitted, stored record unchanged until read again.
    QTimer::singleShot(0, &dialog, [&] {
        hx->setCurrentText("ICMS01");
        dialog.findChild<QPushButton *>("pushButton_Cancel")->click();
    });
    dialog.inputsSettingDialogShow();
    QCOMPARE(emitted.count(), 1);
    QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton *>("pushButton_Cancel")->click(); });
    dialog.inputsSettingDialogShow(); // reselects the stored names
    QCOMPARE(hx->currentText(), QString("IMFS2"));

    QTimer::singleShot(0, &dialog, [&] {
        hx->setCurrentText("ICMS01");
        dialog.findChild<QPushButton *>("pushButton_Sure")->click();
    });
    dialog.inputsSettingDialogShow();
    QCOMPARE(emitted.count(), 2);
    QCOMPARE(emitted.at(1).at(0).value<ChannelInputsConfig>().HxInputNum, QString("ICMS01"));
    // After confirming, Hy is read back from the combo, so the unlisted gone has become the 未设置
    // entry.
    QCOMPARE(emitted.at(1).at(0).value<ChannelInputsConfig>().HyInputNum, QString::fromUtf8("未设置"));
    // A title-bar close is refused here as well.
    QVERIFY(closeFromTitleBar(&dialog));
}

void TestProjectSettings::sensorFolderMissingAsksThroughPrompt()
{
    appDirPath = tmp.path() + "/nothing";
    Dialog_InputsSetting dialog;
    // The constructor reports the missing folder once, giving the full path of InputCalibration.
    QCOMPARE(prompt->count(), 1);
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    QCOMPARE(prompt->last().title, QString::fromUtf8("提醒"));
    QCOMPARE(prompt->last().text,
             QString::fromUtf8("存放仪器校验文件的目录未找到！路径为%1。").arg(tmp.path() + "/nothing/InputCalibration"));
    // Without the folder, each combo holds only the 未设置 entry.
    QCOMPARE(comboItems(dialog.findChild<QComboBox *>("comboBox_E0InputNum")), QStringList(QString::fromUtf8("未设置")));
}

void TestProjectSettings::stepInitialStateAndEnableLink()
{
    Dialog_OthersSetting dialog;
    // findChild without a name takes the first line edit and the first check box, which the test
    // uses as the step field and the enable box.
    auto *step = dialog.findChild<QLineEdit *>();
    auto *box = dialog.findChild<QCheckBox *>();
    // The default step is 25 with numbering off, and the field stays disabled while the box is
    // unchecked.
    QCOMPARE(step->text(), QString("25"));
    QVERIFY(!step->isEnabled());
    QVERIFY(!box->isChecked());
    const StationNumAutoConfig config = dialog.getStationNumAutoConfig();
    QCOMPARE(config.StationNumAutoStepSize, 25.0);
    QCOMPARE(config.StationNumAutoEnable, false);
    box->setChecked(true);
    QVERIFY(step->isEnabled());
    box->setChecked(false);
    QVERIFY(!step->isEnabled());
    int pos = 0;
    QString letter = "1a", point = "1.";
    // The validator refuses a letter and a trailing decimal point, so only whole numbers can be
    // typed.
    QCOMPARE(step->validator()->validate(letter, pos), QValidator::Invalid);
    QCOMPARE(step->validator()->validate(point, pos), QValidator::Invalid);
    QVERIFY(closeFromTitleBar(&dialog));
}

void TestProjectSettings::stepSetAndConfirm()
{
    Dialog_OthersSetting dialog;
    QSignalSpy emitted(&dialog, &Dialog_OthersSetting::signalStationNumAutoConfig);
    // Setting emits the record at once and enables the field because numbering is on.
    dialog.setStationNumAutoConfig({12.5, true});
    auto *step = dialog.findChild<QLineEdit *>();
    QCOMPARE(step->text(), QString("12.5"));
    QVERIFY(step->isEnabled());
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, 12.5);
    dialog.show();
    // Confirming hides the dialog and emits again with the shown values.
    dialog.confirm();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(emitted.count(), 2);
    QCOMPARE(emitted.at(1).at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, 12.5);
    QVERIFY(emitted.at(1).at(0).value<StationNumAutoConfig>().StationNumAutoEnable);

    // What the validator lets through while typing but is no number is refused, not taken as 0.
    dialog.show();
    step->clear();
    // Empty text is refused: nothing is emitted, the dialog stays open, and one critical prompt
    // gives the allowed range.
    dialog.confirm();
    QCOMPARE(emitted.count(), 2);
    QVERIFY(dialog.isVisible());
    QCOMPARE(prompt->last().kind, PromptRequest::Critical);
    QCOMPARE(prompt->last().text, QString::fromUtf8("步长必须是-65535到65536之间的整数，请重新输入！"));
}

void TestProjectSettings::stepCancelKeepsEditedText()
{
    Dialog_OthersSetting dialog;
    QSignalSpy emitted(&dialog, &Dialog_OthersSetting::signalStationNumAutoConfig);
    auto *step = dialog.findChild<QLineEdit *>();
    // realClose ends the shown dialog like a cancel: nothing is emitted, yet the typed 40 stays in
    // the field and is what the next confirm sends.
    QTimer::singleShot(0, &dialog, [&] {
        step->setText("40");
        dialog.realClose();
    });
    dialog.othersSettingDialogShow();
    QCOMPARE(emitted.count(), 0);
    QCOMPARE(step->text(), QString("40"));
    QTimer::singleShot(0, &dialog, [&] { dialog.confirm(); });
    dialog.othersSettingDialogShow();
    QCOMPARE(emitted.count(), 1);
    QCOMPARE(emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, 40.0);
}

// The operator types into the fields and presses a key on the focused one: Return is 确定 with its
// checks and messages, Escape cancels.
void TestProjectSettings::newProjectKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("site");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QString>("message");
    QTest::newRow("Return") << int(Qt::Key_Return) << "Site1" << true << QString();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << "Site1" << true << QString();
    QTest::newRow("Return, no site") << int(Qt::Key_Return) << "" << false
                                     << QString::fromUtf8("工程地点不存在，请填写工程地点！");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << "Site1" << false << QString();
}

void TestProjectSettings::newProjectKeys()
{
    QFETCH(int, key);
    QFETCH(QString, site);
    QFETCH(bool, created);
    QFETCH(QString, message);
    QTemporaryDir survey;
    Dialog_NewProject dialog;
    dialog.findChild<QLineEdit *>("lineEdit_ProjectDir")->setText(survey.path());
    QSignalSpy newProject(&dialog, &Dialog_NewProject::sigalNewProject);
    bool openAfterKey = false;
    // Each field gets focus and typed keys, as an operator would, before the tested key goes to
    // the focused widget.
    QTimer::singleShot(0, &dialog, [&] {
        const QList<QPair<const char *, QString>> typed = {
            {"lineEdit_ProjectName", "Keyed1"}, {"lineEdit_ProjectArea", site}, {"lineEdit_OperatorName", "Op1"}};
        QVERIFY(activate(&dialog));
        for (const auto &field : typed) {
            auto *edit = dialog.findChild<QLineEdit *>(field.first);
            edit->setFocus();
            QTest::keyClicks(edit, field.second);
        }
        // If the key left the dialog open, as a refused Return does, Escape closes it so that
        // newProjectDialogShow returns; openAfterKey records which case happened.
        pressOnFocus(&dialog, Qt::Key(key));
        openAfterKey = dialog.isVisible();
        if (openAfterKey)
            pressOnFocus(&dialog, Qt::Key_Escape);
    });
    dialog.newProjectDialogShow();
    QVERIFY(!dialog.isVisible());
    // Return and keypad Enter both confirm; Escape creates nothing and raises no prompt.
    QCOMPARE(newProject.count(), created ? 1 : 0);
    QCOMPARE(openAfterKey, !message.isEmpty());
    QCOMPARE(prompt->count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(prompt->last().text, message);
    if (created) {
        QCOMPARE(newProject.at(0).at(0).toString(), survey.path() + "/Keyed1/Keyed1.HMT");
        QCOMPARE(dialog.getProjectConfig().ProjectAddress, QString("Site1"));
    }
}

void TestProjectSettings::sensorKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Return") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
}

void TestProjectSettings::sensorKeys()
{
    QFETCH(int, key);
    QFETCH(bool, kept);
    const QString folder = tmp.path() + "/InputCalibration";
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"ICMS01.txt", "E1.txt"})
        touch(folder + "/" + name);
    appDirPath = tmp.path();
    Dialog_InputsSetting dialog;
    QSignalSpy emitted(&dialog, &Dialog_InputsSetting::signalChannelInputsConfig);
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(activate(&dialog));
        for (const char *name : {"comboBox_HxInputNum", "comboBox_HyInputNum", "comboBox_E0InputNum",
                                 "comboBox_E1InputNum", "comboBox_E2InputNum"}) {
            auto *combo = dialog.findChild<QComboBox *>(name);
            combo->setFocus();
            // Down moves each combo from the 未设置 entry to the first listed file: ICMS01 for the
            // coils and E1 for the electrodes.
            QTest::keyClick(combo, Qt::Key_Down);
        }
        pressOnFocus(&dialog, Qt::Key(key));
    });
    dialog.inputsSettingDialogShow();
    QVERIFY(!dialog.isVisible());
    // Return confirms and sends one record; Escape sends none.
    QCOMPARE(emitted.count(), kept ? 1 : 0);
    if (kept) {
        const auto sent = emitted.at(0).at(0).value<ChannelInputsConfig>();
        QCOMPARE(QStringList({sent.HxInputNum, sent.HyInputNum, sent.E0InputNum, sent.E1InputNum, sent.E2InputNum}),
                 QStringList({"ICMS01", "ICMS01", "E1", "E1", "E1"}));
    }
}

void TestProjectSettings::stepKeys_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Return") << "40" << int(Qt::Key_Return) << true;
    QTest::newRow("Return, negative") << "-40" << int(Qt::Key_Return) << true;
    // Negative steps are accepted; empty text and a lone minus pass the validator while typing but
    // are refused on Return.
    QTest::newRow("Return, empty") << "" << int(Qt::Key_Return) << false;
    QTest::newRow("Return, lone minus") << "-" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape") << "40" << int(Qt::Key_Escape) << false;
}

// Return on a step the field does not accept says so and keeps the dialog open.
void TestProjectSettings::stepKeys()
{
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(bool, kept);
    Dialog_OthersSetting dialog;
    dialog.setStationNumAutoConfig({25, true});
    QSignalSpy emitted(&dialog, &Dialog_OthersSetting::signalStationNumAutoConfig);
    bool refused = false;
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(activate(&dialog));
        auto *step = dialog.findChild<QLineEdit *>();
        step->setFocus();
        step->clear();
        QTest::keyClicks(step, typed);
        // The validator must let the typed text through unchanged, so any refusal comes from the
        // confirm check.
        QCOMPARE(step->text(), typed);
        pressOnFocus(&dialog, Qt::Key(key));
        refused = dialog.isVisible();
        if (refused)
            pressOnFocus(&dialog, Qt::Key_Escape);
    });
    dialog.othersSettingDialogShow();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(emitted.count(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, typed.toDouble());
        QVERIFY(emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoEnable);
    }
    // A prompt is expected only for a refused Return; Escape closes silently.
    const bool toldWhy = key == Qt::Key_Return && !kept;
    QCOMPARE(refused, toldWhy);
    QCOMPARE(prompt->count(), toldWhy ? 1 : 0);
    if (toldWhy)
        QCOMPARE(prompt->last().text, QString::fromUtf8("步长必须是-65535到65536之间的整数，请重新输入！"));
}

// Numbering switched off after the field was cleared: the field cannot be edited any more, so the
// dialog confirms with the step set before instead of refusing what the operator cannot mend.
void TestProjectSettings::clearedStepWithNumberingOff()
{
    Dialog_OthersSetting dialog;
    // Numbering starts on with step 25, so clicking the box below switches it off.
    dialog.setStationNumAutoConfig({25, true});
    QSignalSpy emitted(&dialog, &Dialog_OthersSetting::signalStationNumAutoConfig);
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(activate(&dialog));
        dialog.findChild<QLineEdit *>()->clear();
        dialog.findChild<QCheckBox *>()->click();
        pressOnFocus(&dialog, Qt::Key_Return);
        if (dialog.isVisible())
            pressOnFocus(&dialog, Qt::Key_Escape);
    });
    dialog.othersSettingDialogShow();
    QCOMPARE(prompt->count(), 0);
    QCOMPARE(emitted.count(), 1);
    // The step sent is the 25 set before, not the cleared field.
    QCOMPARE(emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, 25.0);
    QVERIFY(!emitted.at(0).at(0).value<StationNumAutoConfig>().StationNumAutoEnable);
}

// A step from the settings file is shown with every digit and confirmed unchanged.
void TestProjectSettings::stepShownAndStoredExactly()
{
    Dialog_OthersSetting dialog;
    QSignalSpy emitted(&dialog, &Dialog_OthersSetting::signalStationNumAutoConfig);
    // The values cover seven digits, a fraction, the lower end of the range in the refusal
    // message, and a value with no exact binary form.
    for (double value : {1234567.0, 12.5, -65535.0, 0.1}) {
        dialog.setStationNumAutoConfig({value, true});
        auto *step = dialog.findChild<QLineEdit *>();
        // The shown text must parse back to the same double and must not use exponent form.
        QCOMPARE(step->text().toDouble(), value);
        QVERIFY2(!step->text().contains('e'), qPrintable(step->text()));
        QTimer::singleShot(0, &dialog, [&] { pressOnFocus(&dialog, Qt::Key_Return); });
        dialog.othersSettingDialogShow();
        // setStationNumAutoConfig emits as well, so the last emission is the one from Return.
        QCOMPARE(emitted.last().at(0).value<StationNumAutoConfig>().StationNumAutoStepSize, value);
    }
    QCOMPARE(prompt->count(), 0);
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestProjectSettings)
#include "tst_project_settings.moc"
