// The instrument simulator on its own, seen through raw sockets: its frame codec, its fault
// script, the bytes each fault puts on the wire, and the command-line program.
#include "common/AMTMessageIds.h"
#include "common/Clock.h"
#include "tools/simulator/AMTSimulator.h"
#include "tools/simulator/SimChannelData.h"
#include "tools/simulator/SimEarth.h"
#include "tools/simulator/SimFault.h"
#include "tools/simulator/SimFrameReader.h"
#include "tools/simulator/SimHost.h"
#include "tools/simulator/SimStationTask.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Header written out by hand: ID, length, ID xor length, checksum, all big-endian.
const QByteArray statusRequest = QByteArray::fromHex("aa55000800000000aa55000800000000");

// A client that gathers everything the simulator sends on one port.
class RawClient
{
public:
    // Connects at once; the hooks, bound to the socket with no context object, fill received and
    // closed only while the event loop runs, as it does inside the waits.
    explicit RawClient(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Both waits spin the event loop for up to five seconds; without that neither the connection
    // nor any read would make progress.
    bool waitConnected() { return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000); }
    // At least the count, not exactly it: where a reply must match exactly, received is compared
    // afterwards.
    bool waitFor(int bytes) { return QTest::qWaitFor([&] { return received.size() >= bytes; }, 5000); }

    QTcpSocket socket;
    QByteArray received;
    // Set by disconnected, which a connection that was refused and never established does not
    // emit, so it stays false then.
    bool closed = false;
};

// The bytes expected of the garbage fault: for 5 they are 00 01 02 03 and then AA; a count of 0 or
// 1 still gives the single AA byte.
QByteArray garbage(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count - 1; ++i)
        bytes += char(i);
    return bytes + '\xAA';
}

} // namespace

// Slots either call the simulator's parts directly, start an AMTSimulator in this process on base
// 0 and read its basePort, or run the built program at AMT_SIMULATOR_PATH.
class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    // Status replies carry the clock: pinned for every row and its data.
    void initTestCase() { Clock::set(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)); }
    // Undoes the pinned clock so that nothing run after the suite sees it.
    void cleanupTestCase() { Clock::reset(); }

    void encoder();
    // Each _data slot feeds rows to the slot of the same name, which takes them with QFETCH.
    void reader_data();
    void reader();
    void faultScript_data();
    void faultScript();
    void faultsOnTheWire_data();
    void faultsOnTheWire();
    void refusedPort();
    void lagDoesNotAddUp();
    void networkReset();
    void stationTaskText();
    void gainCodes_data();
    void gainCodes();
    void earthBlocksOnTheWire_data();
    void earthBlocksOnTheWire();
    void journalStaysBoundedOverManyStations();
    void commandLine();
    void commandLineRejectsBadInput_data();
    void commandLineRejectsBadInput();
};

void TestSimulator::encoder()
{
    // An empty payload gives the bare 16-byte header, which must equal the hand-written request.
    QCOMPARE(SimFrameCodec::encode(AMT_CMD_MACHINE_STATUS, QByteArray()), statusRequest);
    // The payload follows the 16-byte header as given.
    QCOMPARE(SimFrameCodec::encode(AMT_CMD_STRING, "abc"), QByteArray::fromHex("aa55001200000003aa55001100636261616263"));
    // Five bytes: one whole word and a last byte padded with zeros.
    QCOMPARE(SimFrameCodec::checksum(QByteArray::fromHex("0102030405")), 0x04030201u ^ 0x05u);
}

