/*
 * Exercises the rules the task dialog applies to sample tasks, all through free functions of
 * SampleTaskRules. These cover the failure text and duration fix-up from checkTask, the channel
 * rules and box states of each observation mode, preset task lists, copying control values into
 * tasks, and the planned start of a synchronized task. Most data functions start from validTask
 * and change one thing, so a row's expected failure names the first check that should trip. The
 * gain lists are process-wide state that init() resets before every test. initTestCase fixes the
 * time zone before any local time is built, and the start-time rows depend on it.
 */
#include "common/Global_Variables.h"
#include "dialogs/SampleTaskRules.h"

#include <QDateTime>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>

Q_DECLARE_METATYPE(ChannelFlags)

namespace {

// A task that passes every step at the given rate: E0 and Hx recorded, gain 1 (in every list
// of the current hardware), duration inside the rate's limits.
CtrlParam validTask(int rate, int seconds)
{
    CtrlParam task;
    task.HxChannelIsUse = true;
    task.E0ChannelIsUse = true;
    task.E0PoleDistance = 50.0;
    task.EGain = 1;
    task.HGain = 1;
    task.SampleRate = rate;
    // Splits the total into the three fields, for example 4998 s gives 1 h, 23 min and 18 s.
    task.SampleTimeHour = seconds / 3600;
    task.SampleTimeMinute = seconds % 3600 / 60;
    task.SampleTimeSecond = seconds % 60;
    return task;
}

// Turns on each channel whose name appears anywhere in the text, so order and separators do not
// matter and an empty text gives all five off.
ChannelFlags flags(const QString &on)
{
    ChannelFlags c;
    c.Hx = on.contains("Hx");
    c.Hy = on.contains("Hy");
    c.E0 = on.contains("E0");
    c.E1 = on.contains("E1");
    c.E2 = on.contains("E2");
    return c;
}

// %1 takes the rate; the two-argument arg then fills %2 with the above or below word and %3 with
// the limit as hours, minutes and seconds.
const QString limitText = QStringLiteral("采样率%1设置的采样时间过长\n不能%2于%3。\n请重新设置并添加任务！");

} // namespace

// QTest runs each private slot as a test function, and a _data slot supplies the rows for the slot
// of the same name.
class TestSampleTaskRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Undoes useOldHardwareGainLists from an earlier row, so every test starts with the current
    // hardware lists.
    void init() { resetCurrentGainLists(); }
    // Leaves the lists set to the current hardware for whatever runs after this test object.
    void cleanupTestCase() { resetCurrentGainLists(); }

    void durationLimits_data();
    void durationLimits();
    void checkStepsInOrder_data();
    void checkStepsInOrder();
    void gainsOfRecordedChannels_data();
    void gainsOfRecordedChannels();
    void observationModeChannelRules_data();
    void observationModeChannelRules();
    void sameChannels();
    void modeBoxTable();
    void presetLists();
    void editedAndSharedFields();
    void syncStart_data();
    void syncStart();
    void syncStartShownOverMidnight();
};

// Planned starts are tested on a clock with summer time.
void TestSampleTaskRules::initTestCase()
{
    // tzset makes the C library take up the changed TZ at once, so local QDateTimes built
    // afterwards follow the Berlin summer-time rules.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestSampleTaskRules::durationLimits_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("limit"); // -1: no fix-up

    struct Limits
    {
        int rate;
        int min;
        QString minText;
        int max;
        QString maxText;
    };
    // For each rate, the shortest and longest accepted duration in seconds, with the text each
    // limit is shown as.
    const QList<Limits> table = {
        {250, 66, "0时1分6秒", 79980, "22时13分0秒"},   {500, 35, "0时0分35秒", 39980, "11时6分20秒"},
        {1000, 18, "0时0分18秒", 19980, "5时33分0秒"},  {2000, 10, "0时0分10秒", 9980, "2时46分20秒"},
        {4000, 6, "0时0分6秒", 4998, "1时23分18秒"},    {57800, 1, "0时0分1秒", 90, "0时1分30秒"},
        {107530, 1, "0时0分1秒", 60, "0时1分0秒"},      {188680, 1, "0时0分1秒", 30, "0时0分30秒"},
        {277780, 1, "0时0分1秒", 12, "0时0分12秒"},
    };
    for (const Limits &l : table) {
        const QByteArray r = QByteArray::number(l.rate);
        // At a limit the task passes and no fix-up is offered.
        QTest::newRow(r + " at minimum") << l.rate << l.min << QString() << -1;
        QTest::newRow(r + " at maximum") << l.rate << l.max << QString() << -1;
        // One second over fails with the maximum text and offers the maximum as the fix-up; for
        // example, 250 Hz at 79981 s expects 79980.
        QTest::newRow(r + " above maximum") << l.rate << l.max + 1 << limitText.arg(l.rate).arg("高", l.maxText) << l.max;
        // Below a minimum above 1 s, the minimum itself is the fix-up; for example, 250 Hz at 65 s
        // expects 66.
        if (l.min > 1)
            QTest::newRow(r + " below minimum") << l.rate << l.min - 1 << limitText.arg(l.rate).arg("低", l.minText) << l.min;
        else // one below a minimum of 1 s is no duration at all
            QTest::newRow(r + " zero") << l.rate << 0 << QStringLiteral("采样时间为0，请重新设置") << -1;
    }
}

