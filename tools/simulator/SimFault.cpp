/*
 * Turns a one-line fault rule made of key=value words into a SimFault and tells which frames it
 * applies to. parse() reads each word through the helpers below: message names map to ids through
 * one table, ports through fixed words, and fault kinds by their index in a name list. matches()
 * then checks a frame's id, its notification sub-code and its port against the rule. nameForId()
 * and describe() give the readable forms of ids and rules.
 */
#include "tools/simulator/SimFault.h"

#include "common/AMTMessageIds.h"
#include "tools/simulator/SimJournal.h"

#include <QStringList>

namespace {

struct NamedId
{
    const char *name;
    uint32_t id;
};

// Lookups go both ways through this table, and the first entry whose name or id fits wins.
const NamedId messageNames[] = {
    {"NOTIFY", AMT_NOTIFY},
    {"PROJECT_CONFIG", AMT_CMD_PROJECT_CONFIG},
    {"SAMPLE_START", AMT_CMD_SAMPLE_START},
    {"SAMPLE_STOP", AMT_CMD_SAMPLE_STOP},
    {"ADJUST_TIME", AMT_CMD_ADJUST_TIME},
    {"TRANSFORM_DATA", AMT_CMD_TRANSFORM_DATA},
    {"SELF_CHECK", AMT_CMD_SELF_CHECK},
    {"MACHINE_STATUS", AMT_CMD_MACHINE_STATUS},
    {"DISK_SPACE_FILE", AMT_CMD_DISK_SPACE_FILE},
    {"DATA_DELETE", AMT_CMD_DATA_DELETE},
    {"EXPORT_DATA", AMT_CMD_EXPORT_DATA},
    {"RESTART", AMT_CMD_RESTART},
    {"ERROR_CODE", AMT_CMD_ERROR_CODE},
    {"UNSAVE_DATA", AMT_CMD_UNSAVE_DATA},
    {"SAMPLE_GROUPS_NUM", AMT_CMD_SAMPLE_GROUPS_NUM},
    {"ERROR_FLAG_CLEAR", AMT_CMD_ERROR_FLAG_CLEAR},
    {"SYSTEM_INFO", AMT_CMD_SYSTEM_INFO},
    {"STRING", AMT_CMD_STRING},
    {"SDCARD_FORMAT", AMT_CMD_SDCARD_FORMAT},
    {"EXPORT_LOG", AMT_CMD_EXPORT_LOG},
    {"POWER_OFF", AMT_CMD_POWER_OFF},
};

// Indexed by SimFault::Kind in parseKind() and kindName(), so the order must follow the enum's
// values, and Lag must stay the last one.
const char *const kindNames[] = {"drop",  "delay", "duplicate", "garbage", "badchecksum", "badheader",
                                 "split", "glue",  "short",     "absurd",  "disconnect", "reset", "refuse",
                                 "lag"};

// A case-insensitive 0x prefix switches to base 16: "0x1F" gives 31, and "31" gives 31 too.
bool parseNumber(const QString &text, qint64 *value)
{
    bool ok = false;
    *value = text.startsWith("0x", Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok);
    return ok;
}

// "data" stands for every data port, and "data0" to "data4" pick one: "data3" gives
// SimFirstDataPort + 3.
bool parsePort(const QString &text, int *port)
{
    if (text == "any")
        *port = SimFault::AnyPort;
    else if (text == "control")
        *port = SimControlPort;
    else if (text == "log")
        *port = SimLogPort;
    else if (text == "data")
        *port = SimFault::AnyDataPort;
    else if (text.size() == 5 && text.startsWith("data") && text[4] >= '0' && text[4] <= '4')
        *port = SimFirstDataPort + (text[4].unicode() - '0');
    else
        return false;
    return true;
}

bool parseKind(const QString &text, SimFault::Kind *kind)
{
    for (int k = 0; k <= SimFault::Lag; ++k) {
        if (text == kindNames[k]) {
            *kind = SimFault::Kind(k);
            return true;
        }
    }
    return false;
}

} // namespace

uint32_t SimFault::idForName(const QString &name)
{
    for (const NamedId &n : messageNames)
        if (name == n.name)
            return n.id;
    qint64 value = 0;
    // A number is taken only if its upper 16 bits equal AMT_SUBCODE_PREFIX; anything else returns
    // 0, which parse() rejects.
    if (parseNumber(name, &value) && (uint32_t(value) & 0xFFFF0000u) == AMT_SUBCODE_PREFIX)
        return uint32_t(value);
    return 0;
}

QString SimFault::nameForId(uint32_t id)
{
    for (const NamedId &n : messageNames)
        if (id == n.id)
            return n.name;
    // Unknown ids print as 8 hex digits, so 255 becomes "0x000000ff".
    return QString("0x%1").arg(id, 8, 16, QChar('0'));
}

QString SimFault::kindName(Kind kind)
{
    return kindNames[kind];
}

bool SimFault::parse(const QString &line, SimFault *fault, QString *error)
{
    SimFault rule;
    bool haveKind = false;
    // A word without '=' is a key with an empty value. A repeated key overwrites the earlier one,
    // except arg, which appends.
    for (const QString &word : line.split(' ', Qt::SkipEmptyParts)) {
        const int eq = word.indexOf('=');
        const QString key = word.left(eq);
        const QString value = eq < 0 ? QString() : word.mid(eq + 1);
        bool ok = true;
        if (key == "msg") {
            rule.id = idForName(value);
            ok = rule.id != 0;
        } else if (key == "sub") {
            ok = parseNumber(value, &rule.sub);
            // Kept to the low 16 bits, so 0x12345 becomes 0x2345, the same masking that matches()
            // applies to the frame's sub-code.
            rule.sub &= 0xFFFF;
        } else if (key == "on") {
            ok = parsePort(value, &rule.port);
        } else if (key == "nth") {
            qint64 n = 0;
            ok = value == "all" || (parseNumber(value, &n) && n > 0);
            // "all" is stored as 0; otherwise the count must be at least 1.
            rule.nth = value == "all" ? 0 : int(n);
        } else if (key == "fault") {
            ok = haveKind = parseKind(value, &rule.kind);
        } else if (key == "arg") {
            for (const QString &a : value.split(',', Qt::SkipEmptyParts)) {
                qint64 n = 0;
                // Once one argument fails, ok stays false, and the word is rejected even though
                // later values are still appended.
                ok = ok && parseNumber(a, &n) && n >= 0;
                rule.args.append(n);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            *error = QString("cannot read \"%1\"").arg(word);
            return false;
        }
    }
    if (!haveKind) {
        *error = "no fault= given";
        return false;
    }
    *fault = rule;
    return true;
}

bool SimFault::matches(int framePort, uint32_t frameId, uint32_t frameSub) const
{
    // An id of 0 lets any message through.
    if (id != 0 && id != frameId)
        return false;
    // A non-negative sub limits the rule to NOTIFY frames with that low 16-bit sub-code.
    if (sub >= 0 && (frameId != AMT_NOTIFY || (frameSub & 0xFFFF) != uint32_t(sub)))
        return false;
    return onPort(framePort);
}

bool SimFault::onPort(int simPort) const
{
    // Covers the five data ports, which lie between SimFirstDataPort and SimLogPort.
    if (port == AnyDataPort)
        return simPort >= SimFirstDataPort && simPort < SimLogPort;
    return port == AnyPort || port == simPort;
}

QString SimFault::describe() const
{
    QStringList a;
    for (qint64 v : args)
        a.append(QString::number(v));
    return a.isEmpty() ? kindName(kind) : kindName(kind) + "(" + a.join(',') + ")";
}