// Each row feeds its chunks to one reader in order and names the raw frames expected out of it and
// the bytes it must have skipped.
void TestSimulator::reader_data()
{
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<int>("skipped");

    // a carries a 4-byte payload, so it is 20 bytes long; b carries 5.
    const QByteArray a = SimFrameCodec::encode(AMT_CMD_SAMPLE_START, "task");
    const QByteArray b = SimFrameCodec::encode(AMT_CMD_STRING, "xyz12");
    QByteArray badCheck = a;
    // Flips one bit in the header's check word, bytes 8 to 11, so the header fails its check.
    badCheck[11] = char(badCheck[11] ^ 1);
    QByteArray badSum = a;
    // Flips one bit in the checksum word, bytes 12 to 15.
    badSum[15] = char(badSum[15] ^ 1);
    QByteArray noSum = a;
    // A zeroed checksum word is taken as no checksum at all, so the "no checksum given" row
    // expects this frame to come through.
    noSum.replace(12, 4, QByteArray(4, '\0'));
    // A header alone that announces a length far beyond any frame; the reader must skip it instead
    // of waiting for that many bytes.
    QByteArray huge = SimFrameCodec::header(AMT_CMD_STRING, 0x7FFFFFF0, 0);

    QTest::newRow("two frames") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b} << 0;
    // The four bytes of "junk" are skipped and the frame behind them found.
    QTest::newRow("garbage first") << QList<QByteArray>{"junk" + a} << QList<QByteArray>{a} << 4;
    // The trailing AA may start a frame, so it is held until the next chunk; only the two z bytes
    // count as skipped, and a.mid(1) completes the frame.
    QTest::newRow("lone AA kept") << QList<QByteArray>{"zz\xAA", a.mid(1)} << QList<QByteArray>{a} << 2;
    // Cuts at 1, 10 and 19, inside the header and inside the payload; the frame still comes out
    // once.
    QTest::newRow("split everywhere") << QList<QByteArray>{a.left(1), a.mid(1, 9), a.mid(10, 9), a.mid(19)}
                                      << QList<QByteArray>{a} << 0;
    // The whole bad frame counts as skipped, and b behind it still comes through.
    QTest::newRow("bad header check") << QList<QByteArray>{badCheck + b} << QList<QByteArray>{b} << badCheck.size();
    QTest::newRow("bad checksum") << QList<QByteArray>{badSum + b} << QList<QByteArray>{b} << badSum.size();
    QTest::newRow("no checksum given") << QList<QByteArray>{noSum} << QList<QByteArray>{noSum} << 0;
    // Here the skipped count is the header's 16 bytes only, since no body was ever sent.
    QTest::newRow("absurd length") << QList<QByteArray>{huge + b} << QList<QByteArray>{b} << huge.size();
}

void TestSimulator::reader()
{
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(int, skipped);

    SimFrameReader reader;
    QList<QByteArray> found;
    for (const QByteArray& chunk : chunks) {
        reader.append(chunk);
        SimFrame frame;
        QByteArray raw;
        // next yields each complete frame buffered so far; its payload must equal the raw frame
        // past its 16-byte header.
        while (reader.next(&frame, &raw)) {
            QCOMPARE(frame.payload, raw.mid(16));
            found.append(raw);
        }
    }
    QCOMPARE(found, frames);
    // The skipped count is checked once, after every chunk.
    QCOMPARE(reader.skippedBytes(), qint64(skipped));
}

// The expected text is the message ID in eight hex digits, the port (or any), the nth count and
// the fault's own description; an empty text means the line must be refused.
void TestSimulator::faultScript_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("described"); // empty: the line is refused

    // Unstated port and nth: any port and the first occurrence, shown as 1.
    QTest::newRow("plain") << "msg=MACHINE_STATUS fault=drop" << "0xaa550008 any 1 drop";
    // nth=all is shown as 0, control as port 0, and sub leaves no trace in the described text.
    QTest::newRow("everything") << "msg=NOTIFY sub=0x05 on=control nth=all fault=split arg=1,7"
                                << "0xaa550000 0 0 split(1,7)";
    QTest::newRow("data port") << "msg=TRANSFORM_DATA on=data3 nth=2 fault=disconnect arg=100"
                               << "0xaa550005 4 2 disconnect(100)";
    // A message given by number is taken as it stands, here on the log port, shown as 6.
    QTest::newRow("by number") << "msg=0xAA550011 on=log fault=short" << "0xaa550011 6 1 short";
    // Without msg the ID is zero: the rule is about the port, not a message.
    QTest::newRow("refused port") << "on=data1 fault=refuse" << "0x00000000 2 1 refuse";
    QTest::newRow("slow link") << "on=control nth=all fault=lag arg=15000" << "0x00000000 0 0 lag(15000)";
    QTest::newRow("network reset") << "msg=EXPORT_DATA on=data1 fault=reset arg=100,3000"
                                   << "0xaa55000b 2 1 reset(100,3000)";
    // Each row from here on must be refused with a non-empty error.
    QTest::newRow("unknown message") << "msg=STATUS fault=drop" << "";
    QTest::newRow("unknown port") << "msg=NOTIFY on=data5 fault=drop" << "";
    QTest::newRow("unknown fault") << "msg=NOTIFY fault=explode" << "";
    QTest::newRow("no fault") << "msg=NOTIFY nth=2" << "";
    QTest::newRow("nth zero") << "msg=NOTIFY nth=0 fault=drop" << "";
    QTest::newRow("negative argument") << "msg=NOTIFY fault=delay arg=-5" << "";
}

