/*
 * Puts a Qt message handler in front of the one already installed. It passes every message on,
 * then, on the GUI thread, runs the given action once when the X11 connection-loss warning
 * arrives. The handler, the action and the done flag live at file scope, so they are shared by
 * every watch.
 */
#include "shell/DisplayLossWatch.h"

#include <QCoreApplication>
#include <QThread>

namespace {

QtMessageHandler previousHandler = nullptr;
std::function<void()> lossAction;
bool handled = false;

// Both of the plugin's paths to exit(1) (its event reader and Xlib's I/O error handler) say this.
bool isDisplayLoss(QtMsgType type, const QString &message)
{
    return type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"));
}

void watchMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The message is passed on first, so the warning is still logged before the action runs and
    // the process ends.
    previousHandler(type, context, message);
    const QCoreApplication *app = QCoreApplication::instance();
    // handled makes the action run at most once, and messages from other threads are ignored.
    if (handled || !lossAction || !isDisplayLoss(type, message) || !app || QThread::currentThread() != app->thread())
        return;
    handled = true;
    lossAction();
}

} // namespace

DisplayLossWatch::DisplayLossWatch(std::function<void()> onLoss)
{
    lossAction = std::move(onLoss);
    previousHandler = qInstallMessageHandler(watchMessages);
}

DisplayLossWatch::~DisplayLossWatch()
{
    qInstallMessageHandler(previousHandler);
    // Cleared after the old handler is back, so a message that arrives late finds no action.
    lossAction = nullptr;
}
