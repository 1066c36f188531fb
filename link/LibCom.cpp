/*
 * Drives one instrument over a control connection, an export-log connection and DataComCount data
 * connections, all Com objects created as children of this object. Commands go out through
 * sendTracked only while the control link is up. Replies come back through the handlers that
 * registerHandlers binds by message ID, and transfer frames come through onDataComDataRecv.
 * onConnected and onClosed keep the up flags, decide when the data set counts as connected or
 * closed, and report the loss of the link once through tellNetWorkClosed. m_pendingRequest records
 * which transfer is under way, so that an ended or cut transfer can be closed towards the
 * instrument with the matching end notice.
 */
#include "link/LibCom.h"

#include "common/AMTMessageIds.h"
#include "common/Clock.h"
#include "common/WholeFileReader.h"
#include "link/Com.h"
#include "link/ComDevice_ETH.h"
#include "link/ResendRule.h"

#include <QHash>
#include <QSignalBlocker>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The caller's channel flags come as Hx, Hy, E0, E1, E2; data connection i carries
// Hx, Hy, E2, E1, E0.
constexpr int useFlagOfDataCom[LibCom::DataComCount] = {0, 1, 4, 3, 2};

// The control record starts 16 bytes into a data frame and the sample bytes follow it, so this is
// both where the samples begin and the shortest frame onDataFrame will read.
constexpr int DataFrameHeader = 16 + int(sizeof(SampleDataControlParam));

// The control connection calls plain functions; each finds its LibCom through the connection.
template <void (LibCom::*Handler)(Com*, uint, bool, QByteArray*)>
void dispatch(Com* com, uint msgID, bool ok, QByteArray* payload)
{
    // The handler runs on the LibCom the connection names as its owner; with a null connection or
    // owner the message is ignored.
    if (LibCom* lib = com ? com->owner() : nullptr)
        (lib->*Handler)(com, msgID, ok, payload);
}

int32_t readInt32(const QByteArray* bytes, int offset)
{
    // Reads four bytes at offset as little-endian; the caller must already have checked that
    // offset + 4 lies within the array.
    return qFromLittleEndian<qint32>(bytes->constData() + offset);
}

QByteArray bigEndian32(quint32 value)
{
    // Most significant byte first, the layout used for both the time payload and the end-notice
    // codes.
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

SampleDataControlParam readControlRecord(const char* bytes)
{
    // Each of the eight fields is converted from little-endian on its own, so the record reads the
    // same on any host byte order; the converted fields are then copied over the record.
    int32_t fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = qFromLittleEndian<qint32>(bytes + 4 * i);
    SampleDataControlParam record;
    std::memcpy(&record, fields, sizeof record);
    return record;
}

} // namespace

LibCom::LibCom(QObject* parent)
    : QObject(parent)
{
    // The groups time-out follows the request time-out from the start, and setRequestTimeout keeps
    // the two together; m_clock supplies the millisecond times that GroupsQuestions compares.
    m_groupsQuestions.setTimeout(m_requestTimeout);
    m_clock.start();
}

LibCom::~LibCom()
{
    // The connections die with this object and must not call back into it on the way.
    for (Com* com : findChildren<Com*>(QString(), Qt::FindDirectChildrenOnly))
        com->disconnect(this);
}

void LibCom::fillAddress(ComAddress* address, const MachineAddress& machine, int offset)
{
    // Every connection is a TCP client to the instrument's host, and offset picks its port: with
    // machine.port 5000, the control link uses 5000, data connection 0 uses 5001 and the log uses
    // 5006.
    address->transport = COM_TRANSPORT_TCP;
    address->role = COM_ROLE_CLIENT;
    address->host = machine.IP;
    address->port = quint16(machine.port + offset); // wraps at 65536, like the instrument's own sums
}