void TestSampleTaskRules::durationLimits()
{
    QFETCH(int, rate);
    QFETCH(int, seconds);
    QFETCH(QString, failure);
    QFETCH(int, limit);

    const TaskCheck check = checkTask(validTask(rate, seconds));
    QCOMPARE(check.failure, failure);
    // value_or(-1) maps "no fix-up offered" onto the column's -1 marker.
    QCOMPARE(check.durationLimit.value_or(-1), limit);
}

void TestSampleTaskRules::checkStepsInOrder_data()
{
    QTest::addColumn<CtrlParam>("task");
    QTest::addColumn<QString>("failure");

    const QString noChannel = QStringLiteral("未选择Hx/Hy/E0/E1/E2任意一个通道！请勾选！");
    const QString badLength = QStringLiteral("极距设置错误！请输入正数！");
    const QString zero = QStringLiteral("采样时间为0，请重新设置");

    CtrlParam task = validTask(4000, 0); // zero duration, and no channel on top
    // Both channels are off and the duration is zero, so the channel check must come before the
    // zero-duration check.
    task.HxChannelIsUse = task.E0ChannelIsUse = false;
    QTest::newRow("no channel before zero duration") << task << noChannel;

    // Lengths that must be refused for a recorded channel. poleDistanceFromText gives the value
    // parsed from dialog text, so unparsable, nan and inf texts are covered as well as plain
    // numbers.
    const QList<QPair<const char *, double>> lengths = {
        {"zero", 0.0},
        {"negative", -1.0},
        {"no number", poleDistanceFromText("abc")},
        {"nan", poleDistanceFromText("nan")},
        {"inf", poleDistanceFromText("inf")},
        {"-inf", -std::numeric_limits<double>::infinity()},
    };
    for (const auto &length : lengths) {
        // The duration is 0 here too, so the length check is expected to come before the
        // zero-duration check.
        task = validTask(4000, 0);
        task.E1ChannelIsUse = true;
        task.E1PoleDistance = length.second;
        QTest::newRow(QByteArray("E1 length ") + length.first) << task << badLength;
    }
    // E2 is not recorded, so its nan length must not fail the task; 60 s at 4000 Hz lies inside 6
    // to 4998.
    task = validTask(4000, 60);
    task.E2PoleDistance = std::nan("");
    QTest::newRow("length of unrecorded channel ignored") << task << QString();

    QTest::newRow("zero duration before limits") << validTask(4000, 0) << zero;

    // 1234 and 0 are not offered rates; 60 s passes the zero check, so the rate check is the one
    // that fails.
    task = validTask(1234, 60);
    QTest::newRow("rate not offered") << task << QStringLiteral("采样率1234不是可选的采样率，请重新设置");
    task = validTask(0, 60);
    QTest::newRow("rate 0") << task << QStringLiteral("采样率0不是可选的采样率，请重新设置");

    task = validTask(4000, 60);
    // The row expects the above-maximum message, so the hours must be counted without wrapping to
    // a small or negative total.
    task.SampleTimeHour = std::numeric_limits<qint32>::max();
    QTest::newRow("huge hours") << task
                                << limitText.arg(4000).arg("高", "1时23分18秒");
}

void TestSampleTaskRules::checkStepsInOrder()
{
    QFETCH(CtrlParam, task);
    QFETCH(QString, failure);

    const TaskCheck check = checkTask(task);
    QCOMPARE(check.failure, failure);
}

