#ifndef MAINTENANCEWAIT_H
#define MAINTENANCEWAIT_H

#include "mainwindow/BusyDialog.h"
#include "mainwindow/TransferWatchdog.h"

#include <QObject>

#include <functional>
#include <memory>

// One wait of a maintenance command for the instrument, from its request to the instrument's
// answer. The busy dialog comes once the instrument has begun. The wait ends once: by the answer,
// by a time-out (an interval without a sign of the instrument), by the operator closing the busy
// dialog, or because the link it waits over is gone; ended() says which.
class MaintenanceWait : public QObject
{
    Q_OBJECT
public:
    enum End { Answered, TimedOut, ClosedByOperator, NoLink };

    // The progress count (bytes arriving, say) is a sign of the instrument as well.
    MaintenanceWait(int intervalMs, std::function<qint64()> progress, QObject *parent = nullptr);

    // Takes effect at the next begin().
    void setInterval(int ms);
    void begin();
    bool waiting() const { return active; }
    // The instrument has begun: the busy dialog is shown.
    void showBusy(const QString &label, BusyDialogFrame frame);
    // A sign of the instrument: the interval counts from now.
    void feed();
    // Ends the wait in progress, if any.
    void end(End how);

signals:
    void ended(MaintenanceWait::End how);

private:
    TransferWatchdog watch;
    std::unique_ptr<QProgressDialog> busy;
    bool active = false;
};

#endif // MAINTENANCEWAIT_H
