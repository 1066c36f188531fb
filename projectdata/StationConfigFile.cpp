#include "projectdata/StationConfigFile.h"

#include "common/WholeFileReader.h"
#include "projectdata/ConfigIniCodec.h"

#include <QFile>

#include <cerrno>
#include <unistd.h>

namespace {

const QByteArray lineEnd("\r\n");
constexpr int stationLine = 1;
constexpr int firstRecordingLine = 3;

bool failed(const QFile &file, QString *error)
{
    if (error)
        *error = file.errorString();
    return false;
}

// The file read whole, and its lines without their ends when it was.
WholeFileReader readLines(const QString &path, QStringList &lines)
{
    const WholeFileReader reader = WholeFileReader::read(path);
    // On a failed read, lines is left as the caller passed it.
    if (reader.ok())
        lines = StationConfigFile::lines(ConfigIniCodec::decode(reader.bytes()).text);
    return reader;
}

bool failedRead(const WholeFileReader &reader, QString *error)
{
    if (error)
        *error = reader.reason();
    return false;
}

bool carriesNumber(const QStringList &cells, int number)
{
    // The first cell is compared as text with the number's decimal form, so "07" does not match 7.
    return !cells.isEmpty() && cells.first() == QString::number(number);
}

// The line of the first row carrying the number, or -1.
int lineOfRow(const QStringList &lines, int number)
{
    for (int i = firstRecordingLine; i < lines.size(); ++i) {
        if (carriesNumber(StationConfigRow::tokens(lines.at(i)), number))
            return i;
    }
    return -1;
}

QStringList recordingCells(const QStringList &lines, int number)
{
    const int at = number + 2;
    if (at >= firstRecordingLine && at < lines.size()) {
        const QStringList cells = StationConfigRow::tokens(lines.at(at));
        if (carriesNumber(cells, number))
            return cells;
    }
    const int line = lineOfRow(lines, number);
    return line < 0 ? QStringList() : StationConfigRow::tokens(lines.at(line));
}

// The bytes written at offset through the file's descriptor, every write checked: the toolkit's
// seek takes a file whose status read fails for one it cannot seek in. False with errno set.
bool writeAt(const QFile &file, const QByteArray &bytes, qint64 offset)
{
    for (qint64 done = 0; done < bytes.size();) {
        const ssize_t written =
            ::pwrite(file.handle(), bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        // A write interrupted by a signal is retried, and a partial write resumes at the first
        // unwritten byte.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of zero bytes would leave errno meaningless, so it is set to EIO for the
            // caller's error text.
            errno = written < 0 ? errno : EIO;
            return false;
        }
        done += written;
    }
    return true;
}

QString leadingLines(const StationConfigRow::StationFields &station, const SampleInfo &recording)
{
    const QString end = QString::fromLatin1(lineEnd);
    // The station header, the station row and the recording header, each ending in CR LF.
    return StationConfigRow::stationHeader() + end + StationConfigRow::stationRow(station, recording) + end
           + StationConfigRow::recordingHeader() + end;
}

} // namespace

namespace StationConfigFile {

QStringList lines(const QString &text)
{
    // "a\r\nb\n" gives ["a", "b"] and "a\n\n" gives ["a", ""]. Only the empty piece after a final
    // LF is dropped, and empty text gives no lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool append(const QString &path, const StationConfigRow::StationFields &station, const SampleInfo &recording,
            int number, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return failed(file, error);
    // A read that failed or ended early says nothing of the rows there: nothing is written after
    // it. The row goes at the length the read found whole.
    const WholeFileReader reader = WholeFileReader::readOpen(file);
    if (!reader.ok())
        return failedRead(reader, error);
    const QByteArray &existing = reader.bytes();
    const ConfigIniCodec::Text decoded = ConfigIniCodec::decode(existing);
    const QStringList lines = StationConfigFile::lines(decoded.text);
    // Without its leading lines the new row would stand in the station row's place.
    if ((!existing.isEmpty() && lines.size() < firstRecordingLine) || lineOfRow(lines, number) >= 0)
        return false;
    QString text;
    if (existing.isEmpty())
        text = leadingLines(station, recording);
    else if (!existing.endsWith('\n'))
        text = QString::fromLatin1(lineEnd);
    text += StationConfigRow::recordingRow(number, recording) + QString::fromLatin1(lineEnd);
    // The bytes go at the length read whole, in GBK when the file decoded as GBK.
    if (writeAt(file, ConfigIniCodec::encode(text, decoded.gbk), existing.size()))
        return true;
    if (error)
        *error = qt_error_string(errno);
    return false;
}

bool read(const QString &path, int number, QStringList &stationCells, QStringList &recordingRowCells)
{
    QList<QStringList> rows;
    if (!readRows(path, {number}, stationCells, rows))
        return false;
    // readRows gave exactly one list for the one number asked for.
    recordingRowCells = rows.first();
    return true;
}

bool readRows(const QString &path, const QList<int> &numbers, QStringList &stationCells,
              QList<QStringList> &recordingRowCells, QString *error)
{
    QStringList lines;
    const WholeFileReader reader = readLines(path, lines);
    // A missing file is false with error untouched, so callers tell absence from a failed read.
    if (reader.missing())
        return false;
    if (!reader.ok())
        return failedRead(reader, error);
    // The station cells are empty when the file has fewer than two lines.
    stationCells = lines.size() > stationLine ? StationConfigRow::tokens(lines.at(stationLine)) : QStringList();
    recordingRowCells.clear();
    for (int number : numbers)
        recordingRowCells.append(recordingCells(lines, number));
    return true;
}

bool recordingRows(const QString &path, QList<QStringList> &rows, QString *error)
{
    QStringList lines;
    const WholeFileReader reader = readLines(path, lines);
    // A missing file counts as having no rows. rows is appended to, not cleared.
    if (reader.missing())
        return true;
    if (!reader.ok())
        return failedRead(reader, error);
    for (int i = firstRecordingLine; i < lines.size(); ++i) {
        const QStringList cells = StationConfigRow::tokens(lines.at(i));
        if (!cells.isEmpty())
            rows.append(cells);
    }
    return true;
}

} // namespace StationConfigFile
