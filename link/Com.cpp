/*
 * Links one instrument device to the rest of the program. The device's plain static callbacks find
 * their connection through a registry, and received bytes become whole messages by connection
 * kind. Those messages wait in an inbox and are delivered only when the device reports its receive
 * step done. On the control kind, each request moves from m_queued (handed to the device) to
 * m_sent (written) and leaves when a reply with its ID is delivered, while a periodic timer
 * expires queued entries and resends or drops sent ones. Data and log messages are gathered across
 * chunks in one collector; open must come before the device calls.
 */
#include "link/Com.h"

#include "common/AMTMessageIds.h"
#include "link/ComBuffer_Array.h"
#include "link/ComDevice_ETH.h"
#include "link/ComSafeDelete.h"
#include "link/HugePageAdvice.h"

#include <QHash>
#include <QIODevice>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Lets the plain device callbacks find the connection of a device.
QHash<ComDevice*, Com*>& comRegistry()
{
    // A function-local static shared by every connection. open adds to it and close removes from
    // it, so a callback from a device already closed finds no connection and is ignored.
    static QHash<ComDevice*, Com*> registry;
    return registry;
}

Com* registeredCom(ComDevice* device)
{
    // Gives null for a device that is not registered.
    return comRegistry().value(device, nullptr);
}

// A collection buffer grows by doubling, so a large message is copied only a few times while it
// grows, yet never beyond twice the bytes that have arrived (or this much): the announced length
// of a message is untrusted.
constexpr qint64 MinCollectorGrowth = 1 << 20;

} // namespace

