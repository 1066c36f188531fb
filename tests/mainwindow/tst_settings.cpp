#include "AppFolder.h"
#include "NoticeLog.h"
#include "ScriptedPrompt.h"

#include "common/Global_Constants.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_InputsSetting.h"
#include "dialogs/Dialog_SampleTask.h"
#include "mainwindow/Form_SystemInfo.h"
#include "mainwindow/IniFile.h"
#include "mainwindow/MainWindow.h"

#include <QLabel>
#include <QListWidget>
#include <QLockFile>
#include <QSettings>
#include <QtTest>

namespace {

Dialog_SampleTask *taskDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<Dialog_SampleTask *>(widget))
            return dialog;
    }
    return nullptr;
}

// Minutes that with a few seconds give a duration within the rate's limits.
int minutesFor(int rate)
{
    return rate <= 4000 ? 2 : 0;
}

// Task n of the settings file, identified by its seconds; the gains are of the rate's lists.
void storeTask(QSettings &file, int n, int rate, int minutes = 2)
{
    const QString prefix = QStringLiteral("Task%1/Task%1").arg(n);
    file.setValue(prefix + "HxChannelIsUse", true);
    file.setValue(prefix + "E0ChannelIsUse", true);
    file.setValue(prefix + "EGain", rate <= 4000 ? 40 : 10);
    file.setValue(prefix + "HGain", 1);
    file.setValue(prefix + "E0PoleDistance", 50.5);
    file.setValue(prefix + "SampleRate", rate);
    file.setValue(prefix + "SampleTimeMinute", minutes);
    file.setValue(prefix + "SampleTimeSecond", n);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QString touch(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void firstStartWritesTheKeySet();
    void hardwareVersionSelectsGainCodes_data();
    void hardwareVersionSelectsGainCodes();
    void storedTasksAtLoad();
    void damagedStoredTasksAreDropped_data();
    void damagedStoredTasksAreDropped();
    void refusedAddressStaysInTheFile_data();
    void refusedAddressStaysInTheFile();
    void writtenAsTheSettingsClassWritesIt_data();
    void writtenAsTheSettingsClassWritesIt();
    void handEditedFileIsUsed_data();
    void handEditedFileIsUsed();
    void unreadableFileIsSetAsideBesideEarlierOnes_data();
    void unreadableFileIsSetAsideBesideEarlierOnes();
    void saveKeepsWhatOthersWroteMeanwhile_data();
    void saveKeepsWhatOthersWroteMeanwhile();
    void twoCopiesSavingAtOnceKeepEveryKey_data();
    void twoCopiesSavingAtOnceKeepEveryKey();
    void lockOfAnotherCopy_data();
    void lockOfAnotherCopy();
    void linkedOrReadOnlyFile_data();
    void linkedOrReadOnlyFile();
    void handTypedNamesAreUtf8();
    void saveKeepsOtherGroupsAndIsOnDiskAtOnce();
    void recentSlotsAtLoadAndSave();
    void anotherModeDropsTheCustomTasks();
};

void TestSettings::cleanup()
{
    resetCurrentGainLists();
}

void TestSettings::firstStartWritesTheKeySet()
{
    AppFolder folder(AppFolder::NoSettings);
    { MainWindow window; }
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    QStringList expected;
    for (int slot = 1; slot <= 10; ++slot)
        expected << QStringLiteral("RecentOpenProjectPath%1").arg(slot);
    for (const char *key : {"IPAddress", "PortNumber", "WatchMachineMode", "HxInputNum", "HyInputNum", "E0InputNum",
                            "E1InputNum", "E2InputNum", "StationNumAutoEnable", "StationNumAutoStepSize",
                            "SampleOnLineSelect"})
        expected << QStringLiteral("SystemConfig/") + key;
    QStringList keys = file.allKeys();
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(file.value("RecentOpenProjectPath1").toString(), QString());
    QCOMPARE(file.value("SystemConfig/IPAddress").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(file.value("SystemConfig/PortNumber").toInt(), 8010);
    QCOMPARE(file.value("SystemConfig/WatchMachineMode").toString(), QStringLiteral("Scalar"));
    QCOMPARE(file.value("SystemConfig/E2InputNum").toString(), QStringLiteral("未设置"));
    QCOMPARE(file.value("SystemConfig/StationNumAutoEnable").toString(), QStringLiteral("false"));
    QCOMPARE(file.value("SystemConfig/StationNumAutoStepSize").toDouble(), 25.0);
    QCOMPARE(file.value("SystemConfig/SampleOnLineSelect").toString(), QStringLiteral("1"));
    QCOMPARE(currentLowRateGainCodeList, lowRateGainCodeList);
}

void TestSettings::hardwareVersionSelectsGainCodes_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<bool>("old");
    QTest::newRow("1.01") << QVariant("1.01") << true;
    QTest::newRow("1.00") << QVariant("1.00") << true;
    QTest::newRow("1.011") << QVariant("1.011") << false;
    QTest::newRow("1.02") << QVariant("1.02") << false;
    QTest::newRow("absent") << QVariant() << false;
    QTest::newRow("not a number") << QVariant("v1.0") << false;
}

// The lists in force before the window starts are the other ones, so each way is seen.
void TestSettings::hardwareVersionSelectsGainCodes()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, old);
    AppFolder folder;
    if (stored.isValid())
        QSettings(folder.settingsFile(), QSettings::IniFormat).setValue("SystemConfig/HardwareVer", stored);
    if (old)
        resetCurrentGainLists();
    else
        useOldHardwareGainLists();
    MainWindow window;
    QCOMPARE(currentLowRateGainCodeList, old ? lowRateGainCodeListOld : lowRateGainCodeList);
    QCOMPARE(currentHighRateGainCodeList, old ? highRateGainCodeListOld : highRateGainCodeList);
}

