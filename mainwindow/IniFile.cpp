/*
 * Reads a settings file whole, rejects text that is not UTF-8, parses it with IniFileParser and
 * strips a byte-order mark from keys; it also lists lines the parser passes over. Writing goes the
 * other way: keys are grouped into sections at their first '/', then keys and values are escaped
 * as the settings class escapes them. The text is written through WholeFileWriter, and the new
 * file is read back, parsed and compared with the values before commit() is called. Any failing
 * step returns false with the reason in error.
 */
#include "mainwindow/IniFile.h"

#include "common/WholeFileReader.h"
#include "common/WholeFileWriter.h"
#include "mainwindow/IniFileParser.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace {

const char hexDigits[] = "0123456789ABCDEF";
const char utf8Mark[] = "\xEF\xBB\xBF";

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// The settings class reads keys byte by byte: a byte-order mark before a key without a section
// becomes the first characters of its name, which the program's keys never start with.
QString withoutMark(const QString &key)
{
    static const QString mark = QString::fromLatin1(utf8Mark);
    return key.startsWith(mark) ? key.mid(mark.size()) : key;
}

QStringList linesWithoutSetting(const QByteArray &bytes)
{
    QStringList skipped;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i).trimmed();
        // Only the first line can carry the mark; mid(3) drops its three bytes.
        if (i == 0 && line.startsWith(utf8Mark))
            line = line.mid(3).trimmed();
        // Blank lines, settings, sections and comments are not reported, so "foo" alone on the
        // fifth line gives "5: foo".
        if (line.isEmpty() || line.contains('=') || line.startsWith('[') || line.startsWith(';') || line.startsWith('#'))
            continue;
        skipped << QStringLiteral("%1: %2").arg(i + 1).arg(QString::fromUtf8(line));
    }
    return skipped;
}

IniFile::Reading notRead(IniFile::Reading::Status status, const QString &error)
{
    IniFile::Reading reading;
    reading.status = status;
    reading.error = error;
    return reading;
}

IniFile::Reading unreadable(const QString &error)
{
    return notRead(IniFile::Reading::Status::Unreadable, error);
}

// Not text in the settings format at all: UTF-16 (as a Windows editor's "Unicode") or binary.
bool isUtf8Text(const QByteArray &bytes)
{
    // Rejects a UTF-16 byte-order mark of either byte order, and any NUL byte, which UTF-8 text of
    // settings never holds.
    return !bytes.startsWith("\xFF\xFE") && !bytes.startsWith("\xFE\xFF") && !bytes.contains('\0');
}

// The settings class's key escape: letters, digits, '_', '-' and '.' as they are, '/' as '\',
// every other character as %XX or %UXXXX.
void appendKey(const QString &key, QByteArray &out)
{
    for (const QChar c : key) {
        const uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            // A character up to 0xFF takes two hex digits: a space (0x20) gives 20/16 = 2 and
            // 20%16 = 0, so "%20".
            out += hexDigits[ch / 16];
            out += hexDigits[ch % 16];
        } else {
            out += "%U";
            // Wider characters take four digits from the high nibble down, for example U+4E2D
            // gives "%U4E2D".
            for (int shift = 12; shift >= 0; shift -= 4)
                out += hexDigits[(ch >> shift) & 0xF];
        }
    }
}

bool isHexDigit(uint ch)
{
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

const char *controlEscape(uint ch)
{
    switch (ch) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    case '\v': return "\\v";
    case '"': return "\\\"";
    case '\\': return "\\\\";
    default: return nullptr;
    }
}

// The settings class's string escape with the UTF-8 codec; quoted when it holds ';', ',' or '='
// or starts or ends with a space.
void appendString(const QString &text, QByteArray &out)
{
    // Tagged byte and variant texts carry one Latin-1 character per byte, so characters at or
    // above 0x7F go out as \x codes rather than as UTF-8.
    const bool raw = text.startsWith(QLatin1String("@ByteArray(")) || text.startsWith(QLatin1String("@Variant("));
    const int start = out.size();
    bool quote = false;
    bool escapeNextIfHex = false;
    for (int i = 0; i < text.size(); ++i) {
        const uint ch = text.at(i).unicode();
        quote = quote || ch == ';' || ch == ',' || ch == '=';
        // The reader's \x and octal codes take as many digits as follow, so a hex digit right
        // after one is escaped as well: 0x01 then 'a' is written "\x1\x61", not "\x1a".
        if (escapeNextIfHex && isHexDigit(ch)) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        if (const char *escaped = controlEscape(ch)) {
            out += escaped;
        } else if (ch == 0) {
            out += "\\0";
            escapeNextIfHex = true;
        } else if (ch <= 0x1F || (ch >= 0x7F && raw)) {
            out += "\\x" + QByteArray::number(ch, 16);
            escapeNextIfHex = true;
        } else if (raw || ch < 0x80) {
            out += char(ch);
        } else if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A surrogate pair is encoded together, giving one four-byte UTF-8 sequence; a lone
            // surrogate falls to the next branch.
            out += text.mid(i, 2).toUtf8();
            ++i;
        } else {
            out += QString(text.at(i)).toUtf8();
        }
    }
    // The quote test looks only at what this call appended: " a" becomes "\" a\"", and any ';',
    // ',' or '=' also gets quotes.
    if (quote || (out.size() > start && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

QString dataStreamText(const QVariant &value)
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // Qt_4_0 is the version IniFileParser uses to stream "@Variant(" back in.
        stream.setVersion(QDataStream::Qt_4_0);
        stream << value;
    }
    // Each stream byte becomes one character up to 0xFF, which appendString writes back as that
    // byte or as a \x code.
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
}

