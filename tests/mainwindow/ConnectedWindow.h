#ifndef CONNECTEDWINDOW_H
#define CONNECTEDWINDOW_H

#include "E2eFixture.h"
#include "NoticeLog.h"
#include "WhenShown.h"

#include "mainwindow/MainWindow.h"

#include <QStringList>

#include <functional>
#include <memory>

class LibCom;

// The window over the fixture's simulator with the control connection up.
struct ConnectedWindow
{
    E2eFixture fixture;
    std::unique_ptr<MainWindow> window;
    LibCom *com = nullptr;
    // The base port the window's settings name, when not the simulator's; the control
    // connection goes to the simulator all the same.
    quint16 settingsPort = 0;
    NoticeLog noticeLog;

    bool setUp();
    // Every notice the window gave since setUp or the last clearNotices().
    QStringList notices() const { return noticeLog.notices(); }
    void clearNotices() { noticeLog.clear(); }
    // How often the simulator received the command.
    int sentCount(uint32_t id);
};

QByteArray fileContents(const QString &path);

#endif // CONNECTEDWINDOW_H
