#ifndef TERMINATIONSIGNALS_H
#define TERMINATIONSIGNALS_H

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGHUP and SIGINT (a shutdown, a logout, Ctrl+C in the terminal) reach the event loop
// instead of ending the process: the handler only writes the signal's number to a socket pair,
// and a notifier on its other end reports it from the event loop. Nobody is there to answer any
// more: the operator prompt stops asking and its open boxes are closed, also before a window
// listens (a box of the window's construction). The first signal is reported once; later ones
// change nothing (a logout may send SIGHUP right after SIGTERM).
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    // The process's one instance, made on the first call (the application object must exist) and
    // destroyed with the application, which puts the default actions back.
    static TerminationSignals *instance();
    ~TerminationSignals() override;

    // A signal has arrived (possibly before anything listened to received()).
    bool wasReceived() const { return receivedSignal != 0; }

signals:
    void received(int signalNumber);

private:
    explicit TerminationSignals(QObject *parent);
    void onSocketReadable();

    QSocketNotifier *notifier = nullptr;
    int receivedSignal = 0;
};

#endif // TERMINATIONSIGNALS_H
