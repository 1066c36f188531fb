/*
 * Turns one accepted socket into a frame-level link. Received bytes go through a SimFrameReader
 * and come out as frameReceived signals. Outgoing frames become Pieces in a queue that pump()
 * writes in order. send() chooses the pieces: a plain frame goes whole, piecesFor reshapes a
 * faulted one, a Lag piece gets a not-before time on the link's clock, and a Glue frame waits in a
 * side buffer that the next enqueue or the glue timer releases. pump() runs on enqueue, on every
 * bytesWritten and when the pause timer fires. It stops at a pause, a full socket buffer, a close
 * or a reset, and signals drained once nothing is left.
 */
#include "tools/simulator/SimLink.h"

#include "tools/simulator/SimFrameCodec.h"

#include <QTcpSocket>
#include <algorithm>

#include <sys/socket.h>

namespace {
// Each write is at most ChunkBytes, and writing stops while the socket holds HighWaterBytes
// unwritten, so a large frame is copied into the socket's buffer a part at a time as bytesWritten
// calls pump again. For example, an 80 MB piece on an idle socket goes out as up to four 1 MiB
// writes, then waits for the socket to drain.
constexpr qint64 ChunkBytes = 1 << 20;
constexpr qint64 HighWaterBytes = 4 << 20;
constexpr qint64 DefaultAbsurdLength = 0x7FFFFFF0;
constexpr int DefaultDelayMs = 200;
} // namespace

SimLink::SimLink(int port, QTcpSocket *socket, QObject *parent)
    : QObject(parent), portOffset(port), socket(socket)
{
    // Parenting the socket to the link makes the link own it and delete it together with itself.
    socket->setParent(this);
    clock.start();
    pauseTimer.setSingleShot(true);
    glueTimer.setSingleShot(true);
    // When a pause ends, the front piece's fixed pause is cleared so the loop in pump does not
    // wait for it a second time.
    connect(&pauseTimer, &QTimer::timeout, this, [this] {
        pausing = false;
        if (!queue.isEmpty())
            queue.first().pauseBeforeMs = 0;
        pump();
    });
    connect(&glueTimer, &QTimer::timeout, this, &SimLink::releaseGlued);
    connect(socket, &QTcpSocket::readyRead, this, &SimLink::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &SimLink::pump);
    connect(socket, &QTcpSocket::disconnected, this, [this] { emit closed(this); });
}

SimLink::~SimLink()
{
    // Only the socket's connections into this link are cut, so a disconnected signal raised while
    // the socket is destroyed as a child reaches no slot of the half-destroyed link.
    socket->disconnect(this);
}

void SimLink::onReadyRead()
{
    reader.append(socket->readAll());
    SimFrame frame;
    QByteArray raw;
    // Emits every frame the reader can complete from the bytes it holds so far; one read may
    // complete several frames or none.
    while (reader.next(&frame, &raw))
        emit frameReceived(this, frame, raw);
}

void SimLink::send(const QByteArray &frame)
{
    if (vanished)
        return;
    enqueue({Piece{frame}});
}

void SimLink::send(const QByteArray &frame, const SimFault &fault)
{
    if (vanished)
        return;
    // A Lag piece keeps its place in the queue. Its notBeforeMs makes pump wait until the link's
    // clock reaches the queue time plus the argument (200 ms by default). Frames queued behind it
    // wait too, so order is kept.
    if (fault.kind == SimFault::Lag) {
        enqueue({Piece{frame, 0, false, clock.elapsed() + fault.arg(0, DefaultDelayMs)}});
        return;
    }
    if (fault.kind != SimFault::Glue) {
        enqueue(piecesFor(frame, fault));
        return;
    }
    // A glued frame is only buffered here. The next enqueue prepends it to its first piece, or
    // releaseGlued sends it alone after GlueWaitMs. A second glued frame within the wait is
    // appended and restarts the timer.
    glued += frame;
    glueTimer.start(GlueWaitMs);
}

