#include "mainwindow/IniFileParser.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTextCodec>

#include <optional>

namespace {

const char utf8Mark[] = "\xEF\xBB\xBF";

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// A line as the settings class cuts the text, [start, end).
struct Line
{
    int start = 0;
    int end = 0;
    int equals = -1; // the first '=' outside quotes
};

int afterBlanksAndLineBreaks(const QByteArray &text, int pos)
{
    while (pos < text.size() && (isBlank(text.at(pos)) || isLineBreak(text.at(pos))))
        ++pos;
    return pos;
}

// The next line from pos on; false at the end of the text. Blanks and line breaks before a line
// are passed over, and so is a ';' comment at its start with the blanks and line breaks after it.
// A line ends at a line break or a ';' outside quotes; a '\' takes the byte after it (a line
// break with its other half) into the line.
bool nextLine(const QByteArray &text, int &pos, Line &line)
{
    const int size = text.size();
    int start = afterBlanksAndLineBreaks(text, pos);
    bool quoted = false;
    int equals = -1;
    int i = start;
    while (i < size) {
        const char c = text.at(i++);
        if (c == '=') {
            if (!quoted && equals < 0)
                equals = i - 1;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\') {
            if (i < size) {
                const char escaped = text.at(i++);
                if (i < size && isLineBreak(escaped) && isLineBreak(text.at(i)) && text.at(i) != escaped)
                    ++i;
            }
        } else if (c == ';' && i == start + 1) {
            while (i < size && !isLineBreak(text.at(i)))
                ++i;
            i = start = afterBlanksAndLineBreaks(text, i);
        } else if ((isLineBreak(c) || c == ';') && !quoted) {
            --i;
            break;
        }
    }
    pos = i;
    line = {start, i, equals};
    return i > start;
}

// A key or section name as the class reads it: each byte a Latin-1 character, '\' the group
// separator '/', %XX and %UXXXX the character of that hexadecimal code; a '%' without a number
// that the toolkit reads after it stays as it is.
QString unescapedKey(const QByteArray &text, int from, int to)
{
    QString key;
    int i = from;
    while (i < to) {
        const char c = text.at(i);
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        const bool wide = c == '%' && i + 1 < to && text.at(i + 1) == 'U';
        const int digits = wide ? 4 : 2;
        const int first = i + (wide ? 2 : 1);
        bool ok = false;
        const int code = c == '%' && first + digits <= to ? text.mid(first, digits).toInt(&ok, 16) : 0;
        if (!ok) {
            key += QLatin1Char(c);
            ++i;
            continue;
        }
        key += QChar(ushort(code & 0xFFFF));
        i = first + digits;
    }
    return key;
}

// "" for [General], the name with '/' after it for any other section; "[%General]" is "General".
QString sectionPrefix(QByteArray name)
{
    name = name.trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.mid(1)) + QLatin1Char('/');
    return unescapedKey(name, 0, name.size()) + QLatin1Char('/');
}

// The arguments of "@Rect(1 2 3 4)" and its kind, from the '(' at open on: split at each blank,
// and at each ')' without starting a new one.
QStringList argumentsOf(const QString &text, int open)
{
    QStringList arguments;
    QString argument;
    for (int i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(')')) {
            arguments << argument;
        } else if (c == QLatin1Char(' ')) {
            arguments << argument;
            argument.clear();
        } else {
            argument += c;
        }
    }
    return arguments;
}

QVariant streamedVariant(const QString &text, int offset, QDataStream::Version version)
{
    QByteArray bytes = text.mid(offset).toLatin1();
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setVersion(version);
    QVariant value;
    stream >> value;
    return value;
}