// A replaced connection may be the one whose handler is running: it is cut off from this
// object and closed now, and deleted once control is back in the event loop.
Com* LibCom::replaceCom(Com* old, int kind)
{
    if (old) {
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    auto* com = new Com(kind, 0, this);
    connect(com, &Com::Inited, this, &LibCom::onConnected);
    connect(com, &Com::Closed, this, &LibCom::onClosed);
    // This helper builds both the control and the log connection, but only a failed attempt by the
    // control connection is reported; the log connection's failure raises nothing here.
    connect(com, &Com::ConnectFailed, this, [this](Com* failed) {
        if (failed == m_control)
            emit AMTMachineNetWorkConnectFailed();
    });
    return com;
}

bool LibCom::openControlCom(const MachineAddress& address)
{
    m_control = replaceCom(m_control, COM_KIND_CONTROL);
    // A fresh address object is made for each open; the previous one is released only after
    // replaceCom has closed the connection that used it.
    m_controlAddress = std::make_unique<ComAddress>();
    fillAddress(m_controlAddress.get(), address, 0);
    registerHandlers();
    ComConfig config;
    config.address = m_controlAddress.get();
    const bool opened = m_control->open(config, this);
    m_controlUp = false;
    m_control->setTimeout(m_requestTimeout);
    m_control->setRetryCount(RequestRetryCount);
    // Resends follow harmlessToRepeat, up to RequestRetryCount times. A resent groups question is
    // recorded through askedAgain, so that its answer, which may now come twice, is still matched
    // in order.
    m_control->setResendRule(&harmlessToRepeat);
    connect(m_control, &Com::RequestUnanswered, this, &LibCom::onRequestUnanswered);
    connect(m_control, &Com::RequestResent, this, [this](Com*, uint msgID) {
        if (msgID == AMT_CMD_SAMPLE_GROUPS_NUM)
            m_groupsQuestions.askedAgain(m_clock.elapsed());
    });
    // A zero or negative interval leaves the connection's own default in place.
    if (m_requestInterval > 0)
        m_control->setRequestInterval(m_requestInterval);
    return opened;
}

void LibCom::registerHandlers()
{
    // Each message ID maps to a dispatch instance bound to one member handler, and replies that
    // only confirm completion share onDoneReply. This runs on every openControlCom, because each
    // open creates a new control connection.
    const QList<QPair<uint, ComMsgHandler>> handlers = {
        {AMT_NOTIFY, &dispatch<&LibCom::onMachineNotify>},
        {AMT_CMD_PROJECT_CONFIG, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_SAMPLE_START, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_SAMPLE_STOP, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_ADJUST_TIME, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_TRANSFORM_DATA, &dispatch<&LibCom::onTransformData>},
        {AMT_CMD_SELF_CHECK, &dispatch<&LibCom::onSelfCheck>},
        {AMT_CMD_MACHINE_STATUS, &dispatch<&LibCom::onMachineStatus>},
        {AMT_CMD_DISK_SPACE_FILE, &dispatch<&LibCom::onDiskSpaceFile>},
        {AMT_CMD_DATA_DELETE, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_EXPORT_DATA, &dispatch<&LibCom::onExportData>},
        {AMT_CMD_RESTART, &dispatch<&LibCom::onRestart>},
        {AMT_CMD_UNSAVE_DATA, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_SAMPLE_GROUPS_NUM, &dispatch<&LibCom::onSampleGroupsNum>},
        {AMT_CMD_ERROR_FLAG_CLEAR, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_ERROR_CODE, &dispatch<&LibCom::onErrorCode>},
        {AMT_CMD_SYSTEM_INFO, &dispatch<&LibCom::onSystemInfo>},
        {AMT_CMD_STRING, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_SDCARD_FORMAT, &dispatch<&LibCom::onDoneReply>},
        {AMT_CMD_EXPORT_LOG, &dispatch<&LibCom::onExportLog>},
    };
    for (const auto& h : handlers)
        m_control->registerHandler(h.first, h.second);
}

bool LibCom::openExportLogCom(const MachineAddress& address)
{
    // Frames arriving on the log connection go through onDataComDataRecv, which accepts only
    // export-log frames from this connection.
    m_exportLog = replaceCom(m_exportLog, COM_KIND_EXPORT_LOG);
    connect(m_exportLog, &Com::DataComDataRecv, this, &LibCom::onDataComDataRecv);
    m_exportLogAddress = std::make_unique<ComAddress>();
    fillAddress(m_exportLogAddress.get(), address, 6);
    ComConfig config;
    config.address = m_exportLogAddress.get();
    const bool opened = m_exportLog->open(config, this);
    m_exportLogUp = false;
    return opened;
}

void LibCom::openDataComs(const MachineAddress& address, const char use[5], int mode)
{
    m_dataMode = mode;
    for (int i = 0; i < DataComCount; ++i) {
        DataComEntry& entry = m_dataComs[size_t(i)];
        entry.used = use && use[useFlagOfDataCom[i]];
        entry.connected = false;
        reopenDataCom(i, address);
    }
}

// A data connection is made once and kept. Its socket is cut first, whether still up from an
// earlier transfer or still connecting (an attempt the instrument never accepted), so that the
// next attempt really starts; one whose address has changed is opened anew.
void LibCom::reopenDataCom(int index, const MachineAddress& address)
{
    DataComEntry& entry = m_dataComs[size_t(index)];
    ComAddress wanted;
    fillAddress(&wanted, address, 1 + index);
    // A data connection is created on first use only; the entry keeps its Com for the life of this
    // object, and its signals are wired once, here.
    if (!entry.com) {
        entry.com = new Com(COM_KIND_DATA, index, this);
        connect(entry.com, &Com::Inited, this, &LibCom::onConnected);
        connect(entry.com, &Com::Closed, this, &LibCom::onClosed);
        connect(entry.com, &Com::DataComDataRecv, this, &LibCom::onDataComDataRecv);
    } else {
        // Its closing belongs to the transfer that is over: no signal for it.
        const QSignalBlocker quiet(entry.com);
        entry.com->abortDevice();
    }
    // A non-null device is taken to mean the connection was opened before. With the same host and
    // port it is simply reused, since abortDevice has already cut its socket.
    const bool opened = entry.com->device() != nullptr;
    if (opened && entry.address.host == wanted.host && entry.address.port == wanted.port)
        return;
    entry.address = wanted;
    // The config is reset and pointed at the entry's own address, which stays in place inside
    // m_dataComs across calls.
    entry.config = ComConfig();
    entry.config.address = &entry.address;
    entry.com->open(entry.config, this);
}

bool LibCom::isNetWorkConnected() const
{
    return m_controlUp;
}

void LibCom::abortControlCom()
{
    if (!m_control)
        return;
    // Signals are blocked, so the abort raises no Closed; m_controlUp is cleared here instead, and
    // dropLink reports the loss itself.
    const QSignalBlocker quiet(m_control);
    m_control->abortDevice();
    m_controlUp = false;
}

void LibCom::dropLink()
{
    abortControlCom();
    // The data and log connections close with their signals; the loss is told by the first of
    // them to find nothing left up, or here when none was.
    forceDisconnectCom(COM_SELECT_ALL);
    tellNetWorkClosed();
}

void LibCom::tellNetWorkClosed()
{
    // m_lossTold lets the loss be reported once per link: onConnected clears it when the control
    // connection comes up again, and until then every further call emits nothing.
    if (!std::exchange(m_lossTold, true))
        emit AMTMachineNetWorkClosed();
}

void LibCom::withdrawGroupsQuestion()
{
    // The question is withdrawn locally first, so an answer still on its way finds nothing asked
    // and takeAnswer drops it.
    m_groupsQuestions.withdraw();
    if (m_control)
        m_control->removeRequest(AMT_CMD_SAMPLE_GROUPS_NUM);
}

int LibCom::dataComIndex(const Com* com) const
{
    // Returns -1 for a null connection or for one that is not a data connection, such as the
    // control or log connection; onConnected and onClosed rely on this to tell the kinds apart.
    for (int i = 0; i < DataComCount; ++i)
        if (com && m_dataComs[size_t(i)].com == com)
            return i;
    return -1;
}

qint64 LibCom::dataBytesArrived() const
{
    // Only data connections that currently have a device are counted, so a connection whose device
    // is gone adds nothing to the sum.
    qint64 bytes = 0;
    for (const DataComEntry& entry : m_dataComs)
        if (entry.com && entry.com->device())
            bytes += entry.com->device()->bytesArrived();
    return bytes;
}

qint64 LibCom::logBytesArrived() const
{
    return m_exportLog && m_exportLog->device() ? m_exportLog->device()->bytesArrived() : 0;
}

bool LibCom::isNeeded(int index) const
{
    // In any mode other than these two, no data connection is needed, so allNeededConnected is
    // then true and anyNeededConnected false.
    if (m_dataMode == DATA_MODE_ALL_CHANNELS)
        return true;
    return m_dataMode == DATA_MODE_USED_CHANNELS && m_dataComs[size_t(index)].used;
}

bool LibCom::allNeededConnected() const
{
    for (int i = 0; i < DataComCount; ++i)
        if (isNeeded(i) && !m_dataComs[size_t(i)].connected)
            return false;
    return true;
}

bool LibCom::anyNeededConnected() const
{
    for (int i = 0; i < DataComCount; ++i)
        if (isNeeded(i) && m_dataComs[size_t(i)].connected)
            return true;
    return false;
}

bool LibCom::connectCom(int select)
{
    switch (select) {
    case COM_SELECT_CONTROL:
        // A connection that is already up is not reconnected, and the call returns false.
        return !m_controlUp && m_control && m_control->connectDevice();
    case COM_SELECT_DATA:
        return connectData();
    case COM_SELECT_ALL: {
        // Both attempts are made, control first, whatever the other's outcome; the result is true
        // only when both started.
        const bool control = !m_controlUp && m_control && m_control->connectDevice();
        return connectData() && control;
    }
    case COM_SELECT_EXPORT_LOG:
        return !m_exportLogUp && m_exportLog && m_exportLog->connectDevice();
    default:
        return false;
    }
}

// True when every attempt it needed has started; false when none could be made at all.
bool LibCom::connectData()
{
    bool result = true;
    bool anyCom = false;
    for (DataComEntry& entry : m_dataComs) {
        if (!entry.com)
            continue;
        anyCom = true;
        // Connections already up are skipped, and so are unused ones in the used-channels mode; in
        // every other mode each remaining connection is tried.
        if (entry.connected || (m_dataMode == DATA_MODE_USED_CHANNELS && !entry.used))
            continue;
        // connectDevice is evaluated before the &&, so one failure does not stop the later
        // attempts.
        result = entry.com->connectDevice() && result;
    }
    return anyCom && result;
}

void LibCom::disconnectCom(int select)
{
    if ((select == COM_SELECT_CONTROL || select == COM_SELECT_ALL) && m_controlUp && m_control)
        m_control->disconnectDevice();
    if (select == COM_SELECT_DATA || select == COM_SELECT_ALL)
        disconnectData(false);
    // The log connection is left out of COM_SELECT_ALL here; it closes only when selected on its
    // own.
    if (select == COM_SELECT_EXPORT_LOG && m_exportLogUp && m_exportLog)
        m_exportLog->disconnectDevice();
}

void LibCom::forceDisconnectCom(int select)
{
    if ((select == COM_SELECT_CONTROL || select == COM_SELECT_ALL) && m_controlUp && m_control) {
        m_control->forceDisconnectDevice();
        // m_controlUp is cleared at once rather than waiting for Closed.
        m_controlUp = false;
    }
    if (select == COM_SELECT_DATA || select == COM_SELECT_ALL)
        disconnectData(true);
    if (select == COM_SELECT_EXPORT_LOG && m_exportLogUp && m_exportLog) {
        m_exportLog->forceDisconnectDevice();
        m_exportLogUp = false;
    }
}

// A connection still connecting is cut without a signal. The connections that are up close as
// usual, and their closing ends the transfer (AMTMachineDataComClosed); without any, it is ended here.
void LibCom::closeDataComs()
{
    bool anyUp = false;
    for (int i = 0; i < DataComCount; ++i) {
        DataComEntry& entry = m_dataComs[size_t(i)];
        if (!entry.com)
            continue;
        // A connection that is up and needed is kept for the ordinary close below; every other
        // one, whether still connecting or not needed, is aborted without a signal.
        if (entry.connected && isNeeded(i)) {
            anyUp = true;
            continue;
        }
        const QSignalBlocker quiet(entry.com);
        entry.com->abortDevice();
        entry.connected = false;
    }
    // With none up, no Closed will come, so the transfer is ended towards the instrument here,
    // with the end notice that matches m_pendingRequest.
    if (anyUp)
        disconnectData(false);
    else
        notifyPendingEnd();
}

// A forced close takes every used connection that is up, whatever the mode.
void LibCom::disconnectData(bool force)
{
    for (int i = 0; i < DataComCount; ++i) {
        DataComEntry& entry = m_dataComs[size_t(i)];
        if (!entry.com || !entry.connected)
            continue;
        if (force) {
            if (!entry.used)
                continue;
            // The connection is marked down at once, so a Closed that follows sees it as not
            // having been connected.
            entry.com->forceDisconnectDevice();
            entry.connected = false;
            continue;
        }
        // A plain close leaves connected set; the flag is cleared when the connection's Closed
        // reaches onClosed.
        if (isNeeded(i))
            entry.com->disconnectDevice();
    }
}

// A transfer whose block on this connection never arrived cannot complete, nor can a read-back
// once a connection that was up has gone (its next groups would come over it): the other data
// connections are closed too, so that the receiver hears AMTMachineDataComClosed once, when
// the last has gone, and can end the transfer towards the instrument.
void LibCom::endCutShortTransfer(int index, bool wasConnected)
{
    const bool transferCut = m_pendingRequest == AMT_CMD_TRANSFORM_DATA && !m_received[size_t(index)];
    const bool exportCut = m_pendingRequest == AMT_CMD_EXPORT_DATA && wasConnected;
    // m_endingTransfer keeps the closes this call causes from re-entering it. Losses of unneeded
    // connections, and losses outside such a transfer, change nothing.
    if (m_endingTransfer || !isNeeded(index) || !(transferCut || exportCut))
        return;
    // Any Closed that arrives while the flag is set raises neither AMTMachineDataComClosed nor the
    // link loss from onClosed; the outer onClosed reports them once the flag is cleared.
    m_endingTransfer = true;
    disconnectData(false);
    m_endingTransfer = false;
}

void LibCom::onConnected(Com* com)
{
    if (com && com == m_control) {
        // A new control link starts with no groups question waiting, and m_lossTold is cleared so
        // that the next loss is reported again.
        m_controlUp = true;
        m_lossTold = false;
        m_groupsQuestions.clear();
        emit AMTMachineNetWorkConnected();
        return;
    }
    if (com && com == m_exportLog) {
        m_exportLogUp = true;
        emit AMTMachineExportLogComNetworkConnected();
        return;
    }
    const int index = dataComIndex(com);
    if (index < 0)
        return;
    m_dataComs[size_t(index)].connected = true;
    // The data set counts as connected only when the control link is up and every needed
    // connection is up. A data connection that comes up before control raises nothing, and control
    // coming up later raises nothing for the data set either.
    if (m_controlUp && allNeededConnected())
        emit AMTMachineDataComNetworkConnected();
}

void LibCom::onClosed(Com* com)
{
    const int index = dataComIndex(com);
    if (com && com == m_control) {
        // Groups questions sent over the lost link will get no answer, so they are forgotten; the
        // loss itself is reported below, once no needed data connection is up either.
        m_controlUp = false;
        m_groupsQuestions.clear();
    } else if (com && com == m_exportLog) {
        m_exportLogUp = false;
        emit AMTMachineExportLogComClosed();
    } else if (index >= 0) {
        // wasConnected tells a connection that was up apart from one whose attempt failed; only a
        // connection that was up cuts short a read-back.
        const bool wasConnected = std::exchange(m_dataComs[size_t(index)].connected, false);
        endCutShortTransfer(index, wasConnected);
        // This is raised on every data close that leaves no needed connection up, so when no
        // connection is needed, every data close raises it.
        if (!anyNeededConnected() && !m_endingTransfer)
            emit AMTMachineDataComClosed();
    } else {
        return;
    }
    // The connections a cut transfer closes report through the one whose loss closed them, once.
    if (!m_controlUp && !anyNeededConnected() && !m_endingTransfer)
        tellNetWorkClosed();
}

void LibCom::setRequestTimeout(int ms)
{
    // The value is kept in the member so that a control connection opened later gets it too.
    m_requestTimeout = ms;
    m_groupsQuestions.setTimeout(ms);
    if (m_control)
        m_control->setTimeout(ms);
}

void LibCom::setRequestInterval(int ms)
{
    // The value is stored for control connections opened later. openControlCom applies it only
    // when it is positive, while here any value goes to the current connection.
    m_requestInterval = ms;
    if (m_control)
        m_control->setRequestInterval(ms);
}

// Commands

bool LibCom::sendTracked(uint msgID, const QByteArray& payload)
{
    // Commands go out with sendRequest on the control connection only while it is up; otherwise
    // nothing is sent and the result is false.
    return m_controlUp && m_control && m_control->sendRequest(msgID, &payload);
}

bool LibCom::sendProjectConfigFile(const QString& filePath, QString* unread)
{
    // An empty path fails without touching unread.
    if (filePath.isEmpty())
        return false;
    const WholeFileReader file = WholeFileReader::read(filePath);
    if (!file.ok()) {
        if (unread)
            *unread = file.whyNotRead();
        return false;
    }
    return sendTracked(AMT_CMD_PROJECT_CONFIG, file.bytes());
}

// A null text counts as an empty one in every command that takes a text.
void LibCom::sendSampleStart(QByteArray* text)
{
    sendTracked(AMT_CMD_SAMPLE_START, text ? *text : QByteArray());
}

void LibCom::sendSampleStop()
{
    sendTracked(AMT_CMD_SAMPLE_STOP);
}

void LibCom::sendAdjustTime()
{
    // The current time is sent as seconds since the epoch, truncated to 32 bits.
    sendTracked(AMT_CMD_ADJUST_TIME, bigEndian32(quint32(Clock::currentSecsSinceEpoch())));
}

void LibCom::sendRequestTransformData(const char* data)
{
    // Exactly 12 bytes are taken from data, so the caller must supply at least that many.
    if (data)
        sendTracked(AMT_CMD_TRANSFORM_DATA, QByteArray(data, 12));
}

void LibCom::sendSelfCheck()
{
    sendTracked(AMT_CMD_SELF_CHECK);
}

void LibCom::sendGetMachineStatus()
{
    sendTracked(AMT_CMD_MACHINE_STATUS);
}

void LibCom::sendGetDiskSpaceFile()
{
    sendTracked(AMT_CMD_DISK_SPACE_FILE);
}

void LibCom::sendDataDelete(QByteArray* request)
{
    sendTracked(AMT_CMD_DATA_DELETE, request ? *request : QByteArray());
}

void LibCom::sendExportData(QByteArray* text)
{
    sendTracked(AMT_CMD_EXPORT_DATA, text ? *text : QByteArray());
}

void LibCom::sendExportDataEmpty()
{
    sendTracked(AMT_CMD_EXPORT_DATA);
}

void LibCom::sendRestart()
{
    sendTracked(AMT_CMD_RESTART);
}

void LibCom::sendGetErrorCode()
{
    sendTracked(AMT_CMD_ERROR_CODE);
}

void LibCom::sendUnsaveData()
{
    sendTracked(AMT_CMD_UNSAVE_DATA);
}

// A new question replaces any asked before it.
void LibCom::sendGetSampleGroupsNum(QByteArray* text)
{
    // A null or empty question is ignored and leaves any earlier question asked.
    if (!text || text->isEmpty())
        return;
    withdrawGroupsQuestion();
    // The text is kept so that AskAgain in onSampleGroupsNum can send the same question once more.
    m_groupsQuestionText = *text;
    // The question is recorded as asked only if it went out; a failed send leaves no question
    // asked, because the withdraw has already run.
    if (sendTracked(AMT_CMD_SAMPLE_GROUPS_NUM, m_groupsQuestionText))
        m_groupsQuestions.asked(m_clock.elapsed());
}

void LibCom::sendErrorFlagClear()
{
    sendTracked(AMT_CMD_ERROR_FLAG_CLEAR);
}

void LibCom::sendGetSystemInfo()
{
    sendTracked(AMT_CMD_SYSTEM_INFO);
}

void LibCom::sendString(QByteArray* text)
{
    if (!text)
        return;
    // Only the bytes before the first NUL are sent, so "ab\0cd" sends "ab"; a text that starts
    // with NUL, or is empty, sends nothing.
    const int end = text->indexOf('\0');
    const QByteArray bytes = end < 0 ? *text : text->left(end);
    if (!bytes.isEmpty())
        sendTracked(AMT_CMD_STRING, bytes);
}

void LibCom::sendSDCardFormat()
{
    sendTracked(AMT_CMD_SDCARD_FORMAT);
}

void LibCom::sendExportLog()
{
    sendTracked(AMT_CMD_EXPORT_LOG);
}

void LibCom::sendPowerOff()
{
    sendTracked(AMT_CMD_POWER_OFF);
}

void LibCom::sendEndNotice(int32_t code)
{
    if (!m_controlUp || !m_control)
        return;
    // End notices are sent with sendMessage under AMT_NOTIFY rather than through sendTracked, with
    // the code as four big-endian bytes; nothing is sent while the control link is down.
    const QByteArray payload = bigEndian32(quint32(code));
    m_control->sendMessage(AMT_NOTIFY, &payload);
}

void LibCom::notifyTransformDataEnd()
{
    sendEndNotice(AMT_END_TRANSFORM_DATA);
}

void LibCom::notifyExportDataEnd()
{
    sendEndNotice(AMT_END_EXPORT_DATA);
}

void LibCom::notifyExportLogEnd()
{
    sendEndNotice(AMT_END_EXPORT_LOG);
}

void LibCom::notifyPendingEnd()
{
    // Picks the end notice for the transfer held in m_pendingRequest; with 0 or any other ID,
    // nothing is sent.
    switch (m_pendingRequest) {
    case AMT_CMD_TRANSFORM_DATA:
        notifyTransformDataEnd();
        break;
    case AMT_CMD_EXPORT_DATA:
        notifyExportDataEnd();
        break;
    case AMT_CMD_EXPORT_LOG:
        notifyExportLogEnd();
        break;
    default:
        break;
    }
}

// Replies and notifications. A payload shorter than the fields a handler reads raises nothing;
// a longer one is read by its prefix.

void LibCom::onRequestUnanswered(Com* com, uint msgID)
{
    // Only time-outs on the current control connection count, and only while it is up; the answer
    // is to ask for the machine status.
    if (com != m_control || !m_controlUp)
        return;
    qWarning("request 0x%08x unanswered: the status is asked", msgID);
    sendGetMachineStatus();
}

bool LibCom::isControlReply(Com* com, uint msgID, uint expected, bool ok) const
{
    // A reply counts only when Com reported it ok, it carries the expected ID, and it came over
    // the current control connection rather than one that has since been replaced.
    return ok && msgID == expected && com && com == m_control;
}

void LibCom::onMachineNotify(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!isControlReply(com, msgID, AMT_NOTIFY, ok) || !data || data->size() < 4)
        return;
    // The first four bytes are a sub-code; OR-ing in AMT_SUBCODE_PREFIX turns it into the matching
    // command ID, which is why the cases use the command constants.
    const uint subCode = uint(readInt32(data, 0)) | AMT_SUBCODE_PREFIX;
    switch (subCode) {
    case AMT_CMD_SAMPLE_START:
        emit AMTMachineSampleStarted();
        break;
    case AMT_CMD_TRANSFORM_DATA:
        // The instrument is about to send frames: the transfer is marked pending so that its end
        // can be notified, and any partly received group is forgotten.
        m_pendingRequest = AMT_CMD_TRANSFORM_DATA;
        clearReceived();
        emit AMTMachineRequestDataComConnecting();
        break;
    case AMT_CMD_DISK_SPACE_FILE: {
        QByteArray text = data->mid(4);
        emit AMTMachineProjectListFile(&text);
        break;
    }
    case AMT_CMD_EXPORT_DATA: {
        // The export notice needs the two selector words after the sub-code, so a shorter payload
        // is ignored.
        if (data->size() < 12)
            break;
        const int32_t a = readInt32(data, 4);
        const int32_t b = readInt32(data, 8);
        QByteArray text = data->mid(12);
        // The selector pair 1,0 carries the project configuration. The pair 0,1 carries a station
        // configuration and marks the read-back as pending, but only after the receivers have run.
        // Any other pair is ignored.
        if (a == 1 && b == 0) {
            emit AMTMachineExportDataProjectConfig(&text);
        } else if (a == 0 && b == 1) {
            clearReceived();
            emit AMTMachineExportDataStationConfig(&text);
            m_pendingRequest = AMT_CMD_EXPORT_DATA;
        }
        break;
    }
    case AMT_CMD_SDCARD_FORMAT:
        emit AMTMachineSDCardDiskPrepareForFormat();
        break;
    case AMT_CMD_EXPORT_LOG:
        emit AMTMachinePrepareForExportLog();
        break;
    default:
        break;
    }
    // A receiver may have replaced the control connection meanwhile.
    if (com == m_control)
        m_control->removeRequest(subCode);
}

