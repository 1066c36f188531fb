/*
 * Keeps seven QTcpServers on the loopback address, one per SimPort offset, and at most one SimLink
 * per port; accept replaces any older link. Outgoing frames pass through send(): it records each
 * frame in the journal, asks the fault plan for a matching rule, and hands the frame to the link
 * with or without that rule. onFrame journals received frames and re-emits them by port. Listening
 * follows applyRefusals: a port listens only when the plan does not refuse it and no network-down
 * period holds it. takeNetworkDown fills downPorts when a link reports a reset.
 */
#include "tools/simulator/SimServer.h"

#include "common/AMTMessageIds.h"
#include "tools/simulator/SimLink.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
constexpr int FreePortAttempts = 64;
constexpr int LowestFreePort = 10000;

// The first port of the system's range for the local ends of outgoing connections.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    bool ok = false;
    int first = 0;
    if (range.open(QIODevice::ReadOnly))
        first = QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0).toInt(&ok);
    // 32768 is used when the file cannot be opened or its first field does not parse.
    return ok ? first : 32768;
}

// A first port to try for the seven, below the system's range for outgoing connections: a port
// there that a refusal closes is never taken meanwhile by a client's end (a loopback connection
// to a closed port in that range may even connect to itself), so it can listen again once the
// refusal is gone. Where that range leaves no room, the system names a free port and the six
// above it are hoped free too. 0 when no port can be had.
quint16 freeBaseCandidate()
{
    // last is the highest base whose seven ports all stay below the ephemeral range. For example,
    // with the range starting at 32768, the base is drawn from 10000 to 32761.
    const int last = firstEphemeralPort() - SimPortCount;
    if (last > LowestFreePort)
        return quint16(QRandomGenerator::global()->bounded(LowestFreePort, last + 1));
    QTcpServer probe;
    // The probe closes when it goes out of scope, which frees its port for listenAll. If that
    // fails, listen tries again.
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : quint16(0);
}
} // namespace

SimServer::SimServer(QObject *parent) : QObject(parent)
{
}

SimServer::~SimServer()
{
    close();
}

bool SimServer::listenAll(quint16 first)
{
    // Rejects a base whose last port would be above 65535.
    if (int(first) + SimPortCount - 1 > 65535)
        return false;
    for (int p = 0; p < SimPortCount; ++p) {
        servers[p] = new QTcpServer(this);
        connect(servers[p], &QTcpServer::newConnection, this, [this, p] { accept(p); });
        if (!servers[p]->listen(QHostAddress::LocalHost, quint16(first + p))) {
            // On failure every server opened so far is closed, so listen can try another base.
            close();
            return false;
        }
    }
    base = first;
    // Refuse rules already in the plan take effect as soon as the ports are open.
    applyRefusals();
    return true;
}

void SimServer::applyRefusals()
{
    for (int p = 0; p < SimPortCount; ++p) {
        const bool wanted = !plan.refuses(p) && !downPorts.contains(p);
        // Only ports whose listening state differs from the wanted one are touched; a port whose
        // server does not exist is skipped.
        if (!servers[p] || servers[p]->isListening() == wanted)
            continue;
        if (wanted) {
            // If the port cannot listen again, the server only warns; the next applyRefusals call
            // tries again.
            if (!servers[p]->listen(QHostAddress::LocalHost, quint16(base + p)))
                qWarning("port %d cannot listen again: %s", base + p, qPrintable(servers[p]->errorString()));
        } else {
            servers[p]->close();
        }
    }
}

bool SimServer::listen(quint16 wanted)
{
    close();
    if (wanted != 0)
        return listenAll(wanted);
    for (int attempt = 0; attempt < FreePortAttempts; ++attempt) {
        const quint16 first = freeBaseCandidate();
        if (first == 0)
            return false;
        if (listenAll(first))
            return true;
    }
    return false;
}

void SimServer::close()
{
    downPorts.clear();
    for (int p = 0; p < SimPortCount; ++p) {
        // Each link is aborted and scheduled for deletion before its server is deleted.
        drop(p);
        delete servers[p];
        servers[p] = nullptr;
    }
    base = 0;
}