// A tagged value ("@Rect(...)", ...) whose text ends with ')'; empty when the tag is none the
// class knows or its arguments do not fit.
std::optional<QVariant> taggedValue(const QString &text)
{
    const auto tagged = [&text](const char *tag) { return text.startsWith(QLatin1String(tag)); };
    if (tagged("@ByteArray("))
        return QVariant(text.mid(11, text.size() - 12).toLatin1());
    if (tagged("@String("))
        return QVariant(text.mid(8, text.size() - 9));
    if (tagged("@Variant("))
        return streamedVariant(text, 9, QDataStream::Qt_4_0);
    if (tagged("@DateTime("))
        return streamedVariant(text, 10, QDataStream::Qt_5_6);
    if (tagged("@Rect(")) {
        const QStringList a = argumentsOf(text, 5);
        if (a.size() == 4)
            return QVariant(QRect(a.at(0).toInt(), a.at(1).toInt(), a.at(2).toInt(), a.at(3).toInt()));
    } else if (tagged("@Size(")) {
        const QStringList a = argumentsOf(text, 5);
        if (a.size() == 2)
            return QVariant(QSize(a.at(0).toInt(), a.at(1).toInt()));
    } else if (tagged("@Point(")) {
        const QStringList a = argumentsOf(text, 6);
        if (a.size() == 2)
            return QVariant(QPoint(a.at(0).toInt(), a.at(1).toInt()));
    } else if (text == QLatin1String("@Invalid()")) {
        return QVariant();
    }
    return std::nullopt;
}

// The value of a text that is no list: a text starting with '@' may be tagged, "@@" stands for
// a text starting with '@'.
QVariant valueOf(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (const std::optional<QVariant> tagged = taggedValue(text))
            return *tagged;
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// A list of texts, or of values when one of them starts with a single '@'.
QVariant listOf(const QStringList &items)
{
    QStringList texts = items;
    for (QString &text : texts) {
        if (!text.startsWith(QLatin1Char('@')))
            continue;
        if (!text.startsWith(QLatin1String("@@"))) {
            QVariantList values;
            for (const QString &item : items)
                values << valueOf(item);
            return values;
        }
        text.remove(0, 1);
    }
    return texts;
}

// The value after a line's '=', as the class unescapes it: text in quotes keeps its blanks,
// line breaks and ','; outside quotes, a ',' starts the next item of a list and blanks around an
// item go. Escapes as in C (\a ... \v, \" \? \' \\, \x and octal codes of any length), a '\'
// before a line break joins the lines, one before any other byte drops it. The text between them
// is decoded as UTF-8 piece by piece, as the class decodes it.
class ValueReader
{
public:
    ValueReader(const QByteArray &text, int from, int to)
        : text(text)
        , i(from)
        , to(to)
        , item(QStringLiteral(""))
    {
    }

    QVariant read()
    {
        skipBlanks();
        bool cutShort = false; // within an escape: the blanks before it stay
        while (i < to && !cutShort) {
            const char c = text.at(i);
            if (c == '\\')
                cutShort = !readEscape();
            else if (c == '"')
                readQuote();
            else if (c == ',' && !quoted)
                nextItem();
            else
                readPlain();
        }
        if (!cutShort && !itemQuoted)
            chopBlanks();
        if (!isList)
            return valueOf(item);
        items << item;
        return listOf(items);
    }

private:
    void skipBlanks()
    {
        while (i < to && isBlank(text.at(i)))
            ++i;
        keep = item.size();
    }

    // Blanks at the end of an item go, down to what an escape or a quote put there.
    void chopBlanks()
    {
        int end = item.size();
        while (end > keep && (item.at(end - 1) == QLatin1Char(' ') || item.at(end - 1) == QLatin1Char('\t')))
            --end;
        item.truncate(end);
    }

    // False when the value ends within the escape.
    bool readEscape()
    {
        if (++i >= to)
            return false;
        const char c = text.at(i++);
        if (const char plain = plainEscape(c)) {
            item += QLatin1Char(plain);
        } else if (c == 'x') {
            if (i >= to)
                return false;
            if (digitValue(text.at(i)) < 16)
                readCode(16);
        } else if (c >= '0' && c <= '7') {
            --i;
            readCode(8);
        } else if (isLineBreak(c)) {
            if (i < to && isLineBreak(text.at(i)) && text.at(i) != c)
                ++i;
        }
        keep = item.size();
        return true;
    }

    static char plainEscape(char c)
    {
        switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\': return c;
        default: return 0;
        }
    }

    // Digits of the base from i on, as many as there are; the character of the code's low 16 bits.
    void readCode(uint base)
    {
        uint code = 0;
        for (; i < to; ++i) {
            const uint digit = digitValue(text.at(i));
            if (digit >= base)
                break;
            code = code * base + digit;
        }
        item += QChar(ushort(code & 0xFFFF));
    }

    static uint digitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return uint(c - '0');
        if (c >= 'a' && c <= 'f')
            return uint(c - 'a' + 10);
        if (c >= 'A' && c <= 'F')
            return uint(c - 'A' + 10);
        return 16;
    }

    void readQuote()
    {
        ++i;
        itemQuoted = true;
        quoted = !quoted;
        if (!quoted)
            skipBlanks();
    }

    void nextItem()
    {
        if (!itemQuoted)
            chopBlanks();
        isList = true;
        items << item;
        item.clear();
        itemQuoted = false;
        ++i;
        skipBlanks();
    }

    void readPlain()
    {
        int end = i + 1;
        while (end < to && text.at(end) != '\\' && text.at(end) != '"' && text.at(end) != ',')
            ++end;
        static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
        item += utf8->toUnicode(text.constData() + i, end - i);
        i = end;
    }

    const QByteArray &text;
    int i;
    const int to;
    // The class's first item is an empty text, the items after a ',' start as null ones.
    QString item;
    QStringList items;
    bool isList = false;
    bool quoted = false;
    bool itemQuoted = false;
    int keep = 0;
};

