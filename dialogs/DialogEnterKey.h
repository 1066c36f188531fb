#ifndef DIALOGENTERKEY_H
#define DIALOGENTERKEY_H

#include <QPushButton>

#include <initializer_list>

// Enter confirms what the operator entered: the confirm button is the dialog's default from the
// start (otherwise the toolkit makes the button after the focused one the default, the cancel
// button), and the buttons that act on part of the form never answer Enter, not even after a
// click has given them the focus.
inline void letEnterConfirm(QPushButton *confirm, std::initializer_list<QPushButton *> notOnEnter = {})
{
    confirm->setDefault(true);
    for (QPushButton *button : notOnEnter)
        button->setAutoDefault(false);
}

#endif // DIALOGENTERKEY_H
