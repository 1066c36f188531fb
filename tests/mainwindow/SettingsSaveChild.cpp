// A copy of the program saving its settings over and over: reads the file as a start does,
// prints "ready", and on a line at its input saves COUNT times, each save adding a key of its own
// ("<NAME>/Key<n>"), with a pause between saves as a session has. A save refused prints
// "refused <n> <why>"; a copy keeps what it did not save, so the last save is tried again until it
// goes through. Prints "saved" when the last one did.
#include "mainwindow/SettingsFileCopy.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr int pauseMs = 2;
constexpr int lastTries = 10;

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool save(SettingsFileCopy &settings, int n)
{
    QString why;
    if (settings.save(&why))
        return true;
    say(QStringLiteral("refused %1 %2").arg(n).arg(why.simplified()));
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    const QString name = args.at(2);
    const int count = args.at(3).toInt();
    SettingsFileCopy settings(args.at(1));
    say(QStringLiteral("ready"));
    std::string line;
    std::getline(std::cin, line);
    bool saved = false;
    for (int n = 0; n < count; ++n) {
        settings.settings().setValue(QStringLiteral("%1/Key%2").arg(name).arg(n), n);
        saved = save(settings, n);
        QThread::msleep(pauseMs);
    }
    for (int tries = 0; !saved && tries < lastTries; ++tries)
        saved = save(settings, count - 1);
    if (saved)
        say(QStringLiteral("saved"));
    return saved ? 0 : 1;
}
