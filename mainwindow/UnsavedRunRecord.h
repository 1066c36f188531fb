#ifndef UNSAVEDRUNRECORD_H
#define UNSAVEDRUNRECORD_H

#include "dialogs/SampleTaskRules.h"

#include <QList>
#include <QString>

// The record of a run whose groups were received but not yet saved, kept in the temporary folder
// that holds their recordings. It is on the disk as soon as the first group has come and follows
// each further one, since a power cut runs no handler; it goes when the run is saved or
// discarded. A program that ended in between (a signal, a crash, a power cut) leaves it for the
// next start from the same folder, which tells the operator before anything of the run is
// deleted: the folder holding it is not emptied until then.
class UnsavedRunRecord
{
public:
    struct Group
    {
        int sampleRate = 0;
        qint64 startTime = 0; // seconds since the epoch, as the instrument stamped the group
        int watchMachineMode = 0;
        ChannelFlags channels; // recorded
    };
    struct Run
    {
        QString projectFile;
        int lineNum = 0;
        double stationNum = 0.0;
        double stationStep = 0.0; // the step by which the save splits the groups into stations
        QList<Group> groups;
        // Read: every station the save puts a group at, the run's own first. A record written
        // before the record held modes, channels and step names the run's station only.
        QList<double> stations;
        // Read: why the record cannot be right (for the log); empty when it can.
        QString fault;
        // The medium failed the reading of the record (or a status read of it or its folder): the
        // file and the system's error. Nothing is known of the record, which stays.
        QString readFailure;

        bool readable() const { return fault.isEmpty() && readFailure.isEmpty(); }
        bool readFailed() const { return !readFailure.isEmpty(); }
    };

    // A record file in a folder of its own: neither the folder nor the record is a link, so nothing
    // outside the application folder is read or deleted through them. The folder's emptying takes
    // a linked record as any link. True as well when a status read of either failed: the folder
    // then keeps everything.
    static bool isIn(const QString &folder);
    // Written whole and on the disk, or the record as it was is kept: false then, with error (when
    // given) saying why (also when the folder is a link).
    static bool write(const QString &folder, const Run &run, QString *error = nullptr);
    // Checked before anything is taken from it, in bounded time and memory whatever the file holds;
    // read once and whole, or readFailed().
    static Run read(const QString &folder);
    static void remove(const QString &folder);
    // What the operator is told of it at the next start.
    static QString notice(const Run &run, const QString &folder);

private:
    static QString pathIn(const QString &folder);
};

#endif // UNSAVEDRUNRECORD_H