void LibCom::onDataComDataRecv(Com* com, bool ok, uint msgID, QByteArray* recvData)
{
    // The log connection carries only the log; anything else there is not read as a data frame.
    if (com && com == m_exportLog && msgID != AMT_CMD_EXPORT_LOG)
        return;
    // Only the three transfer IDs reach a handler.
    switch (msgID) {
    case AMT_CMD_TRANSFORM_DATA:
        onTransformData(com, msgID, ok, recvData);
        break;
    case AMT_CMD_EXPORT_DATA:
        onExportData(com, msgID, ok, recvData);
        break;
    case AMT_CMD_EXPORT_LOG:
        onExportLog(com, msgID, ok, recvData);
        break;
    default:
        break;
    }
    // This is set after the handler, for every frame that gets here whatever its ID, so the latest
    // frame's kind becomes the transfer that a later close will end.
    m_pendingRequest = msgID;
}

void LibCom::onTransformData(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!ok || msgID != AMT_CMD_TRANSFORM_DATA || !com)
        return;
    // The same ID arrives in two forms: as a reply on the control connection, which ends the
    // transfer, and as frames on the data connections.
    if (com == m_control) {
        emit AMTMachineFreqGroupTransformDataOver();
        m_pendingRequest = 0;
        return;
    }
    if (data)
        onDataFrame(com, data, &LibCom::AMTMachineTransformChannelDataEnd, &LibCom::AMTMachineTransformDataEnd);
}