void SimServer::accept(int port)
{
    // Takes every pending connection in turn. Each one drops the port's earlier link, so only the
    // newest stays.
    while (QTcpSocket *socket = servers[port]->nextPendingConnection()) {
        drop(port);
        auto *link = new SimLink(port, socket, this);
        links[port] = link;
        connect(link, &SimLink::frameReceived, this, &SimServer::onFrame);
        connect(link, &SimLink::closed, this, &SimServer::onClosed);
        connect(link, &SimLink::drained, this, [this](SimLink *l) { emit drained(l->port()); });
        connect(link, &SimLink::networkDown, this, [this](SimLink *l, int ms) { takeNetworkDown(l->port(), ms); });
        emit connected(port);
    }
}

void SimServer::drop(int port)
{
    SimLink *link = links[port];
    if (!link)
        return;
    links[port] = nullptr;
    // The link is disconnected first, so its abort cannot reach onClosed and emit disconnected.
    // deleteLater is used because drop may run inside one of the link's own signals.
    link->disconnect(this);
    link->abort();
    link->deleteLater();
}

void SimServer::takeNetworkDown(int port, int ms)
{
    downPorts.insert(port);
    applyRefusals();
    // When the period ends the port is freed again, but a refuse rule in the plan can still keep
    // it closed.
    QTimer::singleShot(ms, this, [this, port] {
        downPorts.remove(port);
        applyRefusals();
    });
}

bool SimServer::allDataConnected() const
{
    for (int p = SimFirstDataPort; p < SimFirstDataPort + 5; ++p) {
        if (!isConnected(p))
            return false;
    }
    return true;
}

void SimServer::refreshDataLinks()
{
    for (int p = SimFirstDataPort; p < SimFirstDataPort + 5; ++p) {
        if (links[p])
            links[p]->poll();
        if (servers[p] && servers[p]->isListening())
            servers[p]->waitForNewConnection(0);
    }
}

void SimServer::disconnectPort(int port)
{
    if (!links[port])
        return;
    drop(port);
    emit disconnected(port);
}

void SimServer::onClosed(SimLink *link)
{
    // A closed signal from a link that has already been replaced is ignored.
    if (links[link->port()] == link)
        disconnectPort(link->port());
}

void SimServer::onFrame(SimLink *link, const SimFrame &frame, const QByteArray &raw)
{
    SimJournalEntry entry;
    entry.direction = SimJournalEntry::Received;
    entry.port = link->port();
    entry.id = frame.id;
    entry.size = raw.size();
    entry.bytes = raw;
    log.record(entry);
    emit frameReceived(link->port(), frame);
}

bool SimServer::send(int port, uint32_t id, const QByteArray &payload)
{
    return send(port, SimFrameCodec::encode(id, payload));
}

bool SimServer::send(int port, const QByteArray &frame)
{
    // Refusals are re-evaluated before each control frame, so a rule added since the last one
    // takes effect before the host sees the answer.
    if (port == SimControlPort)
        applyRefusals();
    SimLink *link = links[port];
    if (!link)
        return false;
    SimJournalEntry entry;
    entry.direction = SimJournalEntry::Sent;
    entry.port = port;
    entry.id = SimFrameCodec::readBigEndian(frame.constData());
    entry.size = frame.size();
    // The journal keeps at most byteLimit bytes of a sent frame, but the full size is recorded.
    entry.bytes = frame.left(log.byteLimit());
    SimFault fault;
    // The sub-code read from the entry goes to the plan together with the port and id; a match
    // fills fault and is also described in the journal entry.
    const bool faulty = plan.take(port, entry.id, entry.subCode(), &fault);
    if (faulty)
        entry.fault = fault.describe();
    log.record(entry);
    if (faulty)
        link->send(frame, fault);
    else
        link->send(frame);
    // Returns true even when the fault drops or truncates the frame: the frame was handed to a
    // connection.
    return true;
}

bool SimServer::isDrained(int port) const
{
    return !links[port] || links[port]->isDrained();
}
