// The program's own parser of the settings format against the toolkit's settings class reading the
// same bytes from a file: tricky files, files generated from a fixed seed, and the texts the
// program writes.
#include "SettingsClassReading.h"

#include "mainwindow/IniFile.h"

#include <QDataStream>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRect>
#include <QSettings>
#include <QtTest>

namespace {

// Draws one element uniformly with the caller's generator, so each draw advances the same seeded
// sequence; the list must not be empty, or the index is out of range.
template<typename T>
const T &pick(QRandomGenerator &random, const QList<T> &list)
{
    return list.at(int(random.bounded(uint(list.size()))));
}

// Bytes of the pieces the format gives meaning to, strung together at random.
class IniFileGenerator
{
public:
    // The generator is seeded, so one seed always yields the same series of files. valuePieces is
    // built from basicValuePieces, so it must stay declared after it, because members are
    // initialised in declaration order.
    IniFileGenerator(quint32 seed, const QList<QByteArray> &writtenValues)
        : random(seed)
        , valuePieces(basicValuePieces + writtenValues)
    {
    }

    QByteArray file()
    {
        // One file in eight starts with a byte-order mark, then come 1 to 8 lines, each followed
        // by a random break. One file in four loses its last byte, so a final "\r\n" becomes "\r"
        // and a final "\\\n" leaves a bare backslash at the end of the file.
        QByteArray bytes = random.bounded(8) == 0 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        const int lines = int(random.bounded(1, 9));
        for (int i = 0; i < lines; ++i)
            bytes += line() + pick(random, lineBreaks);
        if (random.bounded(4) == 0)
            bytes.chop(1);
        return bytes;
    }

private:
    // bounded(most + 1) gives a count from 0 to most inclusive, so the result can be empty; with
    // most = 3, zero to three pieces are joined.
    QByteArray pieces(const QList<QByteArray> &from, int most)
    {
        QByteArray text;
        const int count = int(random.bounded(most + 1));
        for (int i = 0; i < count; ++i)
            text += pick(random, from);
        return text;
    }

    // Out of ten draws, one gives a section header, four fifths of which are closed by ']', and it
    // may be followed by a value piece. One gives a ';' or '#' comment, one gives value pieces
    // with no '=', and the other seven give key=value lines with optional blanks around both
    // sides.
    QByteArray line()
    {
        switch (random.bounded(10)) {
        case 0:
            return pick(random, blanks) + '[' + pieces(keyPieces, 3) + (random.bounded(5) ? "]" : "")
                   + pieces(valuePieces, 1);
        case 1:
            return pick(random, blanks) + pick(random, QList<QByteArray>{";", "#"}) + pieces(valuePieces, 3);
        case 2:
            return pieces(valuePieces, 4);
        default:
            return pick(random, blanks) + pieces(keyPieces, 3) + pick(random, blanks) + '=' + pick(random, blanks)
                   + pieces(valuePieces, 6);
        }
    }

