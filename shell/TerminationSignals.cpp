/*
 * Handles SIGTERM, SIGHUP and SIGINT with the self-pipe pattern. The signal handler writes the
 * signal number as one byte into a non-blocking socket pair, and a QSocketNotifier on the other
 * end calls onSocketReadable from the event loop. There, the first signal stops all prompts,
 * closes the open ones and emits received. A single instance is made on demand and parented to the
 * application.
 */
#include "shell/TerminationSignals.h"

#include "shell/OperatorPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGHUP, SIGINT};
// [0] is written by the handler, [1] read by the notifier.
int signalSocket[2] = {-1, -1};
TerminationSignals *theInstance = nullptr;

// Only write() is safe here. The socket does not block: when it is full, a signal is already
// waiting to be read.
void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const char number = char(signalNumber);
    // One byte is enough for these signal numbers. A failed write is ignored, since a full socket
    // already wakes the notifier.
    const ssize_t written = ::write(signalSocket[0], &number, 1);
    static_cast<void>(written);
    // errno is restored so the interrupted code sees its own value.
    errno = savedErrno;
}

void setAction(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls interrupted by the signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : handledSignals)
        sigaction(signalNumber, &action, nullptr);
}

} // namespace

TerminationSignals *TerminationSignals::instance()
{
    if (!theInstance)
        theInstance = new TerminationSignals(QCoreApplication::instance());
    return theInstance;
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    // On failure, no handler is installed and notifier stays null. The signals keep their default
    // action, and the destructor skips its cleanup.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSocket) != 0) {
        qWarning() << "no socket pair for the termination signals: they end the program at once";
        return;
    }
    notifier = new QSocketNotifier(signalSocket[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::onSocketReadable);
    setAction(onSignal);
}

TerminationSignals::~TerminationSignals()
{
    theInstance = nullptr;
    if (!notifier)
        return;
    // The default action comes back before the sockets close, so a late signal cannot write to a
    // closed descriptor.
    setAction(SIG_DFL);
    ::close(signalSocket[0]);
    ::close(signalSocket[1]);
    signalSocket[0] = signalSocket[1] = -1;
}

void TerminationSignals::onSocketReadable()
{
    char numbers[16];
    ssize_t got = 0;
    int first = 0;
    // Drains every pending byte so the notifier does not fire again for the same signals; only the
    // first signal number is kept.
    while ((got = ::read(signalSocket[1], numbers, sizeof numbers)) > 0) {
        if (!first)
            first = numbers[0];
    }
    // receivedSignal makes only the first signal act; later ones are read and dropped.
    if (!first || receivedSignal)
        return;
    receivedSignal = first;
    qInfo() << "signal" << first << "received: the program ends without asking";
    // Asking stops before the boxes are dismissed, so the nested loops that return see
    // stoppedAsking and any new request is answered at once.
    OperatorPrompt::stopAsking();
    OperatorPrompt::dismissOpenBoxes();
    emit received(first);
}