void TestSimulator::faultScript()
{
    QFETCH(QString, line);
    QFETCH(QString, described);

    SimFault fault;
    QString error;
    const bool ok = SimFault::parse(line, &fault, &error);
    QCOMPARE(ok, !described.isEmpty());
    if (!ok) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // AnyPort is printed as "any", other ports as their number.
    const QString port = fault.port == SimFault::AnyPort ? "any" : QString::number(fault.port);
    QCOMPARE(QString("0x%1 %2 %3 %4").arg(fault.id, 8, 16, QChar('0')).arg(port).arg(fault.nth).arg(fault.describe()),
             described);

    SimFaultPlan plan;
    QVERIFY(!plan.load("# faults\n\n" + line + "\nmsg=NOTIFY\n", &error));
    QVERIFY2(error.startsWith("line 4"), qPrintable(error));
}

void TestSimulator::faultsOnTheWire_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QByteArray>("firstReply"); // as it travels; the second one is clean
    QTest::addColumn<bool>("closes");

    // A simulator built here only to produce the clean status reply; the rows rely on the test's
    // own simulator sending the same record.
    AMTSimulator sim;
    const QByteArray clean = SimFrameCodec::encode(AMT_CMD_MACHINE_STATUS, sim.statusRecord());
    QByteArray badSum = clean;
    // The checksum word at bytes 12 to 15 is xored with a fixed pattern; the rest of the frame is
    // unchanged.
    SimFrameCodec::writeBigEndian(badSum.data() + 12, SimFrameCodec::readBigEndian(clean.constData() + 12) ^ 0x01020304);
    QByteArray badHeader = clean;
    // One byte of the header's check word is altered.
    badHeader[11] = char(badHeader[11] ^ 0x5A);
    QByteArray absurd = clean;
    // Bytes 4 to 11 are replaced with the fixed bytes expected of the absurd fault with arg 256,
    // while the payload stays.
    absurd.replace(4, 8, QByteArray::fromHex("00000100aa550108"));

    // The rule names another message, so the status reply arrives untouched.
    QTest::newRow("clean") << "msg=SYSTEM_INFO fault=drop" << clean << false;
    QTest::newRow("drop") << "msg=MACHINE_STATUS fault=drop" << QByteArray() << false;
    // Delay and lag change only when the bytes arrive, so the bytes themselves stay clean.
    QTest::newRow("delay") << "msg=MACHINE_STATUS fault=delay arg=30" << clean << false;
    QTest::newRow("lag") << "msg=MACHINE_STATUS fault=lag arg=30" << clean << false;
    QTest::newRow("duplicate") << "msg=MACHINE_STATUS fault=duplicate" << clean + clean << false;
    QTest::newRow("garbage") << "msg=MACHINE_STATUS fault=garbage arg=5" << garbage(5) + clean << false;
    QTest::newRow("bad checksum") << "msg=MACHINE_STATUS fault=badchecksum" << badSum << false;
    QTest::newRow("bad header") << "msg=MACHINE_STATUS fault=badheader" << badHeader << false;
    // Split and glue change how the bytes are cut into writes, not the bytes, so the client sees
    // the clean reply.
    QTest::newRow("split") << "msg=MACHINE_STATUS fault=split arg=1,7,30" << clean << false;
    QTest::newRow("glue") << "msg=MACHINE_STATUS fault=glue" << clean << false;
    // short sends a properly framed reply that holds only the first 4 bytes of the record.
    QTest::newRow("short") << "msg=MACHINE_STATUS fault=short arg=4"
                           << SimFrameCodec::encode(AMT_CMD_MACHINE_STATUS, sim.statusRecord().left(4)) << false;
    QTest::newRow("absurd") << "msg=MACHINE_STATUS fault=absurd arg=256" << absurd << false;
    // The connection closes after the first 10 bytes of the reply.
    QTest::newRow("disconnect") << "msg=MACHINE_STATUS fault=disconnect arg=10" << clean.left(10) << true;
    // nth=2 hits the second reply, so the first arrives clean and the check below expects nothing
    // after it.
    QTest::newRow("second only") << "msg=MACHINE_STATUS nth=2 fault=drop" << clean << false;
}