    QRandomGenerator random;
    // The duplicate entries make a plain "\n" twice as likely as each other break; the break list
    // also holds a line continuation and an empty line.
    const QList<QByteArray> lineBreaks{"\n", "\n", "\r\n", "\r", "\n\r", "\\\n", "\n\n"};
    const QList<QByteArray> blanks{"", "", " ", "\t", "  "};
    // These cover valid and broken percent escapes, case variants of the General section,
    // separators, quotes, comment and bracket characters, and bytes that are not valid UTF-8 on
    // their own.
    const QList<QByteArray> keyPieces{"a", "Key", "IPAddress", "General", "general", "%General", "k%20x", "%U4F60",
                                      "%", "%4", "%zz", "%U+12", "a\\b", "\\", "/", "\xE4\xBC\xA0", "\xC3", "x y",
                                      "\"", "\"a=b\"", "\t", "%U005A", "@", ";", "]", "["};
    // These are escapes, including unfinished ones, and openings of tagged values without their
    // ')'. They also include list commas, quotes, comment characters and stray bytes, so values
    // often break the format's rules.
    const QList<QByteArray> basicValuePieces{
        "v", "127.0.0.1", " ", "  ", "\t", "\"", "\\", "\\n", "\\t", "\\x41", "\\x4e2D", "\\x", "\\xg", "\\0",
        "\\101", "\\7777", "\\q", "\\\r\n", ",", ", ", "\"a, b\"", "@ByteArray(", "@String(", "@Variant(",
        "@DateTime(", "@Rect(", "@Size(", "@Point(", "@Invalid()", "@@", "@", ")", "1 2", "3 4", "-5",
        "\xEF\xBB\xBF", "\xC3", "\xA9", "\xE7\xA3\x81\xE6\xA3\x92", ";", "=", "%", "\xFF"};
    const QList<QByteArray> valuePieces;
};

// The texts of values the toolkit's own settings class writes (streamed variants among them).
QList<QByteArray> textsTheSettingsClassWrites(const QString &folder)
{
    // The inner block ends the QSettings object before the file is opened, so the values are on
    // disk when they are read back raw.
    const QString path = folder + "/written.ini";
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setIniCodec("UTF-8");
        settings.setValue("dateTime", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
        settings.setValue("date", QDate(2024, 1, 2));
        settings.setValue("map", QVariantMap{{"x", 1}, {"y", QStringList{"a", "b"}}});
        settings.setValue("variants", QVariantList{QRect(1, 2, 3, 4), "@at", 5});
        settings.setValue("bytes", QByteArray("\0\x01\x7f\x80\xff,", 6));
        settings.setValue("text", QString::fromLatin1("a\0b", 3));
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QList<QByteArray> texts;
    // Only the text after the first '=' of each line is kept; section headers and other lines
    // without '=' are skipped.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.contains('='))
            texts << line.mid(line.indexOf('=') + 1);
    }
    return texts;
}

QString randomText(QRandomGenerator &random)
{
    // Control characters, a NUL, quotes, separators and non-ASCII text are included; the final
    // four-byte sequence becomes a surrogate pair in the QString.
    static const QString characters =
        QString::fromUtf8("aZ09 _-./\\\"';,=@%#\t\n\r\x01\x7f\xc2\xa0\xc3\xa9磁棒\xef\xbb\xbf\xf0\x9f\x98\x80") + QChar(0);
    QString text;
    // Length 0 to 7, so an empty text is possible.
    const int length = int(random.bounded(8));
    for (int i = 0; i < length; ++i) {
        const int at = int(random.bounded(characters.size()));
        text += characters.at(at);
        // A high surrogate is always followed by its low one, so a drawn pair stays whole.
        if (characters.at(at).isHighSurrogate())
            text += characters.at(at + 1);
    }
    return text;
}

QStringList randomTexts(QRandomGenerator &random)
{
    QStringList texts;
    // Zero to three texts, so the list may be empty.
    for (int count = int(random.bounded(4)); count > 0; --count)
        texts << randomText(random);
    return texts;
}

// Draws 8 and 9 both give a plain string, so strings are twice as likely as each other kind. Case
// 4 mixes a size, an invalid variant and texts; case 5 appends a random byte that may make the
// bytes invalid UTF-8; case 7 is an invalid variant.
QVariant randomValue(QRandomGenerator &random)
{
    switch (random.bounded(10)) {
    case 0: return int(random.bounded(-100000, 100000));
    case 1: return random.bounded(1000.0) - 500.0;
    case 2: return random.bounded(2) == 1;
    case 3: return randomTexts(random);
    case 4: return QVariantList{QSize(1, 2), QVariant()} + QVariant(randomTexts(random)).toList();
    case 5: return randomText(random).toUtf8() + QByteArray(1, char(random.bounded(256)));
    case 6: return QVariant::fromValue(QRect(1, -2, 3, 4));
    case 7: return QVariant();
    default: return randomText(random);
    }
}

// One or two parts; two are joined by '/', which places the key in a group.
QString randomKey(QRandomGenerator &random)
{
    static const QStringList parts{"a", "General", "IPAddress", "传感器 1", "x%y", "Task1", "@", "b c"};
    QString key = pick(random, parts);
    if (random.bounded(2))
        key += '/' + pick(random, parts);
    return key;
}

// The same bytes are read by the program's parser and, through a file in the folder, by the
// settings class; an empty difference means they agree. On failure, the escaped input is shown so
// the case can be rebuilt.
void verifySameReading(const QByteArray &bytes, const QString &folder)
{
    const QString difference = differenceBetween(IniFileParser::parse(bytes), settingsClassReading(folder, bytes));
    // QVERIFY2 returns only from this helper, so the looping callers check currentTestFailed
    // themselves.
    QVERIFY2(difference.isEmpty(), qPrintable(difference + "\nin: " + escapedBytes(bytes)));
}

} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void readAsTheSettingsClassReads_data();
    void readAsTheSettingsClassReads();
    void generatedFilesReadAsTheSettingsClassReads();
    void writtenTextsReadAsTheSettingsClassReads();
};