void TestSampleTaskRules::gainsOfRecordedChannels_data()
{
    QTest::addColumn<bool>("oldHardware");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<int>("eGain");
    QTest::addColumn<int>("hGain");
    QTest::addColumn<bool>("passes");

    // Current hardware: low {1, 40, 160, 640}, high {1, 10, 100, 500}.
    QTest::newRow("low, both in list") << false << 4000 << "Hx E0" << 40 << 640 << true;
    // 4000 Hz is judged against the low list and 57800 Hz and above against the high list; 10 is
    // only in the high list.
    QTest::newRow("low, high-class E gain") << false << 4000 << "Hx E0" << 10 << 40 << false;
    QTest::newRow("low, high-class H gain") << false << 4000 << "Hx E0" << 40 << 10 << false;
    QTest::newRow("high, both in list") << false << 277780 << "Hy E1" << 500 << 10 << true;
    QTest::newRow("high, low-class E gain") << false << 57800 << "Hy E1" << 40 << 10 << false;
    QTest::newRow("high, low-class H gain") << false << 57800 << "Hy E1" << 10 << 40 << false;
    // Only the gains of recorded channel kinds are checked: with no H channel recorded, an H gain
    // of 7 (in no list) passes.
    QTest::newRow("only E recorded, H gain unused") << false << 4000 << "E0 E2" << 160 << 7 << true;
    QTest::newRow("only E recorded, E gain wrong") << false << 4000 << "E0 E2" << 7 << 160 << false;
    QTest::newRow("only H recorded, E gain unused") << false << 57800 << "Hx Hy" << 7 << 100 << true;
    QTest::newRow("only H recorded, H gain wrong") << false << 57800 << "Hx Hy" << 100 << 7 << false;
    // Old hardware: low {2, 10, 40, 160, 640}, high {2, 10, 50, 200, 1000}.
    QTest::newRow("old, low, 2 and 640") << true << 250 << "Hx E0" << 2 << 640 << true;
    // 1 is only in the current hardware lists.
    QTest::newRow("old, low, 1 no longer offered") << true << 250 << "Hx E0" << 1 << 2 << false;
    QTest::newRow("old, high, 50 and 1000") << true << 188680 << "Hx E0" << 50 << 1000 << true;
    QTest::newRow("old, high, 40 is low-class") << true << 188680 << "Hx E0" << 40 << 50 << false;
}

void TestSampleTaskRules::gainsOfRecordedChannels()
{
    QFETCH(bool, oldHardware);
    QFETCH(int, rate);
    QFETCH(QString, channels);
    QFETCH(int, eGain);
    QFETCH(int, hGain);
    QFETCH(bool, passes);

    // Switches the global lists; init() restores them for the next row.
    if (oldHardware)
        useOldHardwareGainLists();
    // 10 s above 4000 Hz and 600 s at or below it lie inside every rate's limits in the table (at
    // most 12 s at 277780 Hz, at least 66 s at 250 Hz), so only the gain can fail.
    CtrlParam task = validTask(rate, rate > 4000 ? 10 : 600);
    setChannels(task, flags(channels));
    // A length is set on all three E channels, so whichever ones the row records pass the length
    // check.
    task.E0PoleDistance = task.E1PoleDistance = task.E2PoleDistance = 10.0;
    task.EGain = eGain;
    task.HGain = hGain;
    const TaskCheck check = checkTask(task);
    QCOMPARE(check.failure, passes ? QString() : QStringLiteral("采样率 %1 增益倍数不符，请重新设置").arg(rate));
    // A gain failure offers no duration fix-up.
    QVERIFY(!check.durationLimit);
}

