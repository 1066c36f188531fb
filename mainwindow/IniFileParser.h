#ifndef INIFILEPARSER_H
#define INIFILEPARSER_H

#include "mainwindow/SettingsValues.h"

#include <QByteArray>

// The values the toolkit's settings class (Qt 5.15, ini format, codec UTF-8) reads from the bytes
// of a file, taken from bytes read once: nothing is read again and nothing written to parse them.
namespace IniFileParser {

struct Parsed
{
    // Every key the class's allKeys() lists, with what its value() gives for it.
    SettingsValues::Map values;
    // The class reports a FormatError: a line that is no "name=value", section or ';' comment, or a
    // section line without its ']'. The other lines' keys are read all the same.
    bool formatError = false;
};

Parsed parse(const QByteArray &bytes);

} // namespace IniFileParser

#endif // INIFILEPARSER_H