void TestIniFile::readAsTheSettingsClassReads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("settings of the program") << QByteArray("[General]\nRecentOpenProjectPath1=/a b.HMT\n\n[SystemConfig]\n"
                                                           "IPAddress=127.0.0.1\nPortNumber=8010\n");
    QTest::newRow("sections named General") << QByteArray("a=1\n[General]\nb=2\n[%General]\nc=3\n[general]\nd=4\n[GENERAL]\n"
                                                          "e=5\n[%general]\nf=6\n[ General ]\ng=7\n");
    QTest::newRow("escaped sections and keys") << QByteArray("[a%2Fb]\nk%20x=1\n[%U4F60%U597D]\n%U4E16=2\n[x\\y]\nk\\l=3\n");
    // The length is given because the literal holds NUL bytes, which would end a plain C-string
    // copy; 52 covers every byte through the final newline.
    QTest::newRow("NUL in names") << QByteArray("[General\0x]\nk=v\n[%General\0x]\nl=w\nk\0x=v\n[%U0000]\nm=1\n", 52);
    QTest::newRow("odd percent escapes") << QByteArray("%=1\n%4=2\n%U12=3\n%zz=4\n%U+123=5\n%-1=6\n% 1=7\nx%=8\n%U=9\n");
    QTest::newRow("byte-order mark before a key") << QByteArray("\xEF\xBB\xBFkey=v\n[S]\nk=v\n");
    QTest::newRow("byte-order mark before a section") << QByteArray("\xEF\xBB\xBF[S]\nk=v\n");
    QTest::newRow("byte-order mark, then a comment") << QByteArray("\xEF\xBB\xBF; c\nk=v\n");
    // The literal is split so that 'b' is not read as one more hex digit of the preceding escape.
    QTest::newRow("byte-order mark in values") << QByteArray("k=\xEF\xBB\xBFv\nl=a,\xEF\xBB\xBF" "b\nm=\"\xEF\xBB\xBF\"\n");
    QTest::newRow("'=' in quotes") << QByteArray("\"a=b\"=c\nk=\"x=y\"\n");
    QTest::newRow("';' comments") << QByteArray("; top\nk=v ; trailing\n[S] ; after\n  ; indented\nl=\"a;b\"\nm=a\\;b\n");
    QTest::newRow("indented lines after a comment") << QByteArray("; c\n   k=v\n; d\n  [S]\nl=w\n;e\n\n\n [T]\nm=x\n");
    QTest::newRow("'#' line") << QByteArray("# c\nk=v\n");
    QTest::newRow("line without '='") << QByteArray("k=v\njunk\n");
    QTest::newRow("sections without ']'") << QByteArray("[S\nk=v\n[T]x\nl=w\n[U;]\nm=1\n");
    QTest::newRow("quoted strings") << QByteArray("a=\"  spaced  \"\nb=\"x\" y \nc=  \"q\"  \nd=\"open\ne=f\n");
    QTest::newRow("escapes") << QByteArray("a=\\a\\b\\f\\n\\r\\t\\v\\\"\\\\\\?\\'\nb=\\x41\\x4e2d\\x\\xg\\x1234567\n"
                                           "c=\\0\\101\\7777\\8\nd=\\q\\z\ne=x \\t \n");
    // This row and the next two end the file inside a value with no line break, which tests how
    // each reader handles the end of input.
    QTest::newRow("hex escape at the end") << QByteArray("a=\\x41");
    QTest::newRow("backslash at the end") << QByteArray("a=abc  \\");
    QTest::newRow("escape x at the end") << QByteArray("a=abc  \\x");
    QTest::newRow("line continuations") << QByteArray("a=one\\\ntwo\nb=three\\\r\nfour\nc=five\\\n\rsix\nd=x\\\rseven\n"
                                                      "e\\\nf=g\n");
    QTest::newRow("CR LF") << QByteArray("[S]\r\na=1\r\nb=2\r\n");
    QTest::newRow("CR") << QByteArray("[S]\ra=1\rb=2\r");
    QTest::newRow("LF CR") << QByteArray("[S]\n\ra=1\n\rb=2\n\r");
    QTest::newRow("lists") << QByteArray("a=1,2,3\nb=\"a, b\", c\nc= x , y ,\nd=,\ne=\"\"\nf=one,\"two\" , three \n"
                                         "g=\\t,\\x20 , x\\ \n");
    QTest::newRow("tagged values") << QByteArray("a=@ByteArray(\\0\\xff)\nb=@String(x\\0y)\nc=@Rect(1 2 3 4)\n"
                                                 "d=@Size(5 6)\ne=@Point(7 8)\nf=@Invalid()\ng=@@at\nh=@other\n"
                                                 "i=@Rect(1 2)\nj=@Size(1)2 3)\nk=@ByteArray(\xE4\xB8\xAD)\n");
    QTest::newRow("tagged items of a list") << QByteArray("a=@@x, y\nb=@Invalid(), @Point(1 2)\nc=x, @@y, @z\n");
    QTest::newRow("streamed variants") << QByteArray("a=@Variant(\\0\\0\\0\\xe\\0\\0%\\x8a\\x18)\nb=@Variant(\\0\\0\\0\\x2)\n"
                                                     "c=@Variant()\nd=@DateTime(\\0)\n");
    QTest::newRow("case of keys") << QByteArray("Key=1\nkey=2\nKEY=3\n[S]\nA=1\n[s]\nA=2\n");
    QTest::newRow("repeated keys and sections") << QByteArray("a=1\na=2\n[S]\nb=1\n[T]\nc=1\n[S]\nb=2\n");
    QTest::newRow("a key two sections give") << QByteArray("Z\\k=general\n[Z]\nk=section\n[%U005A]\nk=escaped\n");
    QTest::newRow("keys with empty groups") << QByteArray("a\\\\b=1\n\\\\c=2\nd\\\\=3\n[S]\n=4\n\\\\=5\na/b=6\n");
    QTest::newRow("empty key") << QByteArray("=v\n");
    QTest::newRow("blanks around keys and values") << QByteArray("  a  =  b  \n\tc\t=\td\t\n");
    QTest::newRow("UTF-8 keys and values") << QByteArray("\xE4\xBC\xA0=\xE7\xA3\x81\n[\xE9\x80\x9A]\nHx=IMFS\xE7\xA3\x81\n");
    QTest::newRow("not UTF-8") << QByteArray("a=\xC3\nb=\xFF\xFE x\nc=\xE4\xB8\n\xC3\xA9=d\n");
    QTest::newRow("quote across lines and sections") << QByteArray("[S]\na=\"open\n[T]\nb=1\"\n[S]\nc=2\n");
    QTest::newRow("sections and comments alone") << QByteArray("[S]\n; c\n[T]\n");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blank lines") << QByteArray("\n\n   \n\t\nk=v\n\n");
}