void TestSampleTaskRules::observationModeChannelRules_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("channels");
    QTest::addColumn<QString>("failure");

    const QString scalar = QStringLiteral("标量观测装置必选电场通道E0/E1/E2任意组合！");
    // Modes 0 and 2 share one rule: at least one E channel must be chosen.
    for (int mode : {0, 2}) {
        const QByteArray m = "mode " + QByteArray::number(mode);
        QTest::newRow(m + " E2 only") << mode << "E2" << QString();
        QTest::newRow(m + " magnetic only") << mode << "Hx Hy" << scalar;
        QTest::newRow(m + " none") << mode << "" << scalar;
    }
    QTest::newRow("mode 3 Hy only") << 3 << "Hy" << QString();
    QTest::newRow("mode 3 none") << 3 << "" << QStringLiteral("平行实验观测装置Hx/Hy/E0/E1/E2五通道任意组合！");
    QTest::newRow("mode 4 none") << 4 << "" << QStringLiteral("多极化观测装置通道必须选择！");
    QTest::newRow("mode 4 Hx E1") << 4 << "Hx E1" << QString();
    QTest::newRow("mode 4 all five") << 4 << "Hx Hy E0 E1 E2" << QString();
    // Mode 4 pairs channels: Hx needs E1, and Hy needs E0 or E2. A failing pair is reported even
    // when the other pair is complete, as with Hx Hy E0.
    QTest::newRow("mode 4 Hx without E1") << 4 << "Hx Hy E0" << QStringLiteral("多极化观测装置Hx通道与E1必须同时选择！");
    QTest::newRow("mode 4 Hy alone") << 4 << "Hy" << QStringLiteral("多极化观测装置Hy通道与E0/E2任意组合必须同时选择！");
    QTest::newRow("mode 4 E2 without Hy") << 4 << "E2" << QStringLiteral("多极化观测装置Hy通道与E0/E2任意组合必须同时选择！");
    // Hy with both E0 and E2 also needs Hx.
    QTest::newRow("mode 4 Hy E0 E2 without Hx")
        << 4 << "Hy E0 E2" << QStringLiteral("多极化观测装置一次采2个点时Hx通道与Hy通道必须同时选择！");
    // Modes 1, 5 and 6 and the unknown -1 set no channel rule, so even no channel passes.
    for (int mode : {1, 5, 6, -1})
        QTest::newRow(QByteArray("mode ") + QByteArray::number(mode) + " none") << mode << "" << QString();
}

void TestSampleTaskRules::observationModeChannelRules()
{
    QFETCH(int, mode);
    QFETCH(QString, channels);
    QFETCH(QString, failure);

    QCOMPARE(channelRuleFailure(mode, flags(channels)), failure);
}

void TestSampleTaskRules::sameChannels()
{
    QList<CtrlParam> list;
    // An empty list accepts any channel set.
    QVERIFY(sameChannelsAsList(list, flags("Hx")));
    CtrlParam first;
    setChannels(first, flags("Hx E0"));
    CtrlParam last;
    setChannels(last, flags("Hy E1 E2"));
    list = {first, last};
    // The result follows the last task of the list and needs an exact match: the first task's Hx
    // E0 is refused, and so is the subset Hy E1.
    QVERIFY(sameChannelsAsList(list, flags("Hy E1 E2")));
    QVERIFY(!sameChannelsAsList(list, flags("Hx E0")));
    QVERIFY(!sameChannelsAsList(list, flags("Hy E1")));
}

void TestSampleTaskRules::modeBoxTable()
{
    const ChannelFlags all = flags("Hx Hy E0 E1 E2");
    struct Row
    {
        int mode;
        ChannelFlags on;
        ChannelFlags enabled;
        bool offline;
        bool exclusive;
    };
    // For each mode: the boxes checked, the boxes enabled, whether the mode forces offline, and
    // whether Hx and Hy exclude each other. Mode 1 enables no box.
    const QList<Row> rows = {
        {0, flags("Hy E0 E1 E2"), all, false, true},  {1, flags("Hx Hy E0 E1"), ChannelFlags(), false, false},
        {2, flags("Hy E0 E1 E2"), all, false, true},  {3, all, all, false, false},
        {4, all, all, false, false},                  {5, flags("Hx Hy E0 E1"), all, true, false},
    };
    for (const Row &row : rows) {
        const ModeChannelBoxes boxes = channelBoxesForMode(row.mode);
        // ChannelFlags is compared with == because QCOMPARE cannot print it, so the mode number is
        // given as the failure message.
        QVERIFY2(boxes.on == row.on, qPrintable(QString::number(row.mode)));
        QVERIFY2(boxes.enabled == row.enabled, qPrintable(QString::number(row.mode)));
        QCOMPARE(boxes.forcesOffline, row.offline);
        QCOMPARE(hxHyExclusive(row.mode), row.exclusive);
    }
}