// Two status requests in a row: the rule touches the first reply only.
void TestSimulator::faultsOnTheWire()
{
    QFETCH(QString, rule);
    QFETCH(QByteArray, firstReply);
    QFETCH(bool, closes);

    AMTSimulator sim;
    QString error;
    QVERIFY(sim.faults().load(rule, &error));
    QVERIFY(sim.start(0));
    RawClient client(sim.basePort());
    QVERIFY(client.waitConnected());
    // Both requests go in one write, so the rule meets two replies in a row.
    client.socket.write(statusRequest + statusRequest);
    const QByteArray clean = SimFrameCodec::encode(AMT_CMD_MACHINE_STATUS, sim.statusRecord());
    // For a closing fault only the bytes before the cut may arrive.
    if (closes) {
        QTRY_VERIFY_WITH_TIMEOUT(client.closed, 5000);
        QCOMPARE(client.received, firstReply);
        return;
    }
    // With second-only the dropped second reply leaves just the clean first; otherwise the faulted
    // first reply is followed by a clean second.
    const QByteArray expected = rule.contains("nth=2") ? firstReply : firstReply + clean;
    QVERIFY(client.waitFor(expected.size()));
    QCOMPARE(client.received, expected);
    // Both requests are journaled, whatever happens to their replies.
    QCOMPARE(sim.journal().received(AMT_CMD_MACHINE_STATUS).size(), 2);
    // A hit reply is journaled as sent with its fault named, even when it was dropped; the first
    // reply's fault is empty only for the rule on another message and for second-only.
    const bool firstHit = !rule.contains("SYSTEM_INFO") && !rule.contains("nth=2");
    QCOMPARE(sim.journal().sent(AMT_CMD_MACHINE_STATUS).first().fault.isEmpty(), !firstHit);
}

// A refused port takes no connection while its rule is in the plan; the control port still
// answers, and once the rule is gone the port listens again from the next control frame on.
void TestSimulator::refusedPort()
{
    AMTSimulator sim;
    QString error;
    QVERIFY(sim.faults().load("on=data1 fault=refuse", &error));
    QVERIFY(sim.start(0));
    // data1, the port a rule with on=data1 refuses.
    const quint16 hy = quint16(sim.basePort() + SimFirstDataPort + 1);
    RawClient refused(hy);
    // Polls until the client reports the refusal.
    QTRY_COMPARE_WITH_TIMEOUT(refused.socket.error(), QAbstractSocket::ConnectionRefusedError, 5000);

    // The plan is cleared, then a status request is sent and at least a header's 16 bytes of reply
    // awaited, before data1 is tried again.
    sim.faults().clear();
    RawClient control(sim.basePort());
    QVERIFY(control.waitConnected());
    control.socket.write(statusRequest);
    QVERIFY(control.waitFor(16));
    RawClient accepted(hy);
    QVERIFY(accepted.waitConnected());
    // The simulator's own server must see data1 as connected too, not only the client.
    QTRY_VERIFY_WITH_TIMEOUT(sim.server().isConnected(SimFirstDataPort + 1), 5000);
}

