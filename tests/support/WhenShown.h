#ifndef WHENSHOWN_H
#define WHENSHOWN_H

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

// Acts once on the first shown top-level widget of the type, also from inside its modal loop.
template <class Widget>
void actWhenShown(QObject *owner, std::function<void(Widget *)> act)
{
    auto *poll = new QTimer(owner);
    QObject::connect(poll, &QTimer::timeout, owner, [poll, act] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *shown = qobject_cast<Widget *>(widget);
            if (!shown || !shown->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            act(shown);
            return;
        }
    });
    poll->start(10);
}

// Makes the window the active one, so that focus changes reach its widgets as on a desktop: a
// push button that loses the focus hands the default back to the dialog's default button.
inline bool activate(QWidget *window)
{
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Presses the key where the operator's key would go: on the window's focused widget.
inline void pressOnFocus(QWidget *window, Qt::Key key)
{
    QWidget *focused = window->focusWidget();
    QTest::keyClick(focused ? focused : window, key);
}

#endif // WHENSHOWN_H
