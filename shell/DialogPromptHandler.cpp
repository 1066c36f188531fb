/*
 * Turns a PromptRequest into a modal Qt dialog and packs the outcome into a PromptAnswer.
 * Questions, passwords and messages are built by hand so their buttons carry the program's own
 * texts; text, integer and chooser requests use Qt's static helpers.
 */
#include "shell/DialogPromptHandler.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

PromptAnswer askYesNo(QWidget *parent, const PromptRequest &request)
{
    QMessageBox box(QMessageBox::Question, request.title, request.text, QMessageBox::NoButton, parent);
    // Custom buttons rather than standard ones, so the labels read "是"/"否" whatever the toolkit's
    // translation.
    QPushButton *yes = box.addButton(QObject::tr("是"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QObject::tr("否"), QMessageBox::NoRole);
    // Only DefaultAnswer::No makes "否" the default; any other value makes it "是".
    box.setDefaultButton(request.defaultAnswer == DefaultAnswer::No ? no : yes);
    box.setEscapeButton(no);
    box.exec();
    PromptAnswer answer;
    // Only a click on "是" accepts. Escape, closing the window, or a reject() from
    // OperatorPrompt::dismissOpenBoxes all leave accepted false.
    answer.accepted = box.clickedButton() == yes;
    return answer;
}

QMessageBox::Icon iconFor(PromptRequest::Kind kind)
{
    switch (kind) {
    case PromptRequest::Warning:
        return QMessageBox::Warning;
    case PromptRequest::Critical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

// A message box's only button reads "确定", with or without the toolkit's translation.
PromptAnswer showMessage(QWidget *parent, const PromptRequest &request)
{
    QMessageBox box(iconFor(request.kind), request.title, request.text, QMessageBox::NoButton, parent);
    box.addButton(QObject::tr("确定"), QMessageBox::AcceptRole);
    box.exec();
    PromptAnswer answer;
    // accepted is set to true however the box was closed.
    answer.accepted = true;
    return answer;
}

PromptAnswer askPassword(QWidget *parent, const PromptRequest &request)
{
    QInputDialog dialog(parent);
    dialog.setOkButtonText(QObject::tr("确定"));
    dialog.setCancelButtonText(QObject::tr("取消"));
    dialog.setWindowTitle(request.title);
    dialog.setLabelText(request.text);
    // Cleared so the field always starts empty.
    dialog.setTextValue(QString());
    dialog.setTextEchoMode(QLineEdit::Password);
    PromptAnswer answer;
    answer.accepted = dialog.exec() == QDialog::Accepted;
    // The text is returned even when cancelled; callers must look at accepted.
    answer.text = dialog.textValue();
    return answer;
}

} // namespace

PromptAnswer DialogPromptHandler::ask(QWidget *parent, const PromptRequest &request)
{
    PromptAnswer answer;
    switch (request.kind) {
    case PromptRequest::Question:
        return askYesNo(parent, request);
    case PromptRequest::Text:
        answer.text = QInputDialog::getText(parent, request.title, request.text, QLineEdit::Normal,
                                            request.initial, &answer.accepted);
        return answer;
    case PromptRequest::Integer:
        // The initial text is parsed with toInt (a non-number gives 0), the step is 1, and the
        // result goes back out as text for OperatorPrompt::getInt to parse again.
        answer.text = QString::number(QInputDialog::getInt(parent, request.title, request.text, request.initial.toInt(),
                                                           request.minimum, request.maximum, 1, &answer.accepted));
        return answer;
    case PromptRequest::Password:
        return askPassword(parent, request);
    case PromptRequest::Directory:
        // The choosers report no ok flag, so an empty path counts as a cancel. request.text
        // becomes the caption, and the title is not used.
        answer.text = QFileDialog::getExistingDirectory(parent, request.text, request.initial);
        answer.accepted = !answer.text.isEmpty();
        return answer;
    case PromptRequest::OpenFile:
        answer.text = QFileDialog::getOpenFileName(parent, request.text, request.initial, request.filter);
        answer.accepted = !answer.text.isEmpty();
        return answer;
    // Information, Warning, Critical and any other kind end up as a one-button message box.
    default:
        return showMessage(parent, request);
    }
}
