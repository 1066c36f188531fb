#ifndef TCPRELAY_H
#define TCPRELAY_H

#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The network between the program and the simulator, on 127.0.0.1: seven consecutive ports, each
// relaying to the simulator's port at the same offset. A connection can be reset on the program's
// side alone, as a switch or a cable that drops it does: the instrument's end stays open and
// learns nothing until the program connects anew.
class TcpRelay : public QObject
{
    Q_OBJECT
public:
    static constexpr int portCount = 7;

    explicit TcpRelay(QObject *parent = nullptr);
    ~TcpRelay() override;

    // Listens on seven free consecutive ports; false when none could be had.
    bool listen();
    quint16 basePort() const { return base; }
    // Where the connections go: the simulator's base port. Connections made before it is set wait.
    void setTarget(quint16 targetBase);
    // Once the bytes relayed towards the program on the port at the offset reach the count (over
    // all its connections), the rest is kept back and the program's end is reset. Once only.
    void resetProgramSideAt(int offset, qint64 bytes);

signals:
    void programSideReset(int offset);

private:
    struct Pair
    {
        int offset = 0;
        QTcpSocket *program = nullptr;
        QTcpSocket *instrument = nullptr;
    };

    bool listenAll(quint16 first);
    void close();
    void accept(int offset);
    void connectInstrumentSide(Pair *pair);
    void towardsProgram(Pair *pair);
    void towardsInstrument(Pair *pair);
    void resetProgramSide(Pair *pair);
    void closed(Pair *pair, QTcpSocket *socket);

    QTcpServer *servers[portCount] = {};
    QList<Pair *> pairs;
    quint16 base = 0;
    quint16 target = 0;
    qint64 relayed[portCount] = {};
    int resetOffset = -1;
    qint64 resetAt = 0;
};

#endif // TCPRELAY_H
