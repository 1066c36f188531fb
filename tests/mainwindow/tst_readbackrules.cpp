/*
 * Tests the read-back rules: the export request text, parsing of a station's configuration text
 * against the current gain tables, the plan that takes a station's groups block by block and
 * settles them against recordings already stored, the closing report and the developer password.
 * Helpers build the instrument's text from a head and per-group blocks, and turn Sampling rows
 * into SampleInfo lists, stored recording files in a temporary folder and channel blocks. A plan
 * is used in a fixed order: start with the groups and the stored index, take each used channel for
 * the current group index, check whole, settle, then next.
 */
#include "common/Global_Constants.h"
#include "mainwindow/DeveloperPassword.h"
#include "mainwindow/ReadBackGroups.h"
#include "mainwindow/ReadBackReport.h"
#include "mainwindow/RunTransferRules.h"
#include "mainwindow/StationConfigText.h"

#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

// The gain code and gain lists of the present hardware; every parse call gets them so that CHnGain
// codes become gains.
const GainTables currentHardware{lowRateGainCodeList, lowRateGainList, highRateGainCodeList, highRateGainList};

QByteArray head(const QByteArray &projectNum = "P-7", const QByteArray &line = "3", const QByteArray &station = "12.5")
{
    // ProjectNum keeps spaces around its value, so matches("P-7", ...) passing in
    // stationTextFields shows the padding is ignored.
    return "MachineID=" "321\r\n" "ProjectNum=  " + projectNum + " \r\n" "LineNum=" + line + "\r\n"
           "StationNum=" + station + "\r\n" "GPS_Latitude=30.5\r\n" "GPS_Longtitude=114.25\r\n"
           "GPS_Elevation=-12\r\n";
}

// One block in the instrument's layout: gains before the rate.
QByteArray block(int group, int rate, int eCode, int hCode, int seconds, int mode = 1)
{
    // QString::arg fills the lowest placeholder first: %1 group, %2 eCode for CH3 to CH5, %3 hCode
    // for CH1 and CH2, %4 rate, %5 seconds, %6 mode. Only CH1, CH3 and CH5 are in use,
    // PoleDistance2 is padded and PoleDistance3 is not a number.
    return QString("GroupID=%1\r\nCH1ChannelIsUse=1\r\nCH2ChannelIsUse=0\r\nCH3ChannelIsUse=1\r\n"
                   "CH4ChannelIsUse=0\r\nCH5ChannelIsUse=1\r\nCH1InputNum=HX-01\r\nCH2InputNum=HY-02\r\n"
                   "CH3InputNum=E2\r\nCH4InputNum=E1\r\nCH5InputNum=E0\r\nCH1Gain=%3\r\nCH2Gain=%3\r\n"
                   "CH3Gain=%2\r\nCH4Gain=%2\r\nCH5Gain=%2\r\nPoleDistance1=50\r\nPoleDistance2= 60.5 \r\n"
                   "PoleDistance3=x\r\nInputShortCircuit=1\r\nOnLineSelect=1\r\nSampleRate=%4\r\n"
                   "SampleTime=%5\r\nSampleStartTime=1700000000\r\nElectrodeType=1\r\nChopper=1\r\n"
                   "WatchMachineMode=%6\r\n")
        .arg(group).arg(eCode).arg(hCode).arg(rate).arg(seconds).arg(mode)
        .toUtf8();
}

// A group's rate, start time, samples, length and instrument; the groups record Hx, Hy, E0 and
// E1. Groups and recordings of one samples number hold the same bytes; a stored recording of
// samples 0 has files that cannot be read. A stored one knows its start to the second, or only as
// the local time its file shows, and may hold some of the group's channels only (data-connection
// bits: 1 Hx, 2 Hy, 8 E1, 16 E0).
struct Sampling
{
    // Becomes SampleRate of the group and sizes its blocks.
    int rate;
    // Becomes SampleStartTime, in seconds.
    int startTime;
    // Picks the byte content of the blocks and files; 0 leaves a stored recording's files
    // unwritten.
    int samples = 1;
    int seconds = 1;
    int machine = 7;
    bool exactStart = true;
    // Bit n is data connection n; the default leaves out bit 4, connection 2.
    unsigned channels = 1 | 2 | 8 | 16;
};