void TestSampleTaskRules::presetLists()
{
    const QList<CtrlParam> stored1 = storedPresetTaskList(1);
    QCOMPARE(stored1.size(), 3);
    QCOMPARE(storedPresetTaskList(2).size(), 2);
    QVERIFY(storedPresetTaskList(0).isEmpty());
    // Each entry holds rate, hours, minutes and seconds.
    const QList<QList<int>> expected1 = {{277780, 0, 0, 5}, {4000, 0, 3, 0}, {500, 0, 15, 0}};
    for (int i = 0; i < stored1.size(); ++i) {
        const CtrlParam &t = stored1.at(i);
        QCOMPARE((QList<int>{t.SampleRate, t.SampleTimeHour, t.SampleTimeMinute, t.SampleTimeSecond}), expected1.at(i));
        // Stored presets carry only rate and duration: no channel, length, electrode type, start
        // time or chopper.
        QVERIFY(!channelsOf(t).any());
        QCOMPARE(t.E0PoleDistance + t.E1PoleDistance + t.E2PoleDistance, 0.0);
        QCOMPARE(t.ElectrodeType + t.SampleStartTime + t.Chopper, 0);
    }
    const CtrlParam second = storedPresetTaskList(2).at(1);
    QCOMPARE((QList<int>{second.SampleRate, second.SampleTimeMinute}), (QList<int>{4000, 4}));

    TaskControls controls;
    controls.channels = flags("Hy E0 E2");
    controls.eGain = 10;
    controls.hGain = 100;
    controls.lengths = {11.0, 22.0, 33.0};
    controls.sampleRate = 250; // the preset tasks keep their own rate, duration and chopper
    controls.hours = 5;
    controls.electrodeType = 1;
    controls.chopperOn = true;
    const QList<CtrlParam> completed = completedPresetTaskList(stored1, controls);
    QCOMPARE(completed.size(), 3);
    for (int i = 0; i < completed.size(); ++i) {
        // The expected task starts from the stored one, so rate, duration, chopper and start time
        // must come through unchanged.
        CtrlParam expected = stored1.at(i);
        setChannels(expected, controls.channels);
        expected.EGain = 10;
        expected.HGain = 100;
        expected.E0PoleDistance = 11.0;
        expected.E1PoleDistance = 22.0;
        expected.E2PoleDistance = 33.0;
        expected.ElectrodeType = 1;
        // CtrlParam has no QCOMPARE printer, hence ==.
        QVERIFY(completed.at(i) == expected);
    }
}

void TestSampleTaskRules::editedAndSharedFields()
{
    CtrlParam task = validTask(4000, 60);
    // A start time set before editing must survive applyEditedFields.
    task.SampleStartTime = 1700000000;
    TaskControls controls;
    controls.channels = flags("E2");
    controls.eGain = 160;
    controls.hGain = 640;
    controls.lengths = {1.0, 2.0, 3.0};
    controls.sampleRate = 57800;
    controls.hours = 0;
    controls.minutes = 1;
    controls.seconds = 2;
    controls.chopperOn = true; // not possible above 10000 Hz
    applyEditedFields(task, controls);
    // Channels and lengths of an existing task are not edited: it keeps Hx E0 and 50.0 from
    // validTask, while gains, rate and duration are taken from the controls.
    QVERIFY(channelsOf(task) == flags("Hx E0"));
    QCOMPARE(task.E0PoleDistance, 50.0);
    QCOMPARE(task.SampleStartTime, 1700000000);
    QCOMPARE((QList<int>{task.EGain, task.HGain, task.SampleRate, task.SampleTimeMinute, task.SampleTimeSecond,
                         task.Chopper}),
             (QList<int>{160, 640, 57800, 1, 2, 0}));

    controls.sampleRate = 4000;
    // A new task takes channels, lengths and chopper from the controls; at 4000 Hz the chopper
    // stays on, and the start time is 0.
    CtrlParam added = taskFromControls(controls);
    QVERIFY(channelsOf(added) == flags("E2"));
    QCOMPARE(added.Chopper, 1);
    QCOMPARE(added.E2PoleDistance, 3.0);
    QCOMPARE(added.SampleStartTime, 0);

    QList<CtrlParam> list = {task, added};
    // Lengths and electrode type are written into every task of the list, edited and added alike.
    applySharedFields(list, {7.0, 8.0, 9.0}, 1);
    for (const CtrlParam &t : list)
        QCOMPARE((QList<double>{t.E0PoleDistance, t.E1PoleDistance, t.E2PoleDistance, double(t.ElectrodeType)}),
                 (QList<double>{7.0, 8.0, 9.0, 1.0}));
}

