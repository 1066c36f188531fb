/*
 * Collects the database's rows for each station folder with add, then read reads each folder's
 * "config.ini" once for the row numbers of one run of consecutive sources. Each returned non-empty
 * row becomes a StoredRecording with its channel paths, plus the start second when one was given.
 * A folder whose sources are not added one after another is read once for each run.
 */
#include "projectdata/StoredRecordingReader.h"

#include "projectdata/Data_SampleData.h"
#include "projectdata/StationConfigFile.h"

#include <QDir>

void StoredRecordingReader::add(const QString &stationFolder, int line, double station, int number, int exactStart)
{
    sources.append({stationFolder, line, station, number, exactStart});
}

StoredRecording StoredRecordingReader::unreadableStation(const Source &source, const QString &error)
{
    StoredRecording station;
    station.info.LineNum = source.line;
    station.info.StationNum = source.station;
    // The message is the native path of the folder's "config.ini", a full-width colon, then the
    // reader's error.
    station.unreadable = QDir::toNativeSeparators(source.folder + QStringLiteral("/config.ini")) + QStringLiteral("：") + error;
    return station;
}

QList<StoredRecording> StoredRecordingReader::read() const
{
    QList<StoredRecording> found;
    // [first, end) is the run of consecutive sources sharing first's folder; the inner loop leaves
    // end at the next folder.
    for (int first = 0, end = 0; first < sources.size(); first = end) {
        const QString &folder = sources.at(first).folder;
        QList<int> numbers;
        for (end = first; end < sources.size() && sources.at(end).folder == folder; ++end)
            numbers << sources.at(end).number;
        QStringList stationCells;
        QList<QStringList> rows;
        QString error;
        if (!StationConfigFile::readRows(folder + QStringLiteral("/config.ini"), numbers, stationCells, rows, &error)) {
            // A failure with an empty error gives no entry at all. A failure with an error gives
            // one entry for the station of the run's first source.
            if (!error.isEmpty())
                found << unreadableStation(sources.at(first), error);
            continue;
        }
        // Row i belongs to the source at first + i, the i-th number of the run. An empty row is
        // one the file lacks.
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).isEmpty())
                continue;
            StoredRecording stored;
            StationConfigRow::StationFields station;
            QStringList names;
            // A row naming anything but files of its folder gives none to read.
            if (Data_SampleData::describe(stationCells, rows.at(i), station, stored.info, names).isEmpty()) {
                for (const QString &name : qAsConst(names))
                    stored.channelPaths << folder + QLatin1Char('/') + name;
            }
            // A non-zero start from the database replaces the start that describe read from the
            // file.
            stored.exactStart = sources.at(first + i).exactStart != 0;
            if (stored.exactStart)
                stored.info.SampleStartTime = sources.at(first + i).exactStart;
            found << stored;
        }
    }
    return found;
}