void TestIniFile::readAsTheSettingsClassReads()
{
    QFETCH(QByteArray, bytes);
    // The folder lives for this row only and is removed when dir goes out of scope.
    QTemporaryDir dir;
    verifySameReading(bytes, dir.path());
}

// Files strung together from the pieces the format gives meaning to, and from the texts of
// values the settings class writes.
void TestIniFile::generatedFilesReadAsTheSettingsClassReads()
{
    QTemporaryDir dir;
    // The fixed seed makes the 3000 files identical on each run, so a failing input can be
    // reproduced.
    IniFileGenerator generator(20240611, textsTheSettingsClassWrites(dir.path()));
    for (int i = 0; i < 3000; ++i) {
        verifySameReading(generator.file(), dir.path());
        // This stops at the first difference, so the log shows a single input.
        if (QTest::currentTestFailed())
            return;
    }
}

// What the program writes reads back as the settings class reads it.
void TestIniFile::writtenTextsReadAsTheSettingsClassReads()
{
    QTemporaryDir dir;
    // The fixed seed gives the same 500 maps of one to five entries on each run.
    QRandomGenerator random(7);
    for (int i = 0; i < 500; ++i) {
        SettingsValues::Map values;
        const int count = int(random.bounded(1, 6));
        for (int k = 0; k < count; ++k)
            values.insert(randomKey(random), randomValue(random));
        verifySameReading(IniFile::text(values), dir.path());
        if (QTest::currentTestFailed())
            return;
    }
}

QTEST_MAIN(TestIniFile)
#include "tst_inifile.moc"