namespace {

QDateTime local(const QDate &date, const QTime &time)
{
    // A wall-clock time in the process zone; a time in the repeated autumn hour needs localAtUtc
    // instead.
    return QDateTime(date, time, Qt::LocalTime);
}

// The local clock at a UTC moment: the repeated autumn hour is told apart only this way.
QDateTime localAtUtc(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC).toLocalTime();
}

QDateTime utc(const QDate &date, const QTime &time)
{
    // Plans are expected in UTC, so each comparison is one exact moment.
    return QDateTime(date, time, Qt::UTC);
}

} // namespace

// The zone of the process is Europe/Berlin (initTestCase): summer time from the last Sunday of
// March to the last Sunday of October.
void TestSampleTaskRules::syncStart_data()
{
    QTest::addColumn<QDateTime>("pcNow");
    // Seconds added to the PC clock to give the instrument's clock.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QDateTime>("planned"); // the choice's moment, or the earliest start it moves to

    const QDate may6(2024, 5, 6);
    const QDateTime morning = local(may6, QTime(10, 0, 20));
    // 10:00:20 plus 30 s puts the instrument at 10:00:50. The earliest start is the first whole
    // minute more than 30 s away, 10:02 (08:02 UTC, summer time), so 10:01 moves there.
    QTest::newRow("10:01 moves") << morning << qint64(30) << 10 << 1 << utc(may6, QTime(8, 2));
    // 10:03 lies after the earliest 10:02, so it is kept.
    QTest::newRow("10:03 stays") << morning << qint64(30) << 10 << 3 << utc(may6, QTime(8, 3));
    // 09:59 lies before now, so the start moves to 10:02.
    QTest::newRow("earlier hour moves") << morning << qint64(30) << 9 << 59 << utc(may6, QTime(8, 2));
    // With the instrument a day behind, the plan falls on its own date, 5 May, at 10:03 local.
    QTest::newRow("instrument a day behind") << morning << qint64(-86400) << 10 << 3
                                             << utc(may6.addDays(-1), QTime(8, 3));
    const QDateTime year2000 = local(QDate(2000, 1, 1), QTime(0, 0, 20));
    // The instrument reads 2000-01-01 00:00:20 (winter, UTC+1). The earliest start is 00:01, so
    // 00:05 is kept and becomes 23:05 UTC the day before.
    QTest::newRow("instrument years behind") << morning << morning.secsTo(year2000) << 0 << 5
                                             << utc(QDate(1999, 12, 31), QTime(23, 5));

    const QDateTime lateEvening = local(may6, QTime(23, 58, 30));
    // 90 s after 23:58:30 is 00:00 on 7 May, which is 22:00 UTC on 6 May.
    QTest::newRow("23:58:30, midnight proposed") << lateEvening << qint64(0) << 0 << 0 << utc(may6, QTime(22, 0));
    // 23:59 is only 30 s away, which is not more than 30, so it moves to 00:00.
    QTest::newRow("23:59 too close moves past midnight") << lateEvening << qint64(0) << 23 << 59
                                                         << utc(may6, QTime(22, 0));
    // 00:30 after 23:58:30 is read as the next morning, 7 May.
    QTest::newRow("00:30 is the next morning's") << lateEvening << qint64(0) << 0 << 30 << utc(may6, QTime(22, 30));
    // PC 23:50 plus 1200 s puts the instrument at 00:10 on 7 May, so 00:30 falls on that date.
    QTest::newRow("instrument ahead across the date") << local(may6, QTime(23, 50)) << qint64(1200) << 0 << 30
                                                      << utc(may6, QTime(22, 30));
    // PC 00:10 on 7 May minus 1200 s is 23:50 on 6 May, so 23:55 is 21:55 UTC that day.
    QTest::newRow("instrument behind across the date") << local(may6.addDays(1), QTime(0, 10)) << qint64(-1200) << 23
                                                       << 55 << utc(may6, QTime(21, 55));

    const QDate autumn(2024, 10, 27); // 02:00 to 03:00 comes twice
    // 00:30 UTC is the first 02:30 (UTC+2); 02:45 is taken in the same pass, at 00:45 UTC.
    QTest::newRow("autumn, first 02:30") << localAtUtc(autumn, QTime(0, 30)) << qint64(0) << 2 << 45
                                         << utc(autumn, QTime(0, 45));
    // The first-pass 02:59 is 30 s gone. The earliest start, 90 s on, is 01:01 UTC, which the
    // clock shows as the second 02:01.
    QTest::newRow("autumn, 90 s after 02:59:30 is the second 02:01")
        << localAtUtc(autumn, QTime(0, 59, 30)) << qint64(0) << 2 << 59 << utc(autumn, QTime(1, 1));
    // 01:30 UTC is the second 02:30 (UTC+1); 02:45 is taken in this pass, at 01:45 UTC, not in the
    // first one already gone.
    QTest::newRow("autumn, second 02:30") << localAtUtc(autumn, QTime(1, 30)) << qint64(0) << 2 << 45
                                          << utc(autumn, QTime(1, 45));
    // 02:10 of the second pass is past, so the start moves to the earliest, 01:31 UTC.
    QTest::newRow("autumn, second 02:30, 02:10 passed") << localAtUtc(autumn, QTime(1, 30)) << qint64(0) << 2 << 10
                                                        << utc(autumn, QTime(1, 31));
    const QDate spring(2024, 3, 31); // 02:00 to 03:00 is skipped
    const QDateTime beforeGap = local(spring, QTime(1, 59));
    // At 01:59 (UTC+1, 00:59 UTC), 03:00 comes right after the skipped hour: 01:00 UTC.
    QTest::newRow("spring, proposal after the gap") << beforeGap << qint64(0) << 3 << 0 << utc(spring, QTime(1, 0));
    // 02:30 does not exist that day; it is read with the offset from before the jump, UTC+1,
    // giving 01:30 UTC.
    QTest::newRow("spring, a skipped time as before the jump") << beforeGap << qint64(0) << 2 << 30
                                                               << utc(spring, QTime(1, 30));
}

