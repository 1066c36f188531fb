/*
 * Runs one wait through a watchdog and a busy dialog. begin() arms the watchdog, and showBusy()
 * replaces any dialog and counts as a sign of the instrument. The first end() stops both and emits
 * ended(), whether it comes from the caller, a stall or the dialog's cancel.
 */
#include "mainwindow/MaintenanceWait.h"

#include <utility>

MaintenanceWait::MaintenanceWait(int intervalMs, std::function<qint64()> progress, QObject *parent)
    : QObject(parent), watch(std::move(progress))
{
    watch.setInterval(intervalMs);
    connect(&watch, &TransferWatchdog::stalled, this, [this] { end(TimedOut); });
}

void MaintenanceWait::setInterval(int ms)
{
    watch.setInterval(ms);
}

void MaintenanceWait::begin()
{
    active = true;
    watch.start();
}

void MaintenanceWait::showBusy(const QString &label, BusyDialogFrame frame)
{
    dismissBusyDialog(busy);
    busy = showBusyDialog(label, frame);
    connect(busy.get(), &QProgressDialog::canceled, this, [this] { end(ClosedByOperator); });
    feed();
}

void MaintenanceWait::feed()
{
    watch.feed();
}

void MaintenanceWait::end(End how)
{
    // A stall or cancel after the first end() returns here, so ended() fires once per begin().
    if (!active)
        return;
    active = false;
    watch.stop();
    dismissBusyDialog(busy);
    emit ended(how);
}
