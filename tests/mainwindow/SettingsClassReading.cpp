/*
 * Reads bytes the way the toolkit's QSettings reads an INI file, then compares that reading with
 * the program's own parser. settingsClassReading writes the bytes to a fresh file, collects every
 * key with its value and the settings status, and deletes the file. differenceBetween checks
 * access, then format status, then key lists, then each value, and returns the first mismatch.
 * escapedBytes keeps the messages printable.
 */
#include "SettingsClassReading.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>

namespace {

QByteArray streamed(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << value;
    return bytes;
}

bool sameVariant(const QVariant &a, const QVariant &b)
{
    // Values match only when both their type and their QDataStream bytes match.
    return a.userType() == b.userType() && streamed(a) == streamed(b);
}

QString shown(const QVariant &value)
{
    return QString::fromLatin1(value.typeName()) + ' ' + QString::fromLatin1(streamed(value).toHex());
}

} // namespace

SettingsClassReading settingsClassReading(const QString &folder, const QByteArray &bytes)
{
    static int files = 0;
    // The counter makes every call's file name new, e.g. the second call writes "read-2.ini".
    const QString path = folder + QStringLiteral("/read-%1.ini").arg(++files);
    SettingsClassReading reading;
    {
        // Closing the file at the end of this scope puts its bytes on disk before QSettings opens
        // it.
        QFile file(path);
        // A failed open or short write returns accessError with no values.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            reading.accessError = true;
            return reading;
        }
    }
    {
        // QSettings is destroyed at the end of this scope, before the file is removed.
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        for (const QString &key : settings.allKeys())
            reading.values.insert(key, settings.value(key));
        reading.formatError = settings.status() == QSettings::FormatError;
        // Status holds a single value, so at most one of these flags is set.
        reading.accessError = settings.status() == QSettings::AccessError;
    }
    QFile::remove(path);
    return reading;
}

QString differenceBetween(const IniFileParser::Parsed &parsed, const SettingsClassReading &theirs)
{
    if (theirs.accessError)
        return QStringLiteral("the settings class could not read the file");
    if (parsed.formatError != theirs.formatError)
        return QStringLiteral("format error: parser %1, settings class %2")
            .arg(parsed.formatError)
            .arg(theirs.formatError);
    const QStringList ours = parsed.values.keys();
    const QStringList keys = theirs.values.keys();
    // Both key lists are compared whole, including their order.
    if (ours != keys)
        return QStringLiteral("keys: parser [%1], settings class [%2]")
            .arg(QString::fromLatin1(escapedBytes(ours.join(" | ").toUtf8())),
                 QString::fromLatin1(escapedBytes(keys.join(" | ").toUtf8())));
    for (const QString &key : keys) {
        if (!sameVariant(parsed.values.value(key), theirs.values.value(key)))
            return QStringLiteral("key \"%1\": parser %2, settings class %3")
                .arg(QString::fromLatin1(escapedBytes(key.toUtf8())), shown(parsed.values.value(key)),
                     shown(theirs.values.value(key)));
    }
    // An empty string means the parser and the settings class agree.
    return QString();
}

QByteArray escapedBytes(const QByteArray &bytes)
{
    QByteArray shown;
    for (const char c : bytes) {
        // Backslash is escaped too, so "a\b" shows as a\x5cb and a tab as \x09.
        if (c >= ' ' && c <= '~' && c != '\\')
            shown += c;
        else
            shown += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
    }
    return shown;
}