// Every reply late by the lag, not each one behind the one before: three replies of a lag of
// 1.5 s come together, in order, after 1.5 s and well before 3 s.
void TestSimulator::lagDoesNotAddUp()
{
    AMTSimulator sim;
    QString error;
    QVERIFY(sim.faults().load("on=control nth=all fault=lag arg=1500", &error));
    QVERIFY(sim.start(0));
    RawClient client(sim.basePort());
    QVERIFY(client.waitConnected());
    QElapsedTimer clock;
    clock.start();
    client.socket.write(statusRequest + statusRequest + statusRequest);
    const QByteArray clean = SimFrameCodec::encode(AMT_CMD_MACHINE_STATUS, sim.statusRecord());
    QVERIFY(client.waitFor(3 * clean.size()));
    // A window of 1400 to 2800 ms: a lag that added up would need 4500 ms for the third reply, and
    // the low end leaves 100 ms of slack for timing.
    QVERIFY2(clock.elapsed() >= 1400 && clock.elapsed() < 2800, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(client.received, clean + clean + clean);
}

// The network drops a connection: the host's end is reset, the simulator still takes the port for
// connected, and the port takes no connection for the time given.
void TestSimulator::networkReset()
{
    AMTSimulator sim;
    QString error;
    // Cut after at most 10 bytes of the status reply and refuse the port for 300 ms, as the checks
    // below expect.
    QVERIFY(sim.faults().load("msg=MACHINE_STATUS fault=reset arg=10,300", &error));
    QVERIFY(sim.start(0));
    RawClient dropped(sim.basePort());
    QVERIFY(dropped.waitConnected());
    dropped.socket.write(statusRequest);
    QTRY_VERIFY_WITH_TIMEOUT(dropped.closed, 5000);
    // At most 10: the reset may throw away bytes that were already written.
    QVERIFY(dropped.received.size() <= 10);
    // The simulator is not told of the reset and still takes the control port for connected.
    QVERIFY(sim.server().isConnected(SimControlPort));
    // A new connection made during the hold-off is refused.
    RawClient refused(sim.basePort());
    QTRY_COMPARE_WITH_TIMEOUT(refused.socket.error(), QAbstractSocket::ConnectionRefusedError, 5000);
}

void TestSimulator::stationTaskText()
{
    // Mixes CRLF and LF endings; settings before the first GroupID make the station's key, and
    // each GroupID starts a new group.
    const QByteArray text = "MachineID=0\r\nProjectNum=P7\r\nLineNum=3\r\nStationNum=12\r\n"
                            "GroupID=4\nCH1ChannelIsUse=0\nCH3ChannelIsUse=1\nCH5ChannelIsUse=0\n"
                            "SampleRate=4000\nSampleTime=2\nOnLineSelect=0\nSampleStartTime=99\n"
                            "GroupID=5\nSampleRate=250\n";
    SimStationTask task;
    QVERIFY(SimStationTask::parse(text, &task));
    QCOMPARE(task.key.projectId, QString("P7"));
    QCOMPARE(task.key.line, 3);
    QCOMPARE(task.key.station, 12);
    QCOMPARE(task.groups.size(), 2);
    const SimGroupTask& g = task.groups.first();
    QCOMPARE(g.groupId, 4);
    // CH2 and CH4 are not mentioned and count as used; CH1 and CH5 are switched off.
    QCOMPARE(g.channels, (std::array<bool, 5>{{false, true, true, true, false}}));
    // 4000 samples per second for 2 s at 4 bytes each: 32000 bytes.
    QCOMPARE(g.blockBytes(10, 1 << 20), qint64(4000 * 2 * 4));
    QCOMPARE(task.groups.last().blockBytes(10, 1 << 20), qint64(10)); // no time: the fallback
    QVERIFY(!g.online);
    QCOMPARE(g.plannedStart, 99);
    QCOMPARE(g.watchMode, 1); // Vector when the text does not say
    // Without any GroupID the text is refused, while the next text, which has no station number
    // either, parses.
    QVERIFY(!SimStationTask::parse("MachineID=0\nLineNum=3\n", &task));

    // PoleDistance1 to 3 fill dipoleLengths, with the unstated second left 0; PoleDistance4 and
    // CH33Gain lie outside the arrays and are ignored.
    QVERIFY(SimStationTask::parse("GroupID=1\nPoleDistance1=100.5\nPoleDistance3=20\nPoleDistance4=9\n"
                                  "WatchMachineMode=3\nCH3Gain=1025\nCH33Gain=7\n",
                                  &task));
    QCOMPARE(task.groups.first().dipoleLengths, (std::array<double, 3>{{100.5, 0, 20}}));
    QCOMPARE(task.groups.first().watchMode, 3);
    QCOMPARE(task.groups.first().gainCodes, (std::array<int, 5>{{0, 0, 1025, 0, 0}}));

    // fromSelection reads ProjectID rather than ProjectNum, and 12.5 becomes station 12.
    const SimStationKey key = SimStationKey::fromSelection("ProjectID=P7\r\nLineNum=3\r\nStationNum=12.5\r\n");
    QVERIFY(key == (SimStationKey{"P7", 3, 12}));
}

void TestSimulator::gainCodes_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("gain");
    // Rows pair a sample rate and a gain code with the factor expected: low rates take the larger
    // codes, high rates small ones, and a code not recognised at its rate gives 1.
    QTest::newRow("low rate 0x100") << 4000 << 0x100 << 1;
    QTest::newRow("low rate 0x101") << 4000 << 0x101 << 40;
    QTest::newRow("low rate 0x1001") << 250 << 0x1001 << 640;
    QTest::newRow("high rate 3") << 57800 << 3 << 100;
    QTest::newRow("high rate 5") << 277780 << 5 << 500;
    QTest::newRow("low-rate code at a high rate") << 107530 << 0x101 << 1;
    QTest::newRow("unknown code") << 4000 << 0x4001 << 1;
}