void LibCom::onExportData(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!ok || msgID != AMT_CMD_EXPORT_DATA || !com)
        return;
    if (com == m_control) {
        m_pendingRequest = 0;
        emit AMTMachineStationExportSampleDataOver();
        return;
    }
    if (data)
        onDataFrame(com, data, &LibCom::AMTMachineExportChannelDataEnd, &LibCom::AMTMachineExportDataEnd);
}

// One channel block: the record is copied into the connection's control record with its
// dataLength bounded by the sample bytes that are really there, so no receiver reads past them.
void LibCom::onDataFrame(Com* com, QByteArray* frame, ChannelSignal channelSignal, GroupSignal groupSignal)
{
    const int index = dataComIndex(com);
    if (index < 0 || frame->size() < DataFrameHeader)
        return;
    SampleDataControlParam& record = m_records[size_t(index)];
    record = readControlRecord(frame->constData() + 16);
    // Example: a frame of DataFrameHeader + 100 bytes whose dataLength says 500 is passed on with
    // 100, and a negative length becomes 0.
    record.dataLength = std::clamp(record.dataLength, 0, frame->size() - DataFrameHeader);
    emit(this->*channelSignal)(index, &record, frame->data() + DataFrameHeader);
    // The group signal fires once every used connection has delivered a block since the last
    // clear. It carries the record of the connection that completed the set, and the clear
    // afterwards starts the next group. With no connection used, every frame completes a group.
    m_received[size_t(index)] = true;
    for (int i = 0; i < DataComCount; ++i)
        if (m_dataComs[size_t(i)].used && !m_received[size_t(i)])
            return;
    emit(this->*groupSignal)(&record);
    clearReceived();
}

