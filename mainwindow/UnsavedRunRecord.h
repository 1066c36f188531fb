#ifndef UNSAVEDRUNRECORD_H
#define UNSAVEDRUNRECORD_H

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
    };
    struct Run
    {
        QString projectFile;
        int lineNum = 0;
        double stationNum = 0.0;
        QList<Group> groups;
        bool readable = true; // false: a record was there but said nothing usable
    };

    static bool isIn(const QString &folder);
    // Written whole and synced to the disk; false when it could not be.
    static bool write(const QString &folder, const Run &run);
    static Run read(const QString &folder);
    static void remove(const QString &folder);
    // What the operator is told of it at the next start.
    static QString notice(const Run &run, const QString &folder);

private:
    static QString pathIn(const QString &folder);
};

#endif // UNSAVEDRUNRECORD_H
