#ifndef INIFILE_H
#define INIFILE_H

#include "mainwindow/SettingsValues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file of the program's in the toolkit's settings format (UTF-8), read and written without the
// settings class: that class writes a file of its own making beside the file and a lock, whenever
// it likes, keeps its first error for good, reads a file a second time to parse it and takes a
// status read that failed for an empty file. What it would read from a file is read from the bytes
// read once (IniFileParser).
namespace IniFile {

// Far more than any settings file of the program holds: a larger file is not read.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

struct Reading
{
    // Failed: the medium failed its opening, a status read or a read, or a read gave another number
    // of bytes than the file's length: nothing is known of the file, which may be whole.
    enum class Status { Missing, Read, Unreadable, Failed };
    Status status = Status::Missing;
    SettingsValues::Map values;
    // Unreadable, Failed: why, with the system's reason where there is one.
    QString error;
    // Read: the lines that hold no setting and are no section, comment or blank line, each as
    // "number: text"; the settings class passes over them.
    QStringList skippedLines;
    // Read: the settings class reports a FormatError for this text (see IniFileParser).
    bool formatError = false;
};

// Every key the settings class reads from the file, the file read once and whole: a byte-order
// mark, a '#' line or a line without '=' costs only that line. Missing is only "not there";
// Unreadable is a file read whole that is not UTF-8 text or that holds text but no key at all, or
// one longer than limit.
Reading read(const QString &path, qint64 limit = maxFileBytes);

// The text the settings class writes for the values in a file of its own: sections and keys
// sorted, strings escaped and quoted as that class does, so that it reads the same values back.
QByteArray text(const SettingsValues::Map &values);

// The values at path through the one writer, whole or not at all; the new file is read back
// before it takes the name. False with error saying why.
bool write(const QString &path, const SettingsValues::Map &values, QString *error);

} // namespace IniFile

#endif // INIFILE_H
