#ifndef STATIONCONFIGFILE_H
#define STATIONCONFIGFILE_H

#include "projectdata/StationConfigRow.h"

#include <QString>
#include <QStringList>

// Appending to and reading from a station's "config.ini". Lines end with CR LF when written;
// CR LF and LF are both read. Written as UTF-8 without byte-order mark; a file saved as GBK is
// read as such and extended in GBK.
namespace StationConfigFile {

// The text's lines as every reader of the file splits them: at each LF, a CR before it dropped.
QStringList lines(const QString &text);

// Appends the recording's row as row number `number`, writing the three leading lines first when
// the file is new or empty. Rows already there stay as they are, whatever their numbers; false,
// and nothing written, when the file cannot be opened or a row of it carries the number already
// (the new row could not be told from it); false as well, nothing written, when it cannot be read
// whole (WholeFileReader), and when writing fails. The row goes at the length read. error: the
// system's error of a read or write that failed, or the bytes read against the file's length.
bool append(const QString &path, const StationConfigRow::StationFields &station, const SampleInfo &recording,
            int number, QString *error = nullptr);

// The cells of the station row and of the row numbered `number` (the row at its position, or
// else the first row carrying that number); an empty list for a row that is not there.
// False when the file cannot be read whole.
bool read(const QString &path, int number, QStringList &stationCells, QStringList &recordingCells);
// The same for each of the numbers, from one reading of the file: recordingCells gets one list per
// number, in their order. error: why a file that is there could not be read whole (empty for a
// file that is not there).
bool readRows(const QString &path, const QList<int> &numbers, QStringList &stationCells,
              QList<QStringList> &recordingCells, QString *error = nullptr);

// The cells of every recording row, in file order (blank lines left out); none in a file that is
// not there. False when the file cannot be read whole, error saying why.
bool recordingRows(const QString &path, QList<QStringList> &rows, QString *error = nullptr);

} // namespace StationConfigFile

#endif // STATIONCONFIGFILE_H
