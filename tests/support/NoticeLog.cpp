/*
 * Copies the snackbar's held messages into the log, then appends each one it signals; a window
 * without a snackbar aborts the run.
 */
#include "NoticeLog.h"

#include "shell/chrome/QtMaterialSnackbar.h"

#include <QWidget>

void NoticeLog::attach(QWidget *window)
{
    auto *snackbar = window->findChild<QtMaterialSnackbar *>();
    if (!snackbar)
        qFatal("NoticeLog: the window has no snackbar");
    given = snackbar->messages();
    connect(snackbar, &QtMaterialSnackbar::messageGiven, this, [this](const QString &notice) { given << notice; });
}