// Twelve tasks come back in number order; a rate the instrument lacks drops its task, with a box
// naming it, and a negative duration reads as 0. A hand-added group sorting first shifts nothing.
void TestSettings::storedTasksAtLoad()
{
    AppFolder folder;
    ScriptedPrompt prompt;
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        file.setValue("AAA/note", "by hand");
        for (int n = 1; n <= 12; ++n) {
            const int rate = sampleRateList.at(n % sampleRateList.size());
            storeTask(file, n, rate, n == 5 ? -3 : minutesFor(rate));
        }
        storeTask(file, 13, 12345);
    }
    MainWindow window;
    QCOMPARE(prompt.count(), 1);
    QCOMPARE(prompt.last().text,
             QStringLiteral("采集任务Task13已删除：采样率12345不是可选的采样率，请重新设置"));
    const QList<CtrlParam> tasks = taskDialog()->getTaskList();
    QCOMPARE(tasks.size(), 12);
    for (int i = 0; i < tasks.size(); ++i) {
        QCOMPARE(tasks.at(i).SampleTimeSecond, i + 1);
        QCOMPARE(tasks.at(i).SampleRate, sampleRateList.at((i + 1) % sampleRateList.size()));
        QCOMPARE(tasks.at(i).SampleTimeMinute, i == 4 ? 0 : minutesFor(tasks.at(i).SampleRate));
        QCOMPARE(tasks.at(i).E0PoleDistance, 50.5);
        QVERIFY(tasks.at(i).HxChannelIsUse && !tasks.at(i).HyChannelIsUse);
    }
}