// Every flag and every record field but the instrument number.
void LibCom::clearReceived()
{
    m_received.fill(false);
    for (SampleDataControlParam& record : m_records) {
        const int32_t machineID = record.machineID;
        record = SampleDataControlParam();
        record.machineID = machineID;
    }
}

void LibCom::onExportLog(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!ok || msgID != AMT_CMD_EXPORT_LOG || !com)
        return;
    if (com == m_control) {
        m_pendingRequest = 0;
        emit AMTMachineExportLogDataOver();
        return;
    }
    // Log bytes are passed on only from the log connection, and empty chunks are skipped.
    if (com == m_exportLog && data && !data->isEmpty())
        emit AMTMachineExportLogData(data->data(), data->size());
}

void LibCom::onSelfCheck(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (isControlReply(com, msgID, AMT_CMD_SELF_CHECK, ok) && data)
        emit AMTMachineSelfCheck(reinterpret_cast<SelfCheckResult*>(data->data()));
}

void LibCom::onMachineStatus(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (isControlReply(com, msgID, AMT_CMD_MACHINE_STATUS, ok) && data && data->size() >= 48)
        emit AMTMachineStatus(data->data());
}

void LibCom::onDiskSpaceFile(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!isControlReply(com, msgID, AMT_CMD_DISK_SPACE_FILE, ok) || !data)
        return;
    QByteArray text = *data;
    emit AMTMachineDiskSpaceFile(&text);
}

