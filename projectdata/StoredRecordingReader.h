#ifndef STOREDRECORDINGREADER_H
#define STOREDRECORDINGREADER_H

#include "projectdata/StoredRecording.h"

#include <QList>
#include <QString>

// What the station files say of the project's recordings, read without the store: filled from the
// database's rows on the store's thread, read on any thread, each station's "config.ini" once.
class StoredRecordingReader
{
public:
    // A recording of the station folder of line and station: its row number in the folder's
    // "config.ini", and its start as the instrument sent it (0 when the database does not keep it).
    // Recordings of one folder are added one after another.
    void add(const QString &stationFolder, int line, double station, int number, int exactStart);
    int size() const { return int(sources.size()); }

    // The recordings in the order added, with the paths of their channel files; one whose
    // "config.ini" is not there, or whose row the file lacks, is left out: nothing describes it.
    // A station whose "config.ini" is there but cannot be read whole gives one entry saying why.
    QList<StoredRecording> read() const;

private:
    struct Source
    {
        QString folder;
        int line = 0;
        double station = 0.0;
        int number = 0;
        int exactStart = 0;
    };
    static StoredRecording unreadableStation(const Source &source, const QString &error);
    QList<Source> sources;
};

#endif // STOREDRECORDINGREADER_H
