#ifndef BUSYDIALOG_H
#define BUSYDIALOG_H

#include <QProgressDialog>

#include <memory>

// The busy indicator shown while the instrument works: no parent, range 0 to 0, title "提示",
// no cancel button, window-modal, shown at once. Closing it, or Escape, raises canceled().
enum class BusyDialogFrame { OwnFlagsWithClose, CloseAndCustomizeOnly };
std::unique_ptr<QProgressDialog> showBusyDialog(const QString &label, BusyDialogFrame frame);
// Shows the step of the work on the dialog's bar, the dialog staying as it is. (QProgressDialog's
// own setValue hides it once the value reaches the maximum, and a modal one runs the event loop
// inside the caller.)
void showBusyProgress(QProgressDialog &dialog, int value, int maximum);
// Hides the dialog and deletes it later: it may be the sender of the signal being handled.
void dismissBusyDialog(std::unique_ptr<QProgressDialog> &dialog);

#endif // BUSYDIALOG_H