// Only rate, length, start time and instrument come from each row; samples, exactStart and
// channels are left to the callers that need them.
QList<SampleInfo> recordings(const QList<Sampling> &samplings)
{
    QList<SampleInfo> list;
    for (const Sampling &sampling : samplings) {
        SampleInfo info;
        CtrlParam &task = info.ctrlParam;
        task.HxChannelIsUse = task.HyChannelIsUse = task.E0ChannelIsUse = task.E1ChannelIsUse = true;
        task.SampleRate = sampling.rate;
        task.SampleTimeSecond = sampling.seconds;
        info.SampleStartTime = sampling.startTime;
        info.MachineID = sampling.machine;
        list << info;
    }
    return list;
}

// The block of a data connection of a recording, as long as its group needs.
QByteArray block(const Sampling &sampling, int channel)
{
    // Four bytes per sample, counted in 64 bits before the cast: 4000 Hz for 1 s gives 16000
    // bytes. The fill byte is samples * 8 + channel, so samples 1 fills connection 0 with 8 and
    // samples 2 with 16; rows differing in samples differ in every connection.
    return QByteArray(int(qint64(sampling.rate) * sampling.seconds * 4), char(sampling.samples * 8 + channel));
}

// The recordings, each channel in a file of its own under the folder.
StoredRecordingIndex storedRecordings(const QList<Sampling> &samplings, const QString &folder)
{
    // File names are folder/row_connection.ats, so rows never share a file.
    StoredRecordingIndex index;
    const QList<SampleInfo> infos = recordings(samplings);
    for (int i = 0; i < infos.size(); ++i) {
        const Sampling &sampling = samplings.at(i);
        // Channel paths start empty and grow only with the connections set in the row's mask.
        StoredRecording stored{infos.at(i), sampling.exactStart, {}, {}, {}};
        for (int channel = 0; channel < 5; ++channel) {
            if (!(sampling.channels & (1u << channel)))
                continue;
            stored.channelPaths << QString("%1/%2_%3.ats").arg(folder).arg(i).arg(channel);
            QFile file(stored.channelPaths.last());
            // With samples 0 the path is still listed but no file is written, which makes the
            // recording unreadable.
            if (sampling.samples > 0 && file.open(QIODevice::WriteOnly))
                file.write(block(sampling, channel));
        }
        index.add(stored);
    }
    return index;
}

// Hands the group asked for its blocks; then whether it is held.
bool receiveAndSettle(ReadBackGroups &plan, const Sampling &group, StoredRecordingIndex &index)
{
    // The same conversion the plan was started with, so taskUsesChannel sees the channels the plan
    // expects.
    const CtrlParam task = recordings({group}).first().ctrlParam;
    for (int channel = 0; channel < 5; ++channel) {
        const QByteArray samples = block(group, channel);
        // Any answer other than Keep, such as Ignored or Cut, ends with false before settle runs.
        if (taskUsesChannel(task, channel)
            && plan.take(channel, plan.groupIndex(), samples.constData(), samples.size()) != ReadBackGroups::Block::Keep)
            return false;
    }
    // settle is reached only when every used channel was kept; true means the group is held
    // already.
    return plan.whole() && plan.settle(index);
}

} // namespace

// Lets QList<Sampling> serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Sampling>)

