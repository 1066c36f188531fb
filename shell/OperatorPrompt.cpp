/*
 * Each static helper builds a PromptRequest and sends it through ask. After stopAsking, ask
 * returns an empty PromptAnswer; otherwise it passes the request to the current handler, which
 * starts out as a DialogPromptHandler at file scope. When the program shuts down, stopAsking and
 * then dismissOpenBoxes make both new and already open boxes come back unanswered.
 */
#include "shell/OperatorPrompt.h"

#include "shell/DialogPromptHandler.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Fallback for setHandler(nullptr) as well as the starting handler.
DialogPromptHandler realDialogs;
PromptHandler *currentHandler = &realDialogs;
// Starts true and is only ever set to false.
bool asking = true;
} // namespace

void OperatorPrompt::setHandler(PromptHandler *handler)
{
    currentHandler = handler ? handler : &realDialogs;
}

PromptAnswer OperatorPrompt::ask(QWidget *parent, const PromptRequest &request)
{
    if (!asking)
        return PromptAnswer();
    return currentHandler->ask(parent, request);
}

void OperatorPrompt::stopAsking()
{
    asking = false;
}

bool OperatorPrompt::stoppedAsking()
{
    return !asking;
}

// The kinds of box the handlers show; the program's own dialogs and its busy dialogs are left to
// the window's close, which ends every event loop.
void OperatorPrompt::dismissOpenBoxes()
{
    // Only the visible top-level QMessageBox, QInputDialog and QFileDialog windows are rejected,
    // which makes each pending exec() return a rejection.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QDialog *>(window);
        const bool promptBox = qobject_cast<QMessageBox *>(window) || qobject_cast<QInputDialog *>(window)
                               || qobject_cast<QFileDialog *>(window);
        if (box && promptBox && box->isVisible())
            box->reject();
    }
}

void OperatorPrompt::information(QWidget *parent, const QString &title, const QString &text)
{
    // The braces fill kind, title, text, initial and filter; the range and defaultAnswer keep
    // their defaults.
    ask(parent, {PromptRequest::Information, title, text, QString(), QString()});
}

void OperatorPrompt::warning(QWidget *parent, const QString &title, const QString &text)
{
    ask(parent, {PromptRequest::Warning, title, text, QString(), QString()});
}

void OperatorPrompt::critical(QWidget *parent, const QString &title, const QString &text)
{
    ask(parent, {PromptRequest::Critical, title, text, QString(), QString()});
}

bool OperatorPrompt::question(QWidget *parent, const QString &title, const QString &text,
                              DefaultAnswer defaultAnswer)
{
    PromptRequest request{PromptRequest::Question, title, text, QString(), QString()};
    // Set separately because the brace list stops before defaultAnswer.
    request.defaultAnswer = defaultAnswer;
    return ask(parent, request).accepted;
}

QString OperatorPrompt::getText(QWidget *parent, const QString &title, const QString &label, const QString &text,
                                bool *ok)
{
    const PromptAnswer answer = ask(parent, {PromptRequest::Text, title, label, text, QString()});
    if (ok)
        *ok = answer.accepted;
    return answer.text;
}

int OperatorPrompt::getInt(QWidget *parent, const QString &title, const QString &label, int value, int minimum,
                           int maximum, bool *ok)
{
    // The start value travels as text and the answer is parsed back from text.
    PromptRequest request{PromptRequest::Integer, title, label, QString::number(value), QString()};
    request.minimum = minimum;
    request.maximum = maximum;
    const PromptAnswer answer = ask(parent, request);
    bool number = false;
    const int entered = answer.text.toInt(&number);
    *ok = answer.accepted && number && entered >= minimum && entered <= maximum;
    return *ok ? entered : value;
}

QString OperatorPrompt::getPassword(QWidget *parent, const QString &title, const QString &label, bool *ok)
{
    const PromptAnswer answer = ask(parent, {PromptRequest::Password, title, label, QString(), QString()});
    if (ok)
        *ok = answer.accepted;
    return answer.text;
}

QString OperatorPrompt::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    // A chooser has no title; the caption goes in text and the start folder in initial.
    const PromptAnswer answer = ask(parent, {PromptRequest::Directory, QString(), caption, dir, QString()});
    return answer.accepted ? answer.text : QString();
}

QString OperatorPrompt::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter)
{
    const PromptAnswer answer = ask(parent, {PromptRequest::OpenFile, QString(), caption, dir, filter});
    // An unaccepted answer, including every answer after stopAsking, gives an empty path.
    return answer.accepted ? answer.text : QString();
}
