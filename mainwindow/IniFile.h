#ifndef INIFILE_H
#define INIFILE_H

#include "mainwindow/SettingsValues.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A file of the program's in the toolkit's settings format (UTF-8), read and written without the
// settings class ever writing: that class writes a file of its own making beside the file and a
// lock, whenever it likes, and keeps its first error for good.
namespace IniFile {

struct Reading
{
    enum class Status { Missing, Read, Unreadable };
    Status status = Status::Missing;
    SettingsValues::Map values;
    // Unreadable: why, with the system's reason where there is one.
    QString error;
    // Read: the lines that hold no setting and are no section, comment or blank line, each as
    // "number: text"; the settings class passes over them.
    QStringList skippedLines;
};

// Every key the settings class reads from the file: a byte-order mark, a '#' line or a line
// without '=' costs only that line. Missing is only "not there"; Unreadable is a file that cannot
// be opened or read whole, that is not UTF-8 text, or that holds text but no key at all.
Reading read(const QString &path);

// The text the settings class writes for the values in a file of its own: sections and keys
// sorted, strings escaped and quoted as that class does, so that it reads the same values back.
QByteArray text(const SettingsValues::Map &values);

// The values at path through the one writer, whole or not at all; the new file is read back
// before it takes the name. False with error saying why.
bool write(const QString &path, const SettingsValues::Map &values, QString *error);

} // namespace IniFile

#endif // INIFILE_H