void TestSettings::damagedStoredTasksAreDropped_data()
{
    QTest::addColumn<QVariantMap>("damage"); // key suffix: value, over a valid task
    QTest::addColumn<QString>("failure");
    QTest::newRow("pole distance not a number") << QVariantMap{{"E0PoleDistance", "nan"}} << "极距设置错误！请输入正数！";
    QTest::newRow("negative pole distance") << QVariantMap{{"E0PoleDistance", -50}} << "极距设置错误！请输入正数！";
    QTest::newRow("999999 hours") << QVariantMap{{"SampleTimeHour", 999999}} << "采样率250设置的采样时间过长";
    QTest::newRow("hours beyond 32 bits once in seconds")
        << QVariantMap{{"SampleTimeHour", 2147483647}, {"SampleTimeMinute", 2147483647}} << "采样时间过长";
    QTest::newRow("no duration") << QVariantMap{{"SampleTimeMinute", 0}, {"SampleTimeSecond", 0}} << "采样时间为0";
    QTest::newRow("no channel") << QVariantMap{{"HxChannelIsUse", false}, {"E0ChannelIsUse", false}}
                                << "未选择Hx/Hy/E0/E1/E2任意一个通道";
    QTest::newRow("gain of no list") << QVariantMap{{"EGain", 41}} << "增益倍数不符";
}

// The task dialog's check applies to the stored tasks: a task it would refuse never reaches the
// instrument, and the box names it.
void TestSettings::damagedStoredTasksAreDropped()
{
    QFETCH(QVariantMap, damage);
    QFETCH(QString, failure);
    AppFolder folder;
    ScriptedPrompt prompt;
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        storeTask(file, 1, 250);
        storeTask(file, 2, 250);
        for (auto it = damage.cbegin(); it != damage.cend(); ++it)
            file.setValue("Task2/Task2" + it.key(), it.value());
    }
    MainWindow window;
    const QList<CtrlParam> tasks = taskDialog()->getTaskList();
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first().SampleTimeSecond, 1);
    QCOMPARE(prompt.count(), 1);
    QVERIFY2(prompt.last().text.startsWith("采集任务Task2已删除：") && prompt.last().text.contains(failure),
             qPrintable(prompt.last().text));
}

void TestSettings::refusedAddressStaysInTheFile_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("refused");
    QTest::newRow("port beyond 16 bits") << "127.0.0.1" << "70000" << true;
    QTest::newRow("negative port") << "127.0.0.1" << "-1" << true;
    QTest::newRow("port not a number") << "127.0.0.1" << "abc" << true;
    QTest::newRow("data ports would wrap") << "127.0.0.1" << "65535" << true;
    QTest::newRow("last data port would wrap") << "127.0.0.1" << "65531" << true;
    QTest::newRow("port 0") << "127.0.0.1" << "0" << true;
    QTest::newRow("part beyond 255") << "127.0.0.300" << "8010" << true;
    QTest::newRow("a name") << "instrument" << "8010" << true;
    QTest::newRow("three parts") << "127.0.1" << "8010" << true;
    QTest::newRow("highest base port") << "127.0.0.1" << "65530" << false;
}

// A refused address is never connected to: the default one is used and said, and the operator's
// text stays in the file after saving.
void TestSettings::refusedAddressStaysInTheFile()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(bool, refused);
    AppFolder folder;
    const QString settings = QString("[SystemConfig]\nIPAddress=%1\nPortNumber=%2\n").arg(address, port);
    writeBytes(folder.settingsFile(), settings.toUtf8());
    ScriptedPrompt prompt;
    MainWindow window;
    QCOMPARE(prompt.count(), refused ? 1 : 0);
    if (refused) {
        const QString text = prompt.last().text;
        QVERIFY2(text.contains(QString("“%1”").arg(address == "127.0.0.1" ? port : address)), qPrintable(text));
        QVERIFY2(text.endsWith("仍使用地址127.0.0.1，端口8010。"), qPrintable(text));
    }
    window.saveSystemConfig();
    const QByteArray saved = contents(folder.settingsFile());
    QVERIFY2(saved.contains("IPAddress=" + address.toUtf8() + "\n"), saved.constData());
    QVERIFY2(saved.contains("PortNumber=" + port.toUtf8() + "\n"), saved.constData());
}

