/*
 * Builds, updates and tears down the modal busy indicator. showBusyDialog returns an owned dialog
 * that is already shown. showBusyProgress moves its bar without calling QProgressDialog::setValue.
 * dismissBusyDialog cuts the cancel listeners, then hands the dialog to the event loop for
 * deletion.
 */
#include "mainwindow/BusyDialog.h"

#include <QProgressBar>

std::unique_ptr<QProgressDialog> showBusyDialog(const QString &label, BusyDialogFrame frame)
{
    auto dialog = std::make_unique<QProgressDialog>();
    if (frame == BusyDialogFrame::OwnFlagsWithClose)
        dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowCloseButtonHint);
    else
        dialog->setWindowFlags(Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // Range 0 to 0 makes an indeterminate bar that moves with no value set.
    dialog->setRange(0, 0);
    dialog->setWindowTitle(QObject::tr("提示"));
    dialog->setLabelText(label);
    dialog->setCancelButton(nullptr);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    // Escape rejects a dialog, which only hides it: here it cancels, as closing does (closing
    // cancels, then rejects).
    QProgressDialog *shown = dialog.get();
    QObject::connect(shown, &QDialog::rejected, shown, [shown] {
        if (!shown->wasCanceled())
            emit shown->canceled();
    });
    dialog->show();
    return dialog;
}

void showBusyProgress(QProgressDialog &dialog, int value, int maximum)
{
    dialog.setRange(0, maximum);
    if (auto *bar = dialog.findChild<QProgressBar *>())
        bar->setValue(value);
}

void dismissBusyDialog(std::unique_ptr<QProgressDialog> &dialog)
{
    if (!dialog)
        return;
    // Listeners of canceled are cut first, so the caller hears no cancel from a dialog it is
    // dismissing itself.
    QObject::disconnect(dialog.get(), &QProgressDialog::canceled, nullptr, nullptr);
    dialog->hide();
    dialog.release()->deleteLater();
}
