#ifndef INSTRUMENTLOGEXPORT_H
#define INSTRUMENTLOGEXPORT_H

#include "mainwindow/MaintenanceWait.h"

#include <QString>

// One export of the instrument's log into a folder the program never empties. "syslog.txt" there
// is only ever a log that arrived whole: the new one is written beside it and takes the name once
// all of it is on the disk; only then is an earlier one set aside, under the time it was written.
class InstrumentLogExport
{
public:
    static constexpr const char *fileName = "syslog.txt";

    // The folder in the application folder that keeps the logs.
    static QString folderIn(const QString &appDir);

    // A new export into the folder.
    void begin(const QString &logFolder);
    void store(const char *data, int length);
    // The log connection closed; before the log, that cut it.
    void connectionClosed();
    bool stored() const { return outcome == Stored; }
    QString path() const;

    // What the operator is told once the export's wait has ended: the notice of a stored log, or
    // else why there is none (empty where the wait's end says it already).
    QString storedText() const;
    QString failureText(MaintenanceWait::End how) const;

private:
    enum Outcome { Waiting, Stored, NotWritten, Cut };
    bool setAsideEarlierLog(QString *aside);

    QString folder;
    Outcome outcome = Waiting;
    QString writeError;
};

#endif // INSTRUMENTLOGEXPORT_H