void TestSettings::writtenAsTheSettingsClassWritesIt_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("UTF-8 text") << "SystemConfig/HxInputNum" << QVariant("IMFS磁棒1");
    QTest::newRow("top-level key, separators") << "RecentOpenProjectPath1" << QVariant("/survey/a, b;c=d.HMT");
    QTest::newRow("spaces at the ends") << "SystemConfig/E0InputNum" << QVariant("  padded ");
    QTest::newRow("quotes and backslashes") << "Notes/path" << QVariant("C:\\survey\\\"a\".HMT");
    QTest::newRow("control characters") << "Notes/text" << QVariant(QString("a\tb\nc\x01" "2\x7f"));
    QTest::newRow("leading @") << "Notes/text" << QVariant("@home");
    QTest::newRow("group named General") << "General/key" << QVariant("v");
    QTest::newRow("key of spaces and Chinese") << "Notes/传感器 1" << QVariant("v");
    QTest::newRow("number") << "SystemConfig/PortNumber" << QVariant(8010);
    QTest::newRow("flag") << "SystemConfig/StationNumAutoEnable" << QVariant(false);
    QTest::newRow("fraction") << "SystemConfig/StationNumAutoStepSize" << QVariant(0.1);
    QTest::newRow("list") << "Notes/list" << QVariant(QStringList{"a", "b c"});
    QTest::newRow("bytes") << "Notes/bytes" << QVariant(QByteArray("\0\xff", 2));
}

// The settings are written without the settings class, byte for byte as it writes them, so files
// written before and by hand read the same; the writer's read-back check passes on each.
void TestSettings::writtenAsTheSettingsClassWritesIt()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QTemporaryDir dir;
    const SettingsValues::Map values{{key, value}, {"SystemConfig/IPAddress", "127.0.0.1"}, {"RecentOpenProjectPath2", ""}};
    QString error;
    QVERIFY2(IniFile::write(dir.filePath("own.ini"), values, &error), qPrintable(error));
    {
        QSettings theirs(dir.filePath("theirs.ini"), QSettings::IniFormat);
        theirs.setIniCodec("UTF-8");
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            theirs.setValue(it.key(), it.value());
    }
    QCOMPARE(contents(dir.filePath("own.ini")), contents(dir.filePath("theirs.ini")));
}

void TestSettings::handEditedFileIsUsed_data()
{
    QTest::addColumn<QByteArray>("head");  // before the file's first line
    QTest::addColumn<QByteArray>("extra"); // a line among the address's
    QTest::addColumn<QString>("notice");   // part of the start's box; empty: no box
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") << QByteArray() << QString();
    QTest::newRow("comment line") << QByteArray("# second instrument\n") << QByteArray("# was 8010\n") << QString();
    QTest::newRow("line without '='") << QByteArray() << QByteArray("IPAddress 127.0.0.5\n")
                                      << QString("不是“名称=值”的形式，已略过，其余设置照常使用：\n5: IPAddress 127.0.0.5");
    QTest::newRow("section without its bracket") << QByteArray() << QByteArray() << QString();
}

// A file as a text editor leaves it: every key the settings class reads is used and kept, first
// key included; a line it passes over is told. Nothing is set aside.
void TestSettings::handEditedFileIsUsed()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, extra);
    QFETCH(QString, notice);
    AppFolder folder;
    const QString project = touch(folder.path() + "/a.HMT");
    const QByteArray section = QTest::currentDataTag() == QByteArray("section without its bracket")
                                   ? "[SystemConfig\n" : "[SystemConfig]\n";
    writeBytes(folder.settingsFile(), head + "RecentOpenProjectPath1=" + project.toUtf8() + "\n" + section
                                          + "IPAddress=127.0.0.1\nPortNumber=8020\n" + extra
                                          + "WatchMachineMode=Vector\nStationNumAutoStepSize=40\n");
    ScriptedPrompt prompt;
    {
        MainWindow window;
        QCOMPARE(prompt.count(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QVERIFY2(prompt.last().text.contains(notice), qPrintable(prompt.last().text));
        QCOMPARE(window.findChild<QListWidget *>("recentProjectList")->count(), 1);
        QCOMPARE(window.findChild<Form_SystemInfo *>()->watchMachineType(), 1);
        window.saveSystemConfig();
    }
    QVERIFY(!QFile::exists(folder.settingsFile() + ".bad"));
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.status(), QSettings::NoError);
    QCOMPARE(file.value("RecentOpenProjectPath1").toString(), project);
    QCOMPARE(file.value("SystemConfig/PortNumber").toInt(), 8020);
    QCOMPARE(file.value("SystemConfig/StationNumAutoStepSize").toInt(), 40);
    QCOMPARE(file.value("SystemConfig/WatchMachineMode").toString(), QStringLiteral("Vector"));
}