void LibCom::onRestart(Com* com, uint msgID, bool ok, QByteArray*)
{
    // A confirmed restart is answered by closing the control connection from this side.
    if (isControlReply(com, msgID, AMT_CMD_RESTART, ok))
        m_control->disconnectDevice();
}

void LibCom::onErrorCode(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (isControlReply(com, msgID, AMT_CMD_ERROR_CODE, ok) && data && data->size() >= 4)
        emit AMTMachineErrorCode(uint32_t(readInt32(data, 0)));
}

// The answer carries no station: it is taken only as the answer to the question still asked.
void LibCom::onSampleGroupsNum(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!isControlReply(com, msgID, AMT_CMD_SAMPLE_GROUPS_NUM, ok))
        return;
    // Example: question A is sent, then B. The answer to A is dropped, and since only B is
    // waiting, B is sent again. Of B's two answers, the first is taken and the second dropped,
    // because takeAnswer withdraws the question when it takes an answer.
    switch (m_groupsQuestions.takeAnswer(m_clock.elapsed())) {
    case GroupsQuestions::Answer::Take:
        // A taken answer with too short a payload is still used up: the question counts as
        // answered, and nothing is emitted.
        if (data && data->size() >= 4)
            emit AMTMachineSampleGroupsNum(readInt32(data, 0));
        return;
    case GroupsQuestions::Answer::AskAgain:
        qWarning("a groups answer to a question no longer asked is dropped; the question asked goes again");
        if (sendTracked(AMT_CMD_SAMPLE_GROUPS_NUM, m_groupsQuestionText))
            m_groupsQuestions.askedAgain(m_clock.elapsed());
        return;
    case GroupsQuestions::Answer::Drop:
        qWarning("a groups answer to a question no longer asked is dropped");
        return;
    }
}