class TestReadBackRules : public QObject
{
    Q_OBJECT

private slots:
    // A zone with summer time: its autumn hour is shown twice.
    void initTestCase()
    {
        // TZ must be set before tzset so the C library's local time conversions use this zone's
        // rules; the local-time-only rows of groupsToStore depend on it.
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void requestText_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("line");
        QTest::addColumn<double>("station");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("whole") << "P1" << 3 << 100.0 << QByteArray("ProjectID=P1\r\nLineNum=3\r\nStationNum=100\r\n");
        QTest::newRow("fraction") << "A B" << -2 << 12.5 << QByteArray("ProjectID=A B\r\nLineNum=-2\r\nStationNum=12.5\r\n");
        // The expected station text has six significant digits: 1234567 becomes 1.23457e+06 and
        // 100.0 loses its fraction.
        QTest::newRow("six digits") << "x" << 0 << 1234567.0 << QByteArray("ProjectID=x\r\nLineNum=0\r\nStationNum=1.23457e+06\r\n");
    }
    void requestText()
    {
        QFETCH(QString, id);
        QFETCH(int, line);
        QFETCH(double, station);
        QFETCH(QByteArray, expected);
        QCOMPARE(exportRequestText(id, line, station), expected);
    }

    void stationTextFields()
    {
        // Two groups: codes 0x401 and 0x101 at 4000 Hz are expected to give gains 160 and 40,
        // codes 3 and 5 at 57800 Hz gains 100 and 500.
        const StationConfigText text = parseStationConfigText(
            head() + block(1, 4000, 0x401, 0x101, 3725) + block(2, 57800, 3, 5, 12), currentHardware);
        QVERIFY(text.rejection.isEmpty());
        QCOMPARE(text.station.MachineID, 321);
        QVERIFY(text.matches("P-7", 3, 12.5));
        QVERIFY(!text.matches("P-8", 3, 12.5));
        QVERIFY(!text.matches("P-7", 3, 12.0));
        QCOMPARE(text.station.GPS_Latitude, 30.5);
        QCOMPARE(text.station.GPS_Longtitude, 114.25);
        QCOMPARE(text.station.GPS_Elevation, -12.0);
        const QList<SampleInfo> &groups = text.station.sampleInfoList;
        QCOMPARE(groups.size(), 2);
        const SampleInfo &low = groups.at(0);
        QCOMPARE(low.MachineID, 321);
        QCOMPARE(low.LineNum, 3);
        QCOMPARE(low.StationNum, 12.5);
        QCOMPARE(low.ctrlParam.EGain, 160);
        QCOMPARE(low.ctrlParam.HGain, 40);
        // 3725 s splits into 1 h, 2 min and 5 s: 3600 + 120 + 5.
        QCOMPARE(low.ctrlParam.SampleTimeHour, 1);
        QCOMPARE(low.ctrlParam.SampleTimeMinute, 2);
        QCOMPARE(low.ctrlParam.SampleTimeSecond, 5);
        // CH1 to CH5 stand for Hx, Hy, E2, E1 and E0; the block uses CH1, CH3 and CH5.
        QVERIFY(low.ctrlParam.HxChannelIsUse && !low.ctrlParam.HyChannelIsUse && low.ctrlParam.E2ChannelIsUse);
        QVERIFY(!low.ctrlParam.E1ChannelIsUse && low.ctrlParam.E0ChannelIsUse);
        QCOMPARE(low.inputs.HxInputNum, QString("HX-01"));
        QCOMPARE(low.inputs.E0InputNum, QString("E0"));
        // PoleDistance1 to 3 go to E0, E1 and E2; the padded 60.5 is read, and the unreadable x
        // gives 0.
        QCOMPARE(low.ctrlParam.E0PoleDistance, 50.0);
        QCOMPARE(low.ctrlParam.E1PoleDistance, 60.5);
        QCOMPARE(low.ctrlParam.E2PoleDistance, 0.0);
        QCOMPARE(low.SampleStartTime, 1700000000);
        QCOMPARE(low.ctrlParam.ElectrodeType, 1);
        QCOMPARE(low.ctrlParam.Chopper, 1);
        QCOMPARE(low.WatchMachineMode, 1);
        const SampleInfo &high = groups.at(1);
        QCOMPARE(high.ctrlParam.EGain, 100);
        QCOMPARE(high.ctrlParam.HGain, 500);
        QCOMPARE(high.ctrlParam.SampleRate, 57800);
    }