void TestSettings::unreadableFileIsSetAsideBesideEarlierOnes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("why");
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : QStringLiteral("[SystemConfig]\r\nIPAddress=127.0.0.9\r\n"))
        utf16 += char(c.unicode()) + QByteArray(1, '\0');
    QTest::newRow("UTF-16") << utf16 << "不是UTF-8编码的文本";
    QTest::newRow("text without a setting") << QByteArray("instrument two: 127.0.0.9\n") << "其中没有一项设置";
}

// A file in UTF-16 (a Windows editor's "Unicode"), or text without a setting, holds no key the
// settings class can read: it is set aside under a name of its own beside the one set aside
// before, and the operator is told why and that none of it was read; the next start finds the new
// file and says nothing.
void TestSettings::unreadableFileIsSetAsideBesideEarlierOnes()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, why);
    AppFolder folder;
    writeBytes(folder.settingsFile(), text);
    writeBytes(folder.settingsFile() + ".bad", "earlier");
    ScriptedPrompt prompt;
    { MainWindow window; }
    QCOMPARE(prompt.count(), 1);
    const QString notice = prompt.last().text;
    QVERIFY2(notice.contains("无法读取（" + why) && notice.contains("一项也未读取")
                 && notice.contains(folder.settingsFile() + ".bad2"),
             qPrintable(notice));
    QCOMPARE(contents(folder.settingsFile() + ".bad"), QByteArray("earlier"));
    QCOMPARE(contents(folder.settingsFile() + ".bad2"), text);
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.status(), QSettings::NoError);
    QCOMPARE(file.value("SystemConfig/PortNumber").toInt(), 8010);

    MainWindow again;
    QCOMPARE(prompt.count(), 1);
}

void TestSettings::saveKeepsWhatOthersWroteMeanwhile_data()
{
    QTest::addColumn<bool>("byAnotherCopy"); // or by hand in a text editor
    QTest::newRow("edited by hand") << false;
    QTest::newRow("saved by another copy") << true;
}

// The session's save writes what it changed over the file as it is then: the address typed by
// hand, or the sensor another copy of the program saved, stays; the step the session changed is
// the session's, the tasks it removed go, and a group added by hand stays.
void TestSettings::saveKeepsWhatOthersWroteMeanwhile()
{
    QFETCH(bool, byAnotherCopy);
    AppFolder folder;
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        storeTask(file, 1, 250);
        storeTask(file, 2, 500);
    }
    MainWindow window;
    taskDialog()->setTaskList({});
    if (byAnotherCopy) {
        MainWindow other;
        ChannelInputsConfig inputs;
        inputs.E0InputNum = "electrode-9";
        other.onSlotChannelInputsConfig(inputs);
        other.onSlotSetStationNumAutoConfig({30, true});
        other.saveSystemConfig();
    } else {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        file.setIniCodec("UTF-8");
        file.setValue("SystemConfig/IPAddress", "127.0.0.9");
        file.setValue("SystemConfig/PortNumber", 8020);
        file.setValue("SystemConfig/E0InputNum", "electrode-9");
        file.setValue("SystemConfig/StationNumAutoStepSize", 30);
        file.setValue("Notes/crew", "second instrument");
    }
    window.onSlotSetStationNumAutoConfig({50, true});
    window.saveSystemConfig();
    window.saveSystemConfig();

    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value("SystemConfig/E0InputNum").toString(), QStringLiteral("electrode-9"));
    QCOMPARE(file.value("SystemConfig/StationNumAutoStepSize").toDouble(), 50.0);
    QCOMPARE(file.childGroups().filter(QRegularExpression("^Task")), QStringList());
    if (!byAnotherCopy) {
        QCOMPARE(file.value("SystemConfig/IPAddress").toString(), QStringLiteral("127.0.0.9"));
        QCOMPARE(file.value("SystemConfig/PortNumber").toInt(), 8020);
        QCOMPARE(file.value("Notes/crew").toString(), QStringLiteral("second instrument"));
    }
}