void LibCom::onSystemInfo(Com* com, uint msgID, bool ok, QByteArray* data)
{
    if (!isControlReply(com, msgID, AMT_CMD_SYSTEM_INFO, ok) || !data || data->size() < 8)
        return;
    SystemInfo info;
    // The versions are two little-endian floats at offsets 0 and 4.
    info.firmwareVersion = qFromLittleEndian<float>(data->constData());
    info.hardwareVersion = qFromLittleEndian<float>(data->constData() + 4);
    emit AMTMachineSystemInfo(info);
}

// Replies that only report a command done, each with its signal; the replies to
// AMT_CMD_UNSAVE_DATA and AMT_CMD_STRING raise nothing.
void LibCom::onDoneReply(Com* com, uint msgID, bool ok, QByteArray*)
{
    // The table is built on the first call; IDs that are not listed map to null and raise nothing.
    static const QHash<uint, void (LibCom::*)()> signalOfReply = {
        {AMT_CMD_PROJECT_CONFIG, &LibCom::AMTMachineProjectConfigSuccess},
        {AMT_CMD_SAMPLE_START, &LibCom::AMTMachineFreqGroupSampleOver},
        {AMT_CMD_SAMPLE_STOP, &LibCom::AMTMachineSampleStoped},
        {AMT_CMD_ADJUST_TIME, &LibCom::AMTMachineAdjustTimeOver},
        {AMT_CMD_DATA_DELETE, &LibCom::AMTMachineDataDeleteOver},
        {AMT_CMD_ERROR_FLAG_CLEAR, &LibCom::AMTMachineErrorFlagClear},
        {AMT_CMD_SDCARD_FORMAT, &LibCom::AMTMachineSDCardDiskFormatSucceed},
    };
    const auto signal = signalOfReply.value(msgID, nullptr);
    // msgID is passed as its own expected ID, so this checks only ok and that the reply came over
    // the current control connection.
    if (signal && isControlReply(com, msgID, msgID, ok))
        emit(this->*signal)();
}