Com::Com(int kind, int index, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_index(index)
{
    // The timer is started only by open, and only on a control connection; request times are ms
    // counted on m_clock since construction.
    m_requestTimer.setInterval(DefaultRequestInterval);
    connect(&m_requestTimer, &QTimer::timeout, this, &Com::OnRequestTimout);
    m_clock.start();
}

Com::~Com()
{
    // The timer is disconnected first so no time-out runs during teardown; close then ends the
    // device, and discardRequests frees the frames of written requests.
    m_requestTimer.disconnect(this);
    close();
    discardRequests();
}

bool Com::open(const ComConfig& config, LibCom* owner)
{
    // A previous device is closed first, so a connection holds at most one. The callbacks are set
    // and the device registered before it opens, so callbacks raised while opening already find
    // this connection.
    close();
    m_config = config;
    m_owner = owner;
    m_device = new ComDevice_ETH();
    m_device->setConnectedCallback(&Com::deviceConnectedCallback);
    m_device->setClosedCallback(&Com::deviceClosedCallback);
    m_device->setSentCallback(&Com::deviceSentCallback);
    m_device->setReceivedCallback(&Com::deviceReceivedCallback);
    m_device->setReceiveDoneCallback(&Com::deviceReceiveDoneCallback);
    m_device->setReceiveIntoCallback(&Com::deviceReceiveIntoCallback);
    comRegistry().insert(m_device, this);
    connect(m_device, &ComDevice_ETH::connectFailed, this, [this] { emit ConnectFailed(this); });
    const bool opened = m_device->open(&m_config);
    // The timer starts on a control connection whatever open returned.
    if (m_kind == COM_KIND_CONTROL)
        m_requestTimer.start();
    return opened;
}

void Com::close()
{
    if (m_kind == COM_KIND_CONTROL)
        m_requestTimer.stop();
    if (m_device) {
        // m_device is cleared before the device is closed, so callbacks raised by close fail
        // ownsDevice; the registry removal has the same effect on the static callbacks.
        ComDevice_ETH* device = std::exchange(m_device, nullptr);
        comRegistry().remove(device);
        device->close();
        ComSafeDelete::release(device);
    }
    m_connected = false;
    // A partly collected message is dropped, but the inbox and both request tables are kept.
    resetCollector();
    m_config = ComConfig();
}

bool Com::connectDevice()
{
    return m_device && m_device->connectDevice();
}

void Com::disconnectDevice()
{
    if (m_device)
        m_device->disconnectDevice();
}

void Com::forceDisconnectDevice()
{
    if (!m_device)
        return;
    // The flag is cleared at once rather than on the device's closed callback.
    m_device->stop();
    m_connected = false;
}

void Com::abortDevice()
{
    if (!m_device)
        return;
    m_device->abort();
    m_connected = false;
}

bool Com::isConnected() const
{
    return m_connected;
}

LibCom* Com::owner() const
{
    return m_owner;
}

int Com::kind() const
{
    return m_kind;
}

int Com::index() const
{
    return m_index;
}

ComDevice_ETH* Com::device() const
{
    return m_device;
}

void Com::setTimeout(int ms)
{
    m_timeout = ms;
}

void Com::setRetryCount(int n)
{
    m_retryCount = n;
}

void Com::setRequestInterval(int ms)
{
    m_requestTimer.setInterval(ms);
}

void Com::setResendRule(ComResendRule rule)
{
    m_resendRule = rule;
}

void Com::registerHandler(uint msgID, ComMsgHandler handler)
{
    m_handlers.insert(msgID, handler);
}

ComMsgHandler Com::handlerFor(uint msgID) const
{
    return m_handlers.value(msgID, nullptr);
}

bool Com::sendRequest(uint msgID, const QByteArray* payload)
{
    Request request;
    // The frame is tracked in m_queued with its queue time, so the timer can resend it until a
    // reply with msgID arrives.
    request.frame = m_protocol.packFrame(msgID, payload);
    request.msgID = msgID;
    request.time = m_clock.elapsed();
    return transmit(request);
}

bool Com::sendMessage(uint msgID, const QByteArray* payload)
{
    // Untracked: the device hands the frame back through the sent callback, and onDeviceSent
    // deletes it because it is not in m_queued.
    QByteArray* frame = m_protocol.packFrame(msgID, payload);
    if (!m_device) {
        delete frame;
        return false;
    }
    return m_device->send(frame);
}

void Com::removeRequest(uint msgID)
{
    // The sent table is in time order: the first match is the oldest request with that ID.
    const auto match = std::find_if(m_sent.begin(), m_sent.end(),
                                    [msgID](const Request& request) { return request.msgID == msgID; });
    // An ID with no written request does nothing; requests still in m_queued are not searched.
    if (match == m_sent.end())
        return;
    delete match->frame;
    m_sent.erase(match);
}

int Com::trackedRequestCount() const
{
    return m_queued.size() + m_sent.size();
}

void Com::onDeviceReceived(ComDevice* device, QByteArray* buffer, int* consumed)
{
    if (!ownsDevice(device))
        return;
    switch (m_kind) {
    case COM_KIND_CONTROL:
        receiveControl(buffer, consumed);
        break;
    case COM_KIND_DATA:
        receiveData(buffer, consumed);
        break;
    case COM_KIND_EXPORT_LOG:
        receiveLog(buffer, consumed);
        break;
    default:
        *consumed = buffer->size();
        break;
    }
}

void Com::onDeviceSent(ComDevice* device, QByteArray* frame)
{
    const int at = ownsDevice(device) ? indexOfFrame(m_queued, frame) : -1;
    if (at < 0) {
        delete frame; // untracked (an end notice, or a request dropped while it was queued)
        return;
    }
    // Its age still counts from the moment it was queued.
    const Request request = m_queued.takeAt(at);
    // Equal times keep their order. With sent times 10, 20, 20, 30 and a request timed 20, it goes
    // in before 30, so m_sent stays sorted by time.
    const auto later = std::upper_bound(m_sent.begin(), m_sent.end(), request.time,
                                        [](qint64 time, const Request& other) { return time < other.time; });
    m_sent.insert(later, request);
}

void Com::onDeviceConnected(ComDevice* device)
{
    if (!ownsDevice(device))
        return;
    resetCollector();
    m_connected = true;
    emit Inited(this);
}

void Com::onDeviceClosed(ComDevice* device)
{
    if (!ownsDevice(device))
        return;
    resetCollector();
    m_connected = false;
    // Whole messages that arrived before the close still come before it.
    QPointer<Com> self(this);
    deliverMessages();
    if (self)
        emit Closed(this);
}

bool Com::unpackPayload(QByteArray* buffer, QByteArray** payload, int* length)
{
    QByteArray* frame = nullptr;
    int consumed = 0;
    const bool found = m_protocol.unpackFrame(buffer, &frame, &consumed);
    // The bytes the protocol consumed are removed even when no whole frame was found, so the next
    // call resumes after them.
    buffer->remove(0, consumed);
    if (!found)
        return false;
    *payload = m_protocol.framePayload(frame);
    *length = (*payload)->size();
    delete frame;
    return true;
}

void Com::deviceConnectedCallback(ComDevice* device)
{
    if (Com* com = registeredCom(device))
        com->onDeviceConnected(device);
}

void Com::deviceClosedCallback(ComDevice* device)
{
    if (Com* com = registeredCom(device))
        com->onDeviceClosed(device);
}

void Com::deviceSentCallback(ComDevice* device, QByteArray* frame)
{
    Com* com = registeredCom(device);
    if (!com) {
        // Without a connection the frame is deleted here, since no table will claim it; a null
        // frame is ignored.
        delete frame;
        return;
    }
    if (frame)
        com->onDeviceSent(device, frame);
}

void Com::deviceReceivedCallback(ComDevice* device, QByteArray* buffer, int* consumed)
{
    Com* com = registeredCom(device);
    if (com && buffer)
        com->onDeviceReceived(device, buffer, consumed);
}

void Com::deviceReceiveDoneCallback(ComDevice* device)
{
    Com* com = registeredCom(device);
    if (com && com->ownsDevice(device))
        com->deliverMessages();
}

qint64 Com::deviceReceiveIntoCallback(ComDevice* device, QIODevice* source)
{
    Com* com = registeredCom(device);
    if (!com || !com->ownsDevice(device) || !source)
        return 0;
    // Gives the number of bytes read, or 0 when the device is not this connection's or no message
    // is being collected.
    return com->collectFrom(source);
}

void Com::OnRequestTimout()
{
    const qint64 now = m_clock.elapsed();
    // Queued entries expire before sent ones are resent, so a request resent in this tick (queued
    // again at now) is not expired in the same tick.
    expireQueued(now);
    resendOrDropSent(now);
}

bool Com::ownsDevice(ComDevice* device) const
{
    // A callback from a device replaced by open or removed by close fails at least one check.
    return device && device == m_device && registeredCom(device) == this;
}

void Com::receiveControl(QByteArray* buffer, int* consumed)
{
    QByteArray* frame = nullptr;
    // One frame per call; *consumed reports how far this call got.
    if (!m_protocol.unpackFrame(buffer, &frame, consumed))
        return;
    Message message;
    message.msgID = ComProtocol::frameMsgID(frame);
    message.bytes = std::move(*frame);
    delete frame;
    // The message ID is read before the bytes are moved; the payload is what follows the header.
    message.bytes.remove(0, ComProtocol::HeaderSize);
    m_inbox.append(std::move(message));
}

void Com::receiveData(QByteArray* buffer, int* consumed)
{
    if (!m_collector.active) {
        uint msgID = 0;
        int total = 0;
        // The header is only read: collection below starts at offset 0, so the message holds the
        // whole frame, header included, for the check in finishIfCollected.
        if (!m_protocol.parseFrameHeader(buffer, consumed, &msgID, &total))
            return;
        startCollecting(msgID, total);
    }
    collect(buffer, 0, consumed);
}

void Com::receiveLog(QByteArray* buffer, int* consumed)
{
    if (m_collector.active) {
        collect(buffer, 0, consumed);
        return;
    }
    uint msgID = 0;
    int count = 0;
    if (!m_protocol.parseLogHeader(buffer, consumed, &msgID, &count))
        return;
    startCollecting(msgID, count);
    // The log header is skipped. With a buffer of LogHeaderSize + 10 bytes and count 4, 4 bytes
    // are collected and *consumed is LogHeaderSize + 4, leaving 6.
    collect(buffer, ComProtocol::LogHeaderSize, consumed);
}

void Com::startCollecting(uint msgID, int total)
{
    resetCollector();
    m_collector.active = true;
    m_collector.msgID = msgID;
    m_collector.total = total;
}

void Com::collect(QByteArray* buffer, int offset, int* consumed)
{
    const qint64 missing = m_collector.total - m_collector.buffer.size();
    // Takes no more than the message still lacks, leaving later bytes for the next message. With
    // total 100, 90 collected and a 25-byte chunk, 10 are appended and *consumed is 10.
    const int count = int(qMin<qint64>(missing, buffer->size() - offset));
    makeRoom(count);
    m_collector.buffer.append(buffer->constData() + offset, count);
    *consumed = offset + count;
    finishIfCollected();
}

qint64 Com::collectFrom(QIODevice* source)
{
    if (!m_collector.active)
        return 0;
    const qint64 missing = m_collector.total - m_collector.buffer.size();
    // Reads straight from the source, again no more than the message lacks.
    const qint64 count = qMin(missing, source->bytesAvailable());
    makeRoom(count);
    const qint64 read = ComBuffer_Array::readOnto(&m_collector.buffer, source, count);
    finishIfCollected();
    return read;
}

void Com::makeRoom(qint64 count)
{
    QByteArray& collected = m_collector.buffer;
    const qint64 needed = collected.size() + count;
    if (needed <= collected.capacity())
        return;
    // With total 50 MB and 300 KB needed, 1 MiB is reserved; with 3 MB needed, 6 MB. The reserve
    // is never above total, which came from an int.
    collected.reserve(int(qMin(m_collector.total, qMax(2 * needed, MinCollectorGrowth))));
    adviseHugePages(collected.data(), collected.capacity() + 1); // with the array's terminating byte
}

void Com::finishIfCollected()
{
    // A total of 0 completes on the first collect with an empty message.
    if (!m_collector.active || m_collector.buffer.size() < m_collector.total)
        return;
    Message message;
    message.msgID = m_collector.msgID;
    // The buffer is moved into the message before the reset, so the reset does not release it.
    message.bytes = std::move(m_collector.buffer);
    resetCollector();
    const char* payload = nullptr;
    int length = 0;
    if (m_kind == COM_KIND_DATA && !m_protocol.checkFrame(&message.bytes, &payload, &length))
        return; // a data frame that fails its check is dropped; the next one starts afresh
    m_inbox.append(std::move(message));
}

// Ends the message in progress and releases its buffer.
void Com::resetCollector()
{
    m_collector = Collector();
}

void Com::deliverMessages()
{
    // A handler may run a nested event loop that receives and delivers further messages, or
    // even delete this connection: take each message out before it is delivered. Its bytes are
    // released when it has been delivered (unless the receiver kept a copy).
    QPointer<Com> self(this);
    // self is checked on every turn, because a handler may delete this connection between
    // messages.
    while (self && !m_inbox.isEmpty()) {
        Message message = m_inbox.takeFirst();
        deliver(message);
    }
}

void Com::deliver(Message& message)
{
    if (m_kind != COM_KIND_CONTROL) {
        // The bytes pointer is valid only while the signal's receivers run.
        emit DataComDataRecv(this, true, message.msgID, &message.bytes);
        return;
    }
    // A reply answers the oldest request with its ID; notifications are retired by sub-code.
    if (message.msgID != AMT_NOTIFY)
        removeRequest(message.msgID);
    // The request is retired even when no handler is registered for the ID.
    if (ComMsgHandler handler = handlerFor(message.msgID))
        handler(this, message.msgID, true, &message.bytes);
}

bool Com::transmit(Request request)
{
    if (!m_device) {
        delete request.frame;
        return false;
    }
    // Queued before send, so a sent callback raised inside send already finds the request.
    m_queued.append(request);
    if (m_device->send(request.frame))
        return true;
    // The device has released the frame; only its address is compared here.
    const int at = indexOfFrame(m_queued, request.frame);
    if (at >= 0)
        m_queued.removeAt(at);
    return false;
}

void Com::expireQueued(qint64 now)
{
    // An expired queued frame stays with the device, which hands it back once written.
    m_queued.erase(std::remove_if(m_queued.begin(), m_queued.end(),
                                  [&](const Request& request) { return now - request.time > m_timeout; }),
                   m_queued.end());
}

void Com::resendOrDropSent(qint64 now)
{
    QList<Request> due;
    // Due requests are taken out first, since transmit queues each resent one again.
    for (auto it = m_sent.begin(); it != m_sent.end();) {
        if (now - it->time > m_timeout) {
            due.append(*it);
            it = m_sent.erase(it);
        } else {
            ++it;
        }
    }
    QList<uint> unanswered;
    QList<uint> resent;
    for (Request request : due) {
        // A refused request is dropped and reported as unanswered, whatever its resend count.
        if (m_resendRule && !m_resendRule(request.msgID)) {
            delete request.frame;
            unanswered.append(request.msgID);
            continue;
        }
        // With a retry count of 3, a request is resent at its first three time-outs and dropped
        // silently at the fourth.
        if (request.resends >= m_retryCount) {
            delete request.frame;
            continue;
        }
        request.resends += 1;
        // A resent request ages from now, not from its first send.
        request.time = now;
        if (transmit(request))
            resent.append(request.msgID);
    }
    // Signals are emitted after all tables are settled; a receiver may delete the connection,
    // which stops the rest.
    QPointer<Com> self(this);
    for (uint msgID : qAsConst(resent)) {
        if (self)
            emit RequestResent(this, msgID);
    }
    for (uint msgID : qAsConst(unanswered)) {
        if (self)
            emit RequestUnanswered(this, msgID);
    }
}

int Com::indexOfFrame(const QList<Request>& table, const QByteArray* frame)
{
    for (int i = 0; i < table.size(); ++i) {
        // Compares addresses only; the frame pointed to may already be released.
        if (table.at(i).frame == frame)
            return i;
    }
    return -1;
}

void Com::discardRequests()
{
    for (const Request& request : qAsConst(m_sent))
        delete request.frame;
    m_sent.clear();
    m_queued.clear(); // their frames belong to the device
}
