/*
 * Relays seven localhost ports to the target's ports at the same offsets, pairing each accepted
 * program socket with an instrument socket it opens itself. Bytes go one way through
 * towardsInstrument and the other through towardsProgram, which counts them per offset so that
 * resetProgramSideAt can cut the program's end with a TCP reset after a set count while the
 * instrument's end stays open. When either end of a pair closes, closed shuts the other and frees
 * the pair once both are gone. listen must succeed before connections arrive; setTarget may come
 * later, and pairs accepted before it wait for their instrument side.
 */
#include "TcpRelay.h"

#include "tools/simulator/SimServer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <utility>

namespace {
// Each attempt asks SimServer for a fresh candidate base; a clash on any one of the seven ports
// costs a whole attempt.
constexpr int freePortAttempts = 64;

// Closing with a zero linger time sends a reset instead of the orderly end.
void resetSocket(QTcpSocket *socket)
{
    // Linger on with a zero timeout, set before abort, so the close throws away pending bytes and
    // ends the connection with a reset.
    const linger now{1, 0};
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket->abort();
}
} // namespace

TcpRelay::TcpRelay(QObject *parent) : QObject(parent)
{
}

TcpRelay::~TcpRelay()
{
    close();
}

bool TcpRelay::listen()
{
    for (int attempt = 0; attempt < freePortAttempts; ++attempt) {
        const quint16 first = SimServer::freeBaseCandidate();
        // Zero means SimServer has no candidate to give, so further attempts would be no use.
        if (first == 0)
            return false;
        if (listenAll(first))
            return true;
    }
    return false;
}

bool TcpRelay::listenAll(quint16 first)
{
    // For example a first port of 65530 would need 65530 + 6 = 65536, past the last port, so the
    // base is refused before any server is made.
    if (int(first) + portCount - 1 > 65535)
        return false;
    for (int offset = 0; offset < portCount; ++offset) {
        servers[offset] = new QTcpServer(this);
        connect(servers[offset], &QTcpServer::newConnection, this, [this, offset] { accept(offset); });
        if (!servers[offset]->listen(QHostAddress::LocalHost, quint16(first + offset))) {
            // close frees the servers made so far and leaves every slot null and the base zero for
            // the next attempt.
            close();
            return false;
        }
    }
    base = first;
    return true;
}

void TcpRelay::close()
{
    // Each socket is unhooked from the relay before abort, so its disconnected or stateChanged
    // signal cannot run closed on a pair about to be deleted.
    for (Pair *pair : qAsConst(pairs)) {
        for (QTcpSocket *socket : {pair->program, pair->instrument}) {
            if (socket) {
                socket->disconnect(this);
                socket->abort();
                socket->deleteLater();
            }
        }
        delete pair;
    }
    pairs.clear();
    // Taken by reference so each slot is left null for a later listenAll.
    for (QTcpServer *&server : servers) {
        delete server;
        server = nullptr;
    }
    base = 0;
}

void TcpRelay::setTarget(quint16 targetBase)
{
    // Only pairs without an instrument side get one now; pairs that already have one keep it.
    target = targetBase;
    for (Pair *pair : qAsConst(pairs)) {
        if (!pair->instrument)
            connectInstrumentSide(pair);
    }
}

void TcpRelay::resetProgramSideAt(int offset, qint64 bytes)
{
    // Only one reset can be pending: a second call replaces the first, and resetProgramSide sets
    // the offset back to -1 so it fires once.
    resetOffset = offset;
    resetAt = bytes;
}

void TcpRelay::accept(int offset)
{
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QTcpSocket *program = servers[offset]->nextPendingConnection()) {
        auto *pair = new Pair{offset, program, nullptr};
        pairs.append(pair);
        connect(program, &QTcpSocket::readyRead, this, [this, pair] { towardsInstrument(pair); });
        connect(program, &QTcpSocket::disconnected, this, [this, pair, program] { closed(pair, program); });
        // With no target yet the pair waits; setTarget connects its instrument side later.
        if (target != 0)
            connectInstrumentSide(pair);
    }
}

void TcpRelay::connectInstrumentSide(Pair *pair)
{
    auto *instrument = new QTcpSocket(this);
    pair->instrument = instrument;
    // Once connected, whatever the program sent while the instrument side was still connecting is
    // passed on.
    connect(instrument, &QTcpSocket::connected, this, [this, pair] { towardsInstrument(pair); });
    connect(instrument, &QTcpSocket::readyRead, this, [this, pair] { towardsProgram(pair); });
    // UnconnectedState comes both from a refused connect and from a later close, so either ends
    // the pair's instrument side.
    connect(instrument, &QTcpSocket::stateChanged, this, [this, pair, instrument](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState)
            closed(pair, instrument);
    });
    // Same offset on the target: relay port base + 3 goes to target + 3.
    instrument->connectToHost(QHostAddress::LocalHost, quint16(target + pair->offset));
}

void TcpRelay::towardsInstrument(Pair *pair)
{
    // Nothing is read until the instrument side is connected; until then the bytes wait in the
    // program socket's buffer.
    if (pair->program && pair->instrument && pair->instrument->state() == QAbstractSocket::ConnectedState)
        pair->instrument->write(pair->program->readAll());
}

void TcpRelay::towardsProgram(Pair *pair)
{
    // Read before the program check, so the instrument's buffer is emptied even when its bytes are
    // thrown away.
    const QByteArray bytes = pair->instrument->readAll();
    if (!pair->program)
        return; // the program's end is gone: the instrument's bytes go nowhere
    // Kept per offset, not per pair: the count runs over every connection made on that port.
    qint64 &count = relayed[pair->offset];
    // Example: resetAt 100, count 90, 30 bytes arrive: 10 are written, count becomes 100 and the
    // program side is reset; the other 20 are dropped.
    if (pair->offset == resetOffset && count + bytes.size() >= resetAt) {
        pair->program->write(bytes.left(int(resetAt - count)));
        count = resetAt;
        resetProgramSide(pair);
        return;
    }
    pair->program->write(bytes);
    count += bytes.size();
}

void TcpRelay::resetProgramSide(Pair *pair)
{
    resetOffset = -1;
    // The pointer is cleared first so towardsProgram and closed treat this end as gone, while the
    // instrument socket stays connected.
    QTcpSocket *program = std::exchange(pair->program, nullptr);
    // Unhooking keeps the disconnect caused by the reset from running closed for this pair.
    program->disconnect(this);
    // Hands the bytes just written to the socket layer before the reset throws away anything still
    // queued.
    program->flush();
    resetSocket(program);
    program->deleteLater();
    emit programSideReset(pair->offset);
}

// One end has gone: the other is closed in order once it has what was on its way, and the pair
// goes with the second.
void TcpRelay::closed(Pair *pair, QTcpSocket *socket)
{
    // The instrument's last bytes are passed to the program before this end is dropped.
    if (socket == pair->instrument && pair->program)
        towardsProgram(pair);
    (socket == pair->program ? pair->program : pair->instrument) = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    // The first end to close shuts the survivor, gracefully when it is connected and by abort
    // otherwise; the survivor's own closing signal later comes back here and frees the pair.
    if (QTcpSocket *other = pair->program ? pair->program : pair->instrument) {
        if (other->state() == QAbstractSocket::ConnectedState)
            other->disconnectFromHost();
        else
            other->abort();
        return;
    }
    // Both ends are gone: the pair leaves the list and is freed.
    pairs.removeOne(pair);
    delete pair;
}
