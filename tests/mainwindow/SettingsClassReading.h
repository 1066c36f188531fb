#ifndef SETTINGSCLASSREADING_H
#define SETTINGSCLASSREADING_H

#include "mainwindow/IniFileParser.h"

#include <QByteArray>
#include <QString>

// What the toolkit's settings class reads from bytes, as the program read its files before it
// parsed them itself: every key of allKeys() with its value(), codec UTF-8, and its status.
struct SettingsClassReading
{
    SettingsValues::Map values;
    bool formatError = false;
    bool accessError = false;
};

// The bytes are written into folder under a name of their own: the class keeps what it read of a
// file's name for the whole process, and a file of the same length and time would not be read again.
SettingsClassReading settingsClassReading(const QString &folder, const QByteArray &bytes);

// Where the parser's reading differs from the class's (the first key, or the status); empty when
// they are the same, each value of the same type and streamed to the same bytes.
QString differenceBetween(const IniFileParser::Parsed &parsed, const SettingsClassReading &theirs);

// The bytes with every byte outside printable ASCII as \xHH, for a failure message.
QByteArray escapedBytes(const QByteArray &bytes);

#endif // SETTINGSCLASSREADING_H