// The settings class's text of a value: plain types as their text, others tagged.
QString valueText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("@ByteArray(") + QString::fromLatin1(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        const QString text = value.toString();
        // A text holding NUL is tagged, so the reader's "@String(" branch returns it unchanged.
        if (text.contains(QChar::Null))
            return QStringLiteral("@String(") + text + QLatin1Char(')');
        // A leading '@' is doubled; the reader's valueOf turns "@@x" back into "@x" instead of
        // looking for a tag.
        return text.startsWith(QLatin1Char('@')) ? QLatin1Char('@') + text : text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize:
        return QStringLiteral("@Size(%1 %2)").arg(value.toSize().width()).arg(value.toSize().height());
    case QMetaType::QPoint:
        return QStringLiteral("@Point(%1 %2)").arg(value.toPoint().x()).arg(value.toPoint().y());
    default:
        return dataStreamText(value);
    }
}

void appendValue(const QVariant &value, QByteArray &out)
{
    // A variant list of exactly one item is written as that item alone, without any ", ".
    const bool list = value.userType() == QMetaType::QStringList
                      || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        appendString(valueText(value), out);
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty())
        out += "@Invalid()";
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        appendString(valueText(items.at(i)), out);
    }
}

QByteArray sectionLine(const QString &section)
{
    QByteArray name;
    appendKey(section, name);
    // An empty section holds the keys without '/', which go under [General].
    if (name.isEmpty())
        return "[General]\n";
    // A real section named "general" in any case is written as [%General], which the parser reads
    // as a section rather than as the top-level keys.
    if (qstricmp(name.constData(), "general") == 0)
        return "[%General]\n";
    return '[' + name + "]\n";
}

} // namespace

namespace IniFile {

Reading read(const QString &path, qint64 limit)
{
    const WholeFileReader file = WholeFileReader::read(path, limit);
    // A missing file gives the default Reading, whose status is Missing and which holds no values.
    if (file.missing())
        return Reading();
    if (file.status() == WholeFileReader::Status::TooLarge)
        return unreadable(file.reason());
    if (!file.ok())
        return notRead(Reading::Status::Failed, file.reason());
    if (!isUtf8Text(file.bytes()))
        return unreadable(tr("不是UTF-8编码的文本"));
    const IniFileParser::Parsed parsed = IniFileParser::parse(file.bytes());
    // Skipped lines are listed only when the parser reports a format error.
    const QStringList skipped = parsed.formatError ? linesWithoutSetting(file.bytes()) : QStringList();
    // Sections and comments alone are an empty file of settings; text without any is none.
    if (parsed.values.isEmpty() && !skipped.isEmpty())
        return unreadable(tr("其中没有一项设置"));
    Reading reading;
    reading.status = Reading::Status::Read;
    for (auto it = parsed.values.cbegin(); it != parsed.values.cend(); ++it)
        reading.values.insert(withoutMark(it.key()), it.value());
    reading.skippedLines = skipped;
    reading.formatError = parsed.formatError;
    return reading;
}

QByteArray text(const SettingsValues::Map &values)
{
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // The key is split at its first '/': "a/b/c" goes to section "a" as key "b/c", which
        // appendKey writes as "b\c". Without a slash, slash is -1, so mid(0) keeps the whole key
        // in section "".
        const int slash = it.key().indexOf(QLatin1Char('/'));
        sections[slash < 0 ? QString() : it.key().left(slash)].insert(it.key().mid(slash + 1), it.value());
    }
    QByteArray out;
    // Both QMap levels iterate in key order, so sections and keys come out sorted, with a blank
    // line between sections.
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        if (!out.isEmpty())
            out += '\n';
        out += sectionLine(section.key());
        for (auto it = section.value().cbegin(); it != section.value().cend(); ++it) {
            appendKey(it.key(), out);
            out += '=';
            appendValue(it.value(), out);
            out += '\n';
        }
    }
    return out;
}

bool write(const QString &path, const SettingsValues::Map &values, QString *error)
{
    WholeFileWriter file(path);
    if (!file.open() || !file.write(text(values))) {
        *error = file.errorString();
        return false;
    }
    // The new file, not yet at path, is read back through the same reader and limit as read()
    // uses.
    const WholeFileReader written = WholeFileReader::read(file.newFilePath(), maxFileBytes);
    if (!written.ok()) {
        *error = written.failure();
        return false;
    }
    const IniFileParser::Parsed readBack = IniFileParser::parse(written.bytes());
    // A format error or any value that differs from what was asked for stops the write before
    // commit().
    if (readBack.formatError || !SettingsValues::sameValues(readBack.values, values)) {
        *error = tr("写出的内容读回时与设置不符");
        return false;
    }
    // Only commit() gives the new file the name at path.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace IniFile