// The class's sections: the text after each section line up to the next, those of one name joined
// by a line break. The text before the first section line is [General]'s, byte-order mark included.
using Sections = QMap<QString, QByteArray>;

Sections sectionsOf(const QByteArray &bytes, bool *formatError)
{
    Sections sections;
    QString section;
    int sectionStart = 0;
    int pos = bytes.startsWith(utf8Mark) ? 3 : 0;
    const auto close = [&](int end) {
        QByteArray &text = sections[section];
        if (!text.isEmpty())
            text += '\n';
        text += bytes.mid(sectionStart, end - sectionStart);
    };
    Line line;
    while (nextLine(bytes, pos, line)) {
        if (bytes.at(line.start) != '[')
            continue;
        close(line.start);
        const int bracket = bytes.indexOf(']', line.start);
        const bool closed = bracket >= 0 && bracket < line.end;
        *formatError = *formatError || !closed;
        section = sectionPrefix(bytes.mid(line.start + 1, (closed ? bracket : line.end) - line.start - 1));
        sectionStart = pos;
    }
    close(bytes.size());
    return sections;
}

// The keys of one section's text into values, a later line's over an earlier one's.
void readSection(const QString &prefix, const QByteArray &text, SettingsValues::Map &values, bool *formatError)
{
    int pos = 0;
    Line line;
    while (nextLine(text, pos, line)) {
        if (line.equals < 0) {
            *formatError = *formatError || text.at(line.start) != ';';
            continue;
        }
        int keyEnd = line.equals;
        while (keyEnd > line.start && isBlank(text.at(keyEnd - 1)))
            --keyEnd;
        values.insert(prefix + unescapedKey(text, line.start, keyEnd),
                      ValueReader(text, line.equals + 1, line.end).read());
    }
}

// "a//b/" as the class's value() looks it up: "a/b".
QString normalizedKey(const QString &key)
{
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

namespace IniFileParser {

// The class reads the sections in the order of their names, so a key that two sections give
// (a "[a]" key and an "a\key" one) has the later section's value; value() answers a key with
// empty groups for the key without them.
Parsed parse(const QByteArray &bytes)
{
    Parsed parsed;
    SettingsValues::Map read;
    const Sections sections = sectionsOf(bytes, &parsed.formatError);
    for (auto it = sections.cbegin(); it != sections.cend(); ++it)
        readSection(it.key(), it.value(), read, &parsed.formatError);
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        parsed.values.insert(it.key(), it.key().isEmpty() ? QVariant() : read.value(normalizedKey(it.key())));
    return parsed;
}

} // namespace IniFileParser