void TestSettings::twoCopiesSavingAtOnceKeepEveryKey_data()
{
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("two copies of one folder") << false;
    QTest::newRow("a copy of another folder, through a link") << true;
}

// Two copies of the program save one settings file over and over at the same time, each adding a
// key of its own at each save (the second, in another folder, maybe through a link to the file):
// the saves take turns, so every key that either saved is in the file at the end, beside what the
// file held before.
void TestSettings::twoCopiesSavingAtOnceKeepEveryKey()
{
    QFETCH(bool, throughLink);
    constexpr int saves = 100;
    AppFolder folder;
    QTemporaryDir otherFolder;
    const QString link = otherFolder.filePath("systemConfig.ini");
    QVERIFY(!throughLink || QFile::link(folder.settingsFile(), link));
    const QStringList names{"CopyA", "CopyB"};
    const QStringList paths{folder.settingsFile(), throughLink ? link : folder.settingsFile()};
    QProcess copies[2];
    for (int i = 0; i < 2; ++i) {
        copies[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copies[i].start(SETTINGS_CHILD, {paths.at(i), names.at(i), QString::number(saves)});
        QVERIFY(copies[i].waitForStarted(10000));
    }
    for (QProcess &copy : copies) {
        QTRY_VERIFY_WITH_TIMEOUT(copy.canReadLine(), 30000);
        QCOMPARE(copy.readLine(), QByteArray("ready\n"));
    }
    for (QProcess &copy : copies) {
        copy.write("go\n");
        QVERIFY(copy.waitForBytesWritten(10000));
    }
    for (QProcess &copy : copies) {
        QVERIFY(copy.waitForFinished(120000));
        const QByteArray output = copy.readAll();
        QVERIFY2(copy.exitCode() == 0 && output.endsWith("saved\n"), output.constData());
    }
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QStringList lost;
    for (const QString &name : names) {
        for (int n = 0; n < saves; ++n) {
            const QString key = QString("%1/Key%2").arg(name).arg(n);
            if (file.value(key).toString() != QString::number(n))
                lost << key;
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(QString("%1 keys lost: %2").arg(lost.size()).arg(lost.mid(0, 10).join(' '))));
    QCOMPARE(file.value("SystemConfig/IPAddress").toString(), QStringLiteral("127.0.0.1"));
}

void TestSettings::lockOfAnotherCopy_data()
{
    QTest::addColumn<bool>("running"); // or ended while it held the lock
    QTest::newRow("held by a copy that runs") << true;
    QTest::newRow("left by a copy that ended") << false;
}

// A save waits for the lock another copy holds over its save; a lock kept for seconds fails the
// save, told once with the lock file, the file as it was, and the next save once it is let go
// writes the change. A lock left by a copy that ended is taken over at once.
void TestSettings::lockOfAnotherCopy()
{
    QFETCH(bool, running);
    AppFolder folder;
    ScriptedPrompt prompt;
    MainWindow window;
    const QString lockPath = folder.settingsFile() + ".lock";
    QLockFile held(lockPath);
    QVERIFY(held.tryLock(0));
    if (!running) {
        // The lock file as the toolkit writes it, naming a process that has ended.
        QByteArray lock = contents(lockPath);
        held.unlock();
        QProcess ended;
        ended.start("true", QStringList());
        QVERIFY(ended.waitForStarted(10000));
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished(10000));
        lock.replace(0, lock.indexOf('\n'), QByteArray::number(pid));
        writeBytes(lockPath, lock);
    }
    const QByteArray before = contents(folder.settingsFile());
    window.onSlotSetStationNumAutoConfig({50, true});
    window.saveSystemConfig();
    if (running) {
        QCOMPARE(prompt.count(), 1);
        QVERIFY2(prompt.last().text.contains("设置无法保存到文件") && prompt.last().text.contains(lockPath),
                 qPrintable(prompt.last().text));
        QCOMPARE(contents(folder.settingsFile()), before);
        held.unlock();
        window.saveSystemConfig();
    }
    QCOMPARE(prompt.count(), running ? 1 : 0);
    QCOMPARE(QSettings(folder.settingsFile(), QSettings::IniFormat).value("SystemConfig/StationNumAutoStepSize").toDouble(),
             50.0);
    QVERIFY(!QFile::exists(lockPath));
}

void TestSettings::linkedOrReadOnlyFile_data()
{
    QTest::addColumn<bool>("linked"); // or read-only
    QTest::newRow("a link to a file elsewhere") << true;
    QTest::newRow("a read-only file") << false;
}

// A linked settings file is written through to the file it names, the link staying a link; a
// read-only one is left as it is, its failed save told once.
void TestSettings::linkedOrReadOnlyFile()
{
    QFETCH(bool, linked);
    AppFolder folder;
    QTemporaryDir elsewhere;
    const QString shared = elsewhere.filePath("shared.ini");
    const QByteArray before = "[SystemConfig]\nIPAddress=127.0.0.1\nStationNumAutoStepSize=25\n";
    writeBytes(linked ? shared : folder.settingsFile(), before);
    if (linked)
        QVERIFY(QFile::remove(folder.settingsFile()) && QFile::link(shared, folder.settingsFile()));
    else
        QVERIFY(QFile::setPermissions(folder.settingsFile(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    ScriptedPrompt prompt;
    {
        MainWindow window;
        window.onSlotSetStationNumAutoConfig({50, true});
        window.saveSystemConfig();
        window.saveSystemConfig();
    }
    if (linked) {
        QCOMPARE(prompt.count(), 0);
        QCOMPARE(QFileInfo(folder.settingsFile()).symLinkTarget(), shared);
        QCOMPARE(QSettings(shared, QSettings::IniFormat).value("SystemConfig/StationNumAutoStepSize").toDouble(), 50.0);
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shared.ini"});
    } else {
        QCOMPARE(prompt.count(), 1);
        QVERIFY2(prompt.last().text.contains("设置无法保存到文件") && prompt.last().text.contains("只读"),
                 qPrintable(prompt.last().text));
        QCOMPARE(contents(folder.settingsFile()), before);
        QVERIFY(!(QFileInfo(folder.settingsFile()).permissions() & QFile::WriteOwner));
    }
}

// A sensor name typed by hand in UTF-8 is found among the tables (a coil's holds "IMFS") and written back as typed; a
// name the program wrote escaped before is still read.
void TestSettings::handTypedNamesAreUtf8()
{
    AppFolder folder;
    writeBytes(folder.path() + "/InputCalibration/IMFS磁棒1.txt", "1 1 0\n10 1 0\n");
    writeBytes(folder.settingsFile(), "[SystemConfig]\nIPAddress=127.0.0.1\nHxInputNum=IMFS磁棒1\n"
                                      "E0InputNum=\\x672a\\x8bbe\\x7f6e\n");
    MainWindow window;
    QCOMPARE(window.findChild<QLabel *>("label_HxInputNum")->text(), QStringLiteral("IMFS磁棒1"));
    QCOMPARE(window.findChild<QLabel *>("label_E0InputNum")->text(), QStringLiteral("未设置"));
    Dialog_InputsSetting *dialog = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        dialog = dialog ? dialog : qobject_cast<Dialog_InputsSetting *>(widget);
    QCOMPARE(dialog->getChannelInputsConfig().HxInputNum, QStringLiteral("IMFS磁棒1"));
    window.saveSystemConfig();
    const QByteArray saved = contents(folder.settingsFile());
    QVERIFY2(saved.contains("HxInputNum=IMFS磁棒1\n"), saved.constData());
}

void TestSettings::saveKeepsOtherGroupsAndIsOnDiskAtOnce()
{
    AppFolder folder;
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        file.setValue("AAA/note", "by hand");
        storeTask(file, 1, 250);
        storeTask(file, 2, 500);
        storeTask(file, 3, 1000);
    }
    MainWindow window;
    Dialog_SampleTask *dialog = taskDialog();
    dialog->setTaskList(dialog->getTaskList().mid(1));
    ChannelInputsConfig inputs;
    inputs.HxInputNum = "coil-7";
    window.onSlotChannelInputsConfig(inputs);
    window.saveSystemConfig();

    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.childGroups(), QStringList({"AAA", "SystemConfig", "Task1", "Task2"}));
    QCOMPARE(file.value("AAA/note").toString(), QStringLiteral("by hand"));
    QCOMPARE(file.value("SystemConfig/HxInputNum").toString(), QStringLiteral("coil-7"));
    QCOMPARE(file.value("SystemConfig/IPAddress").toString(), QStringLiteral("127.0.0.1"));
    QCOMPARE(file.value("Task1/Task1SampleRate").toInt(), 500);
    QCOMPARE(file.value("Task2/Task2SampleRate").toInt(), 1000);
}

// Slots: A, empty, A again, B, a file that is gone. The list is A, B; the slots are not
// renumbered at load, and saving puts the list in front.
void TestSettings::recentSlotsAtLoadAndSave()
{
    AppFolder folder;
    const QString a = touch(folder.path() + "/a.HMT");
    const QString b = touch(folder.path() + "/b.HMT");
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        file.setValue("RecentOpenProjectPath1", a);
        file.setValue("RecentOpenProjectPath3", a);
        file.setValue("RecentOpenProjectPath4", b);
        file.setValue("RecentOpenProjectPath5", folder.path() + "/gone.HMT");
    }
    MainWindow window;
    auto *list = window.findChild<QListWidget *>("recentProjectList");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), a);
    QCOMPARE(list->item(1)->text(), b);
    {
        QSettings file(folder.settingsFile(), QSettings::IniFormat);
        const QStringList atLoad{a, "", "", b, ""};
        for (int slot = 1; slot <= atLoad.size(); ++slot)
            QCOMPARE(file.value(QStringLiteral("RecentOpenProjectPath%1").arg(slot)).toString(), atLoad.at(slot - 1));
    }
    window.saveSystemConfig();
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    const QStringList atSave{a, b, "", b, ""};
    for (int slot = 1; slot <= atSave.size(); ++slot)
        QCOMPARE(file.value(QStringLiteral("RecentOpenProjectPath%1").arg(slot)).toString(), atSave.at(slot - 1));
}

void TestSettings::anotherModeDropsTheCustomTasks()
{
    AppFolder folder;
    storeTask(*std::make_unique<QSettings>(folder.settingsFile(), QSettings::IniFormat), 1, 250);
    MainWindow window;
    NoticeLog noticeLog(&window);
    QCOMPARE(taskDialog()->getTaskList().size(), 1);
    window.findChild<Form_SystemInfo *>()->setWatchMachineType(1);
    QVERIFY(taskDialog()->getTaskList().isEmpty());
    QCOMPARE(noticeLog.notices(), QStringList{QStringLiteral("自定义采集任务列表已经删除！")});
    window.saveSystemConfig();
    QSettings file(folder.settingsFile(), QSettings::IniFormat);
    QCOMPARE(file.value("SystemConfig/WatchMachineMode").toString(), QStringLiteral("Vector"));
    QVERIFY(!file.childGroups().contains("Task1"));
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