// The host writes gain codes of the current hardware's lists; the samples need the factors.
void TestSimulator::gainCodes()
{
    QFETCH(int, rate);
    QFETCH(int, code);
    QFETCH(int, gain);
    SimStationTask task;
    QVERIFY(SimStationTask::parse(QString("GroupID=1\nSampleRate=%1\nCH2Gain=%2\n").arg(rate).arg(code).toUtf8(),
                                  &task));
    // gain(1) is CH2: indices count from zero.
    QCOMPARE(task.groups.first().gain(1), gain);
}

void TestSimulator::earthBlocksOnTheWire_data()
{
    QTest::addColumn<unsigned>("flat");
    QTest::newRow("every channel measured") << 0u;
    // Bit 3 stands for E1, the channel whose blocks go out on SimFirstDataPort + 3.
    QTest::newRow("E1 flat") << (1u << 3);
}

// With the earth on, a transfer carries the earth's blocks of the running group's task; a channel
// set flat carries one count throughout instead.
void TestSimulator::earthBlocksOnTheWire()
{
    QFETCH(unsigned, flat);
    AMTSimulator sim;
    sim.settings().flatChannels = flat;
    sim.settings().byteExactSamples = false;
    sim.settings().earthResistivity = 250;
    sim.settings().earthSeed = 9;
    // One millisecond of sampling keeps the run short.
    sim.settings().sampleMs = 1;
    QVERIFY(sim.start(0));
    RawClient control(sim.basePort());
    QVERIFY(control.waitConnected());
    std::vector<std::unique_ptr<RawClient>> data;
    // One client per data port, five in all, each connected before sampling starts.
    for (int c = 0; c < 5; ++c) {
        data.push_back(std::make_unique<RawClient>(quint16(sim.basePort() + SimFirstDataPort + c)));
        QVERIFY(data.back()->waitConnected());
    }

    // Channels 1 and 4 are used, at 250 samples per second for 2 s, online.
    const QByteArray text = "LineNum=3\nStationNum=7\nGroupID=2\nCH1ChannelIsUse=1\nCH2ChannelIsUse=0\n"
                            "CH3ChannelIsUse=0\nCH4ChannelIsUse=1\nCH5ChannelIsUse=0\nCH4Gain=1025\n"
                            "PoleDistance2=80\nSampleRate=250\nSampleTime=2\nOnLineSelect=1\n";
    control.socket.write(SimFrameCodec::encode(AMT_CMD_SAMPLE_START, text));
    // The start reply's journal entry shows the group has been sampled before a transfer is asked
    // for.
    QTRY_COMPARE_WITH_TIMEOUT(sim.journal().sent(AMT_CMD_SAMPLE_START).size(), 1, 5000); // group sampled
    control.socket.write(SimFrameCodec::encode(AMT_CMD_TRANSFORM_DATA, QByteArray::fromHex("030000000700000000000000")));
    // Waits for a block on E1's port and on the first data port, Hx's.
    QTRY_COMPARE_WITH_TIMEOUT(sim.journal().sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort + 3).size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(sim.journal().sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort).size(), 1, 5000);

    SimStationTask task;
    QVERIFY(SimStationTask::parse(text, &task));
    const QByteArray hx = sim.journal().sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort).first().payload();
    const QByteArray e1 = sim.journal().sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort + 3).first().payload();
    SampleDataControlParam record;
    // The control record is copied from the front of the payload; the samples follow at byte 32.
    std::memcpy(&record, hx.constData(), sizeof record);
    // 250 samples per second for 2 s at 4 bytes: 2000 bytes.
    QCOMPARE(record.dataLength, 250 * 2 * 4);
    // The expected samples are made afresh from the same resistivity and seed, so they must match
    // byte for byte.
    const std::array<QByteArray, 5> expected = SimEarth(250, 9).samples(task.groups.first(), record);
    QCOMPARE(hx.mid(32), expected[0]);
    // They must also differ from the simulator's plain channel data, so the earth was really used.
    QVERIFY(hx.mid(32) != SimChannelData::samples(record, 0));
    if (!flat) {
        QCOMPARE(e1.mid(32), expected[3]);
        return;
    }
    // A flat E1 still carries the full length, each 4-byte sample equal to the first.
    QCOMPARE(e1.size(), 32 + record.dataLength);
    QCOMPARE(e1.mid(32), e1.mid(32, 4).repeated(record.dataLength / 4));
}