    void stationTextGroups_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("groups");
        QTest::addColumn<int>("firstRate");
        QTest::newRow("no group") << QByteArray("SampleRate=4000\r\n") << 0 << 0;
        // SampleRate before any GroupID belongs to no group, so the one group keeps rate 0.
        QTest::newRow("keys before first group go to none")
            << QByteArray("SampleRate=4000\r\nGroupID=1\r\n") << 1 << 0;
        QTest::newRow("group number beyond the records")
            << QByteArray("GroupID=5\r\nSampleRate=4000\r\n") << 1 << 0;
        // Code 77 is in neither table; the test expects the first gain, checked as EGain 1.
        QTest::newRow("unknown code gives the first gain")
            << QByteArray("GroupID=1\r\nCH3Gain=77\r\nSampleRate=2000\r\n") << 1 << 2000;
        QTest::newRow("short text") << QByteArray() << 0 << 0;
    }
    void stationTextGroups()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, groups);
        QFETCH(int, firstRate);
        // An empty body stands for text without the head or any line break, which yields no group.
        const StationConfigText text = parseStationConfigText(body.isEmpty() ? QByteArray("MachineID=1") : head() + body,
                                                              currentHardware);
        const QList<SampleInfo> &parsed = text.station.sampleInfoList;
        QCOMPARE(parsed.size(), groups);
        if (groups > 0) {
            QCOMPARE(parsed.first().ctrlParam.SampleRate, firstRate);
            // Only the row with a rate checks the gain, the unknown-code row.
            if (firstRate > 0)
                QCOMPARE(parsed.first().ctrlParam.EGain, 1);
        }
    }

    void stationTextRejected_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("rejected");
        // Rate 250, length 66 and mode 5 pass; each row below breaks one of them, and one bad
        // group rejects the whole text.
        QTest::newRow("valid") << block(1, 250, 0x100, 0x100, 66, 5) << false;
        QTest::newRow("rate not offered") << block(1, 3000, 0x100, 0x100, 66) << true;
        QTest::newRow("rate zero") << block(1, 0, 0x100, 0x100, 66) << true;
        QTest::newRow("negative duration") << block(1, 4000, 0x100, 0x100, -1) << true;
        QTest::newRow("mode past the list") << block(1, 4000, 0x100, 0x100, 66, 6) << true;
        QTest::newRow("negative mode") << block(1, 4000, 0x100, 0x100, 66, -1) << true;
        QTest::newRow("second group bad") << block(1, 4000, 0x100, 0x100, 66) + block(2, 1, 0, 0, 6) << true;
    }
    void stationTextRejected()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, rejected);
        // A non-empty rejection text means rejected.
        QCOMPARE(!parseStationConfigText(head() + body, currentHardware).rejection.isEmpty(), rejected);
    }

    void sensorNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("kept");
        // The placeholder the parser puts in place of a name it refuses.
        const QString unset = QString::fromUtf8("未设置");
        QTest::newRow("plain") << QByteArray("MT-50_1") << "MT-50_1";
        QTest::newRow("chinese") << QByteArray("磁棒1") << QString::fromUtf8("磁棒1");
        QTest::newRow("empty") << QByteArray() << unset;
        QTest::newRow("slash") << QByteArray("a/b") << unset;
        QTest::newRow("backslash") << QByteArray("a\\b") << unset;
        QTest::newRow("dots") << QByteArray("..") << unset;
        QTest::newRow("space") << QByteArray("HX 1") << unset;
        QTest::newRow("tab") << QByteArray("HX\t1") << unset;
        QTest::newRow("control") << QByteArray("HX\x01") << unset;
    }
    void sensorNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, kept);
        const StationConfigText text =
            parseStationConfigText(head() + "GroupID=1\r\nCH2InputNum=" + name + "\r\n", currentHardware);
        QCOMPARE(text.station.sampleInfoList.first().inputs.HyInputNum, kept);
    }

    // The groups the project lacks, by instrument, rate, length and start time, then by their
    // samples: "W" to store, "H" held already, "D" stored although the project may hold it.
    void groupsToStore_data()
    {
        QTest::addColumn<QList<Sampling>>("groups");
        QTest::addColumn<QList<Sampling>>("stored");
        QTest::addColumn<QString>("states");
        // Three groups with distinct rates, starts and samples numbers.
        const QList<Sampling> run{{4000, 100, 1}, {1000, 200, 2}, {500, 300, 3}};
        QTest::newRow("nothing stored") << run << QList<Sampling>() << "WWW";
        QTest::newRow("all stored") << run << run << "HHH";
        QTest::newRow("run lost its middle group") << run << QList<Sampling>{{4000, 100, 1}, {500, 300, 3}} << "HWH";
        // One second off in start time is another group, even with the same rate and samples.
        QTest::newRow("same rate, another time") << run << QList<Sampling>{{1000, 201, 2}} << "WWW";
        QTest::newRow("a group split over stations")
            << QList<Sampling>{{4000, 100}}
            << QList<Sampling>{{4000, 100, 1, 1, 7, true, 1 | 2 | 16}, {4000, 100, 1, 1, 7, true, 1 | 2 | 8}} << "H";
        // A clock that does not run stamps every group with one second.
        QTest::newRow("clock stuck: another station's samples")
            << QList<Sampling>{{4000, 946684800, 2}, {1000, 946684800, 2}} << QList<Sampling>{{4000, 946684800, 1}}
            << "WW";
        QTest::newRow("clock stuck: a piece of another station's")
            << QList<Sampling>{{4000, 946684800, 2}} << QList<Sampling>{{4000, 946684800, 1, 1, 7, true, 1 | 2 | 16}}
            << "W";
        QTest::newRow("clock reset: same start and rate, other lengths")
            << QList<Sampling>{{4000, 100, 1, 2}, {4000, 100, 2, 4}} << QList<Sampling>{{4000, 100, 2, 4}} << "WH";
        QTest::newRow("another instrument at the same moment")
            << QList<Sampling>{{4000, 100, 1, 1, 7}} << QList<Sampling>{{4000, 100, 1, 1, 8}} << "W";
        QTest::newRow("two groups alike, one stored")
            << QList<Sampling>{{4000, 100, 1}, {4000, 100, 2}} << QList<Sampling>{{4000, 100, 2}} << "WH";
        QTest::newRow("held recording unreadable") << QList<Sampling>{{4000, 100, 1}} << QList<Sampling>{{4000, 100, 0}}
                                                   << "D";
        QTest::newRow("one unreadable, another the group")
            << QList<Sampling>{{4000, 100, 1}} << QList<Sampling>{{4000, 100, 0}, {4000, 100, 1}} << "H";
        // 02:30 local is shown twice on 2023-10-29 in Berlin: a file that keeps the local time
        // only names both; the samples tell which.
        QTest::newRow("hour shown twice, local time only")
            << QList<Sampling>{{4000, 1698543000, 1}, {4000, 1698539400, 2}}
            << QList<Sampling>{{4000, 1698539400, 2, 1, 7, false}} << "WH";
        QTest::newRow("hour shown twice, seconds kept")
            << QList<Sampling>{{4000, 1698543000, 1}, {4000, 1698539400, 2, 2}}
            << QList<Sampling>{{4000, 1698539400, 1}, {4000, 1698543000, 2, 2}} << "WW";
        QTest::newRow("local time only, outside the repeated hour")
            << QList<Sampling>{{4000, 1698546600, 1}, {4000, 1700000000, 2}}
            << QList<Sampling>{{4000, 1698543000, 1, 1, 7, false}, {4000, 1700000000, 2, 1, 7, false}} << "WH";
    }
    void groupsToStore()
    {
        QFETCH(QList<Sampling>, groups);
        QFETCH(QList<Sampling>, stored);
        QFETCH(QString, states);
        // The folder and the recording files live until the end of the test function.
        QTemporaryDir folder;
        StoredRecordingIndex index = storedRecordings(stored, folder.path());
        ReadBackGroups plan;
        // The index must be built before start so settle can compare against it.
        plan.start(recordings(groups), index);
        QString seen;
        for (int i = 0; i < groups.size(); ++i) {
            const bool held = receiveAndSettle(plan, groups.at(i), index);
            const QString name = QString("第%1组（%2Hz）").arg(i + 1).arg(groups.at(i).rate);
            // A group not held is W unless a doubtful name contains its display name, group number
            // and rate, then D.
            seen += held ? 'H' : plan.doubtfulGroupNames().filter(name).isEmpty() ? 'W' : 'D';
            // next is called after every group, held or not, so groupIndex follows the list.
            plan.next();
        }
        QCOMPARE(seen, states);
        // Both W and D groups are kept; only H groups are named as held.
        QCOMPARE(plan.keptGroups().size(), states.count('W') + states.count('D'));
        QCOMPARE(plan.heldGroupNames().size(), states.count('H'));
        // The recording that could not be read is named, with the reason.
        const QString doubt = plan.doubtfulGroupNames().value(0);
        // The first doubtful name carries the reason and the native path of the folder only in
        // rows with a D.
        QCOMPARE(doubt.contains("（线0点0的记录无法读取：" + QDir::toNativeSeparators(folder.path())), states.contains('D'));
    }

    // What a read-back stores is held from then on by the samples it came with: the same group
    // met again (a station listed twice) is not stored twice, another one of the same second is.
    void storedGroupsHeldByTheirSamples()
    {
        StoredRecordingIndex index;
        ReadBackGroups plan;
        // Three passes: the first stores samples 1 (index empty), the second meets it again and
        // holds it, the third stores samples 2; two recordings result.
        for (int samples : {1, 1, 2}) {
            const Sampling group{4000, 946684800, samples};
            plan.start(recordings({group}), index);
            QCOMPARE(receiveAndSettle(plan, group, index), samples == 1 && index.size() > 0);
            // Adding what was kept is what lets the next pass find the same samples.
            index.add(plan.keptRecordings());
        }
        QCOMPARE(index.size(), 2);
    }

    // Only the group asked for counts, each channel once; a short block cuts its group.
    void blocksMatchedByGroupIndex()
    {
        using Block = ReadBackGroups::Block;
        QList<SampleInfo> groups = recordings({{4000, 100}, {1000, 200}});
        for (SampleInfo &group : groups) // Hx and Hy only: data connections 0 and 1
            group.ctrlParam.E0ChannelIsUse = group.ctrlParam.E1ChannelIsUse = false;
        ReadBackGroups plan;
        // An empty index: nothing is held, so full groups are kept.
        plan.start(groups, {});
        const QByteArray bytes(16000, 'x');
        const char *data = bytes.constData();
        // Group indexes count from 1; a block for index 2 is ignored while group 1 is current.
        QCOMPARE(plan.take(0, 2, data, 16000), Block::Ignored); // the next group's
        QCOMPARE(plan.take(4, 1, nullptr, 0), Block::Ignored);  // an unused channel
        QCOMPARE(plan.take(0, 1, data, 16000), Block::Keep);
        QCOMPARE(plan.take(0, 1, data, 16000), Block::Ignored); // a repeat
        QVERIFY(!plan.whole());
        QCOMPARE(plan.take(1, 1, data, 16000), Block::Keep);
        QVERIFY(plan.whole());
        QVERIFY(plan.next());
        QCOMPARE(plan.groupIndex(), 2);
        QCOMPARE(plan.take(1, 1, data, 16000), Block::Ignored); // the group before, sent again
        // 1000 Hz for 1 s needs 4000 bytes; 3968 is short and cuts the group.
        QCOMPARE(plan.take(0, 2, data, 3968), Block::Cut);
        // After a cut the group's other channel is ignored, yet whole and cut are both true.
        QCOMPARE(plan.take(1, 2, data, 4000), Block::Ignored);
        QVERIFY(plan.whole() && plan.cut());
        // next returns false after the last group.
        QVERIFY(!plan.next());
        QCOMPARE(plan.keptGroups().size(), 1);
        QCOMPARE(plan.keptGroups().first().ctrlParam.SampleRate, 4000);
        QCOMPARE(plan.cutGroupNames(), QStringList{"第2组（1000Hz）"});
    }

    // The end of a read-back names every chosen station that was not read, never success; one
    // that ends early says what was saved before.
    void closingReport()
    {
        ReadBackReport report;
        // Stations are line and station pairs; each must be saved, held or reported.
        report.start({{3, 100}, {3, 200}, {5, 1}});
        report.saved(3, 100, 2);
        report.held(3, 200);
        QCOMPARE(report.shortfall(), QString("数据导出完成，1个测点没有读回：\n线5点1 未读取"));
        report.held(5, 1);
        // Once every chosen station is saved or held the shortfall is empty.
        QCOMPARE(report.shortfall(), QString());
        report.start({{3, 100}, {3, 200}});
        report.saved(3, 100, 1);
        report.cutGroups(3, 200, {"第2组（1000Hz）"});
        report.unsaved(3, 200, "磁盘已满");
        // The message is followed by stations saved with their group counts, the failed save with
        // its reason, and the cut groups.
        QCOMPARE(report.endedEarly("数据传输超时，数据导出已中止！"),
                 QString("数据传输超时，数据导出已中止！\n已保存1个测点：\n线3点100（1个频组）\n1个测点保存失败！\n"
                         "线3点200 磁盘已满\n1个频组数据不完整，未保存：\n线3点200第2组（1000Hz）"));
        report.start({{3, 100}, {3, 200}});
        report.unreadGroups(3, 100, {"第2组（1000Hz）", "第3组（500Hz）"});
        report.saved(3, 100, 1);
        // Stations never reached and groups not read back are listed under the stations saved.
        QCOMPARE(report.endedEarly("网络断开！"),
                 QString("网络断开！\n已保存1个测点：\n线3点100（1个频组）\n1个测点没有读回：\n线3点200 未读取\n"
                         "2个频组没有读回：\n线3点100第2组（1000Hz）\n线3点100第3组（500Hz）"));
        report.start({{3, 100}});
        // With nothing done the message stands alone.
        QCOMPARE(report.endedEarly("数据导出已取消！"), QString("数据导出已取消！"));
    }

    void developerPassword()
    {
        const QByteArray salt("test-salt");
        // Built from a salt and the hex digest of the password under that salt; only the exact
        // text matches, not a prefix, trailing space or other case.
        const DeveloperPassword injected(salt, DeveloperPassword::digestOf(salt, "open sesame").toHex());
        QVERIFY(injected.matches("open sesame"));
        for (const char *wrong : {"", "open sesam", "open sesame ", "Open sesame"})
            QVERIFY2(!injected.matches(wrong), wrong);
        // A default-constructed password matches neither the test phrase nor an empty one.
        const DeveloperPassword builtIn;
        QVERIFY(!builtIn.matches("open sesame"));
        QVERIFY(!builtIn.matches(""));
    }
};

// Runs the tests with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestReadBackRules)
#include "tst_readbackrules.moc"