void SimLink::enqueue(QList<Piece> pieces)
{
    if (pieces.isEmpty())
        return;
    // Glued bytes ride at the front of the first new piece, so they share that piece's pause or
    // close. An empty list, such as one from Drop, returns above and leaves them waiting.
    if (!glued.isEmpty()) {
        pieces.first().bytes.prepend(glued);
        glued.clear();
        glueTimer.stop();
    }
    queue.append(pieces);
    pump();
}

void SimLink::releaseGlued()
{
    // The buffer is copied and cleared before enqueue, because enqueue would otherwise prepend the
    // same bytes to the piece made from them.
    const QByteArray bytes = glued;
    glued.clear();
    enqueue({Piece{bytes}});
}

bool SimLink::isDrained() const
{
    return queue.isEmpty() && glued.isEmpty() && socket->bytesToWrite() == 0;
}

void SimLink::abort()
{
    queue.clear();
    glued.clear();
    socket->abort();
}

void SimLink::poll()
{
    // A zero-timeout wait makes the socket process pending input now, so a close by the host is
    // reported through closed before the caller answers. A vanished link is skipped because its
    // signals are already cut.
    if (!vanished && socket->state() == QAbstractSocket::ConnectedState)
        socket->waitForReadyRead(0);
}

// The host's end gets a reset; this end hears nothing of it.
void SimLink::vanish(int downMs)
{
    vanished = true;
    queue.clear();
    glued.clear();
    socket->disconnect(this);
    // SO_LINGER enabled with a zero timeout makes the following abort send a TCP reset instead of
    // an orderly close. Because the signals were cut first, the server hears no close and keeps
    // the link until the host reconnects.
    const linger now{1, 0};
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
    socket->abort();
    if (downMs > 0)
        emit networkDown(this, downMs);
}

// Writes the front piece as far as the socket takes it; true when it is all written.
bool SimLink::writeFront()
{
    const Piece &piece = queue.first();
    // written is a member and survives between calls, so a piece stopped at the high-water mark
    // resumes at the same offset.
    while (written < piece.bytes.size()) {
        if (socket->bytesToWrite() >= HighWaterBytes)
            return false;
        const qint64 n = std::min(ChunkBytes, piece.bytes.size() - written);
        const qint64 w = socket->write(piece.bytes.constData() + written, n);
        if (w <= 0)
            return false;
        written += w;
    }
    return true;
}

void SimLink::pump()
{
    while (!pausing && !closing && !queue.isEmpty()) {
        const Piece &front = queue.first();
        // The wait is the larger of the piece's fixed pause and the time left until its not-before
        // point. For example, a Split piece with a 20 ms pause and no lag waits 20 ms.
        const qint64 pauseMs = std::max<qint64>(front.pauseBeforeMs, front.notBeforeMs - clock.elapsed());
        if (pauseMs > 0) {
            // Flushing before the pause pushes the bytes already written to the host, so the
            // pieces arrive with the gap between them.
            socket->flush();
            pausing = true;
            pauseTimer.start(int(pauseMs));
            return;
        }
        if (!writeFront())
            return;
        // The offset is reset only once the whole piece is out.
        written = 0;
        const bool closeAfter = queue.first().closeAfter;
        // After a Reset piece nothing else is written. The queue is emptied, and SplitPauseMs
        // later vanish resets the socket.
        if (const int downMs = queue.first().resetDownMs; downMs >= 0) {
            // Nothing more goes out; the network drops the connection a moment later.
            closing = true;
            queue.clear();
            QTimer::singleShot(SplitPauseMs, this, [this, downMs] { vanish(downMs); });
            return;
        }
        queue.removeFirst();
        if (closeAfter) {
            closing = true;
            queue.clear();
            // The queue is cleared before this call, so no later piece follows the partial frame.
            socket->disconnectFromHost(); // after the bytes already written
            return;
        }
    }
    if (isDrained())
        emit drained(this);
}