// A long day against the simulator: the journal keeps the latest frames within its limits, with
// their whole sizes, however many stations pass.
void TestSimulator::journalStaysBoundedOverManyStations()
{
    AMTSimulator sim;
    sim.settings().sampleMs = 1;
    // 64 KiB blocks, so 90 of them hold far more than the journal keeps whole.
    sim.settings().blockBytes = 64 * 1024;
    QVERIFY(sim.start(0));
    SimHost host(sim.basePort());
    QVERIFY(host.connectAll());
    SimJournal &journal = sim.journal();
    // Records each station with three 1 s groups at 4000 samples per second, and gives false at
    // the first station the host fails to record.
    const auto record = [&](int first, int last) {
        for (int station = first; station <= last; ++station) {
            QByteArray text = "ProjectID=AMT_DAY\nLineNum=2\nStationNum=" + QByteArray::number(station) + "\n";
            for (int group = 1; group <= 3; ++group)
                text += "GroupID=" + QByteArray::number(group) + "\nSampleRate=4000\nSampleTime=1\nOnLineSelect=1\n";
            if (!host.recordStation(text))
                return false;
        }
        return true;
    };
    // Sums the bytes held over all entries and checks the sum against the limit and against
    // heldBytes; the newest block on the fifth data port must be from the last station and have
    // index 3.
    const auto checkHeld = [&](qint64 limit, int lastStation) {
        qint64 held = 0;
        for (const SimJournalEntry &entry : journal.entries())
            held += entry.bytes.size();
        QVERIFY2(held <= limit, qPrintable(QString("%1 bytes held").arg(held)));
        QCOMPARE(journal.heldBytes(), held);
        const QList<SimJournalEntry> blocks = journal.sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort + 4);
        QVERIFY(!blocks.isEmpty());
        // size is the whole frame's, 16-byte header plus 32-byte record plus 64 KiB, however
        // little of it is held.
        QCOMPARE(blocks.last().size, 16 + 32 + 64 * 1024);
        SampleDataControlParam block;
        QVERIFY(blocks.last().payload().size() >= int(sizeof block));
        std::memcpy(&block, blocks.last().payload().constData(), sizeof block);
        QCOMPARE(block.stationNum, lastStation);
        QCOMPARE(block.dataIndexNum, 3);
    };

    // 90 blocks of 64 KiB: only their first bytes stay.
    QVERIFY(record(1, 30));
    // Three groups for each of 30 stations on that port.
    QCOMPARE(host.dataFramesReceived(4), 30 * 3);
    checkHeld(SimJournal::DefaultHeldLimit, 30);
    // A failed check inside checkHeld returns from the lambda only, so the slot stops here.
    if (QTest::currentTestFailed())
        return;
    // Under the default limit no entry has had to go yet.
    QCOMPARE(journal.droppedEntries(), 0);

    // Past the limit the oldest entries go, the newest stay.
    const qint64 tightLimit = 200 * 1024;
    // A limit tight enough that three more stations push old entries out.
    journal.setHeldLimit(tightLimit);
    QVERIFY(record(31, 33));
    checkHeld(tightLimit, 33);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(journal.droppedEntries() > 0);
    SampleDataControlParam oldest;
    const QByteArray oldestBlock = journal.sent(AMT_CMD_TRANSFORM_DATA, SimFirstDataPort + 4).constFirst().payload();
    std::memcpy(&oldest, oldestBlock.constData(), sizeof oldest);
    // The oldest block left on that port belongs to a later station than any from the first
    // recording.
    QVERIFY(oldest.stationNum > 30);
}