void TestSampleTaskRules::syncStart()
{
    QFETCH(QDateTime, pcNow);
    QFETCH(qint64, offset);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(QDateTime, planned);

    const QDateTime now = instrumentClock(pcNow, qint32(offset));
    const QDateTime earliest = earliestSyncStart(now);
    QCOMPARE(earliest.time().second(), 0);
    // Checked on every row: the earliest start is a whole minute, more than 30 s and at most 90 s
    // ahead.
    QVERIFY(now.secsTo(earliest) > 30 && now.secsTo(earliest) <= 90);
    const QDateTime moment = syncStartMoment(now, hour, minute);
    const QDateTime start = moment < earliest ? earliest : moment;
    QCOMPARE(start.toUTC(), planned);
    // plannedStartTime gives epoch seconds as qint32; for these dates that equals the plan's UTC
    // seconds.
    QCOMPARE(plannedStartTime(start), qint32(planned.toSecsSinceEpoch()));
    // Only a kept choice is checked: the moment must still count as the one shown for that hour
    // and minute at now.
    if (start == moment)
        QVERIFY(syncStartStillShown(moment, now, hour, minute));
}

// A moment chosen before midnight is still the one shown after it (and has passed); one that the
// instrument's clock, set back, puts more than a day ahead is not.
void TestSampleTaskRules::syncStartShownOverMidnight()
{
    const QDate may6(2024, 5, 6);
    // At 23:54:30, 23:56 falls on the same day.
    const QDateTime chosen = syncStartMoment(local(may6, QTime(23, 54, 30)), 23, 56);
    QCOMPARE(chosen, local(may6, QTime(23, 56)));
    const QDateTime afterMidnight = local(may6.addDays(1), QTime(0, 0, 30));
    // 30 s past midnight, with 23:56 still chosen, the moment stays on 6 May rather than moving to
    // 7 May.
    QVERIFY(syncStartStillShown(chosen, afterMidnight, 23, 56));
    QVERIFY(chosen < earliestSyncStart(afterMidnight));
    // A different minute is not the shown choice.
    QVERIFY(!syncStartStillShown(chosen, afterMidnight, 23, 57));
    QVERIFY(!syncStartStillShown(chosen, local(may6.addDays(-1), QTime(22, 0)), 23, 56));

    const QDateTime late(QDate(2040, 1, 1), QTime(0, 0), Qt::UTC); // beyond 2038: truncated to 32 bits
    // The 2040 seconds exceed the qint32 maximum, so the expected value keeps the low 32 bits,
    // which read as a negative qint32.
    QCOMPARE(plannedStartTime(late), qint32(quint32(late.toSecsSinceEpoch())));
}

// Runs every slot with a QCoreApplication; no GUI is created.
QTEST_GUILESS_MAIN(TestSampleTaskRules)
#include "tst_sample_task_rules.moc"