QByteArray SimLink::garbage(int count)
{
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char(i % 0x7F);
    if (count > 0)
        bytes[count - 1] = char(0xAA); // a false sync start right before the real one
    return bytes;
}

QList<SimLink::Piece> SimLink::piecesFor(const QByteArray &frame, const SimFault &fault)
{
    QByteArray bytes = frame;
    switch (fault.kind) {
    case SimFault::Drop:
    case SimFault::Glue:
        return {};
    case SimFault::Delay:
        return {Piece{bytes, int(fault.arg(0, DefaultDelayMs))}};
    case SimFault::Duplicate:
        return {Piece{bytes}, Piece{bytes}};
    case SimFault::Garbage:
        return {Piece{garbage(int(fault.arg(0, 7))) + bytes}};
    case SimFault::BadChecksum: {
        // XOR with a non-zero constant always changes the word at offset 12. A result of 0 is
        // replaced by 1, so the checksum written is never zero.
        uint32_t sum = SimFrameCodec::readBigEndian(bytes.constData() + 12) ^ 0x01020304u;
        SimFrameCodec::writeBigEndian(bytes.data() + 12, sum == 0 ? 1 : sum);
        return {Piece{bytes}};
    }
    case SimFault::BadHeader:
        bytes[11] = char(bytes[11] ^ 0x5A);
        return {Piece{bytes}};
    case SimFault::Split: {
        // The cuts are sorted, and any cut at or before the previous one or at or beyond the end
        // is skipped. For example, a 30-byte frame with arg=10,5 gives the pieces [0,5), [5,10)
        // and [10,30); the second and third each wait SplitPauseMs.
        QList<qint64> cuts = fault.args.isEmpty() ? QList<qint64>{1} : fault.args;
        std::sort(cuts.begin(), cuts.end());
        QList<Piece> pieces;
        qint64 from = 0;
        for (qint64 cut : cuts) {
            if (cut <= from || cut >= bytes.size())
                continue;
            pieces.append(Piece{bytes.mid(int(from), int(cut - from)), from == 0 ? 0 : SplitPauseMs});
            from = cut;
        }
        pieces.append(Piece{bytes.mid(int(from)), from == 0 ? 0 : SplitPauseMs});
        return pieces;
    }
    case SimFault::Short: {
        const uint32_t id = SimFrameCodec::readBigEndian(bytes.constData());
        // The frame is re-encoded from its id and the first n payload bytes, so the header's
        // length and checksum agree with the shorter payload.
        return {Piece{SimFrameCodec::encode(id, bytes.mid(SimFrameCodec::HeaderSize, int(fault.arg(0, 0))))}};
    }
    case SimFault::AbsurdLength: {
        const uint32_t id = SimFrameCodec::readBigEndian(bytes.constData());
        const auto length = uint32_t(fault.arg(0, DefaultAbsurdLength));
        SimFrameCodec::writeBigEndian(bytes.data() + 4, length);
        // The header check is written as id XOR length, so the oversized length passes that check.
        SimFrameCodec::writeBigEndian(bytes.data() + 8, id ^ length);
        return {Piece{bytes}};
    }
    case SimFault::Disconnect:
        return {Piece{bytes.left(int(fault.arg(0, bytes.size() / 2))), 0, true}};
    case SimFault::Reset:
        // resetDownMs comes from the second argument and defaults to 0. Because 0 is not below 0,
        // pump treats every Reset piece as a reset.
        return {Piece{bytes.left(int(fault.arg(0, bytes.size() / 2))), 0, false, 0, int(fault.arg(1, 0))}};
    case SimFault::Refuse: // acts on the listening port, never on a frame
    case SimFault::Lag:    // needs the link's clock: see send()
        break;
    }
    return {Piece{bytes}};
}