void TestSimulator::commandLine()
{
    QProcess process;
    // Base 0: the program picks its ports and prints "base" and the port on its first line.
    process.start(AMT_SIMULATOR_PATH, {"--base", "0"});
    QVERIFY(process.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
    const QList<QByteArray> words = process.readLine().trimmed().split(' ');
    QCOMPARE(words.value(0), QByteArray("base"));
    const quint16 base = quint16(words.value(1).toUInt());
    QVERIFY(base > 0);

    RawClient client(base);
    QVERIFY(client.waitConnected());
    client.socket.write(statusRequest);
    // A 16-byte header plus a 48-byte status record.
    QVERIFY(client.waitFor(16 + 48));
    const QByteArray reply = client.received;
    QCOMPARE(reply.size(), 64);
    QCOMPARE(reply.left(12), QByteArray::fromHex("aa55000800000030aa550038"));
    // Recomputes the checksum by xoring each 4 payload bytes read as a little-endian word; the
    // header holds it big-endian.
    quint32 sum = 0;
    for (int i = 16; i < 64; i += 4)
        sum ^= quint32(quint8(reply[i])) | quint32(quint8(reply[i + 1])) << 8 | quint32(quint8(reply[i + 2])) << 16 |
               quint32(quint8(reply[i + 3])) << 24;
    QCOMPARE(SimFrameCodec::readBigEndian(reply.constData() + 12), sum);

    // The program runs until killed.
    process.kill();
    QVERIFY(process.waitForFinished(5000));
}

void TestSimulator::commandLineRejectsBadInput_data()
{
    QTest::addColumn<QStringList>("arguments"); // "SCRIPT" stands for the fault script's path
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("unknown fault") << QStringList{"--script", "SCRIPT"} << QByteArray("line 2");
    QTest::newRow("base too high") << QStringList{"--base", "65530"} << QByteArray("out of range");
    QTest::newRow("block too large") << QStringList{"--block-bytes", "300000000"} << QByteArray("out of range");
    QTest::newRow("log too large") << QStringList{"--log-bytes", "3000000000"} << QByteArray("out of range");
    QTest::newRow("resistivity zero") << QStringList{"--rho", "0"} << QByteArray("--rho");
    QTest::newRow("resistivity not a number") << QStringList{"--rho", "soil"} << QByteArray("--rho");
    QTest::newRow("seed negative") << QStringList{"--seed", "-1"} << QByteArray("--seed");
    QTest::newRow("flat channel unknown") << QStringList{"--flat", "Hy,E3"} << QByteArray("--flat");
}

void TestSimulator::commandLineRejectsBadInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    // The script is written for every row, though only the row with SCRIPT reads it.
    QTemporaryDir dir;
    QFile script(dir.filePath("faults.txt"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("msg=MACHINE_STATUS fault=drop\nmsg=MACHINE_STATUS fault=vanish\n");
    script.close();
    arguments.replaceInStrings("SCRIPT", script.fileName());
    QProcess process;
    process.start(AMT_SIMULATOR_PATH, QStringList{"--base", "0"} + arguments);
    // The program must exit by itself within 10 s; exit code 2 and the expected text on standard
    // error mark the input as refused.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().contains(message));
}

QTEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
