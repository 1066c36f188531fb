#ifndef OWNFILEFIXTURES_H
#define OWNFILEFIXTURES_H

#include "ScriptedPrompt.h"

#include "mainwindow/UnsavedRunRecord.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// An application folder one level below a folder of the test's own, so that a wait for the
// application folder itself counts among the operations under it.
struct AppRoot
{
    AppRoot();
    ~AppRoot();
    QString app() const { return root.filePath("app"); }
    QString settings() const { return app() + "/systemConfig.ini"; }

    QTemporaryDir root;
    QString previous;
};

// The settings a session leaves: every key, the instrument at 127.0.0.1.
QByteArray sessionSettings();
// Whole: every key of the session's settings is there, with the step given.
bool wholeSettings(const QByteArray &text, const QByteArray &step);

// A temporary folder holding the recordings of that many groups, as a run leaves them.
bool recordingsIn(const QString &folder, int groups);
// A run of that many groups at line 5, station 100, 4000 Hz.
UnsavedRunRecord::Run runOf(int groups);

// How many of the boxes asked hold the text.
int told(const ScriptedPrompt &prompt, const QString &text);

#endif // OWNFILEFIXTURES_H
