/*
 * Reads the instrument's storage texts and writes its deletion request. Listing text is split into
 * lines by textLines; entryValue and closedByMark turn each entry into text plus a number, and
 * flag it unreadable when its closing mark is missing. parseStorageListing walks the entries with
 * two index cursors, one for the current project and one for the current line, and builds a tree
 * in which mergeInto folds repeated readable entries together. toReadBackRecords and the label
 * functions read that tree. buildDeleteRequest walks a separate check-state tree project by
 * project, then line by line, then station by station.
 */
#include "dialogs/DeviceListing.h"

#include "common/PreSampleLineNum.h"

#include <QtGlobal>
#include <cmath>

namespace DeviceListing {

namespace {

// Lines as QTextStream::readLine gives them: LF ends a line, a CR before it is dropped.
QStringList textLines(const QByteArray &text)
{
    // A final LF leaves one empty last piece, which is dropped; empty lines inside the text stay.
    // For example, "a\r\nb\n" gives "a\r", "b", "" and then "a", "b".
    QStringList lines = QString::fromUtf8(text).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// The instrument closes every entry with a mark such as "/". A last character that could belong
// to the value (or a character cut in two) means the entry was cut short.
bool closedByMark(const QString &simplified)
{
    if (simplified.isEmpty())
        return false;
    const QChar last = simplified.back();
    // "Line_12/" ends in '/' and is closed. "Line_1" ends in a digit and may be a cut "Line_12/".
    // A multibyte character cut in two decodes as the replacement character.
    return !last.isLetterOrNumber() && last != QChar::ReplacementCharacter && !QStringLiteral("_.+-").contains(last);
}

// The value is the simplified line without its closing mark and the token; an entry cut short
// keeps every character it has.
QString entryValue(const QString &line, const char *token, bool *whole)
{
    QString value = line.simplified();
    *whole = closedByMark(value);
    if (*whole)
        value.chop(1);
    // Every occurrence of the token is removed, not only a leading one. For example, "Line_12/"
    // becomes "Line_12" after the chop and "12" after the removal.
    if (token)
        value.remove(QLatin1String(token));
    return value;
}

ProjectEntry projectEntry(const QString &line, const QMap<QString, QString> &nameById, const QString &unknownName)
{
    ProjectEntry entry;
    // No token is removed here, so the id is the whole simplified line without its mark, with the
    // "AMT_" text kept.
    entry.id = entryValue(line, nullptr, &entry.readable);
    // A cut ID may be another project's: it gets no name.
    entry.name = entry.readable ? nameById.value(entry.id, unknownName) : unknownName;
    return entry;
}

LineEntry lineEntry(const QString &line)
{
    LineEntry entry;
    bool whole = false;
    entry.text = entryValue(line, "Line_", &whole);
    entry.number = entry.text.toInt(&entry.readable, 10);
    // A cut entry can still parse. For example, "Line_1" from a cut "Line_12/" reads as 1, so the
    // closing mark must also be present.
    entry.readable = entry.readable && whole;
    return entry;
}

StationEntry stationEntry(const QString &line)
{
    StationEntry entry;
    bool whole = false;
    entry.text = entryValue(line, "Point_", &whole);
    entry.number = entry.text.toDouble(&entry.readable);
    // A non-finite parse result is stored as 0.0, so number never holds inf or NaN, and such an
    // entry is unreadable.
    if (!std::isfinite(entry.number))
        entry.number = 0.0;
    entry.readable = entry.readable && whole && std::isfinite(entry.number);
    return entry;
}

// The position of the entry in the list: a readable entry listed again is the one listed first.
template <class Entry, class Key>
int mergeInto(QList<Entry> &entries, const Entry &entry, Key key)
{
    // An unreadable entry fails the loop condition at once and is always appended on its own. For
    // example, a second "Line_3/" returns the index of the first one, and its stations then merge
    // there.
    for (int i = 0; entry.readable && i < entries.size(); ++i) {
        if (entries.at(i).readable && key(entries.at(i)) == key(entry))
            return i;
    }
    entries.append(entry);
    return entries.size() - 1;
}

const auto projectKey = [](const ProjectEntry &entry) { return entry.id; };
// Generic, so the same key serves LineEntry (int) and StationEntry (double). Stations match only
// on exactly equal numbers.
const auto numberKey = [](const auto &entry) { return entry.number; };

QByteArray requestLine(const char *key, const QString &value)
{
    return QByteArray(key) + value.toUtf8() + "\r\n";
}

bool everyStationReadable(const CheckedLine &line)
{
    for (const CheckedStation &station : line.stations) {
        if (!station.readable)
            return false;
    }
    return line.readable;
}

bool everyLineReadable(const CheckedProject &project)
{
    for (const CheckedLine &line : project.lines) {
        if (!everyStationReadable(line))
            return false;
    }
    return project.readable;
}

// Only readable, checked stations are named. When none are, the line header is left out too, so no
// LineNum line is sent with nothing under it.
QByteArray checkedStationLines(const CheckedLine &line)
{
    QByteArray stations;
    for (const CheckedStation &station : line.stations) {
        if (station.readable && station.state == Qt::Checked)
            stations += requestLine("StationNum=", formatStationNumber(station.number));
    }
    if (stations.isEmpty())
        return QByteArray();
    return requestLine("LineNum=", QString::number(line.number)) + stations;
}

QByteArray lineRequest(const CheckedLine &line)
{
    // A partially checked line, or a checked one with an unreadable station, falls through to
    // naming its checked stations one by one.
    if (!line.readable || line.state == Qt::Unchecked)
        return QByteArray();
    if (line.state == Qt::Checked && everyStationReadable(line))
        return requestLine("LineNum=", QString::number(line.number)) + "StationNum=ALL\r\n";
    return checkedStationLines(line);
}

QByteArray projectRequest(const CheckedProject &project)
{
    if (!project.readable || project.state == Qt::Unchecked)
        return QByteArray();
    if (project.state == Qt::Checked && everyLineReadable(project))
        return requestLine("ProjectID=", project.id) + "LineNum=ALL\r\nStationNum=ALL\r\n";
    // For example, a checked project with one unreadable line sends its id followed by each line's
    // own request. The unreadable line adds nothing, and if no line adds anything the project id
    // is not sent.
    QByteArray lines;
    for (const CheckedLine &line : project.lines)
        lines += lineRequest(line);
    if (lines.isEmpty())
        return QByteArray();
    return requestLine("ProjectID=", project.id) + lines;
}

} // namespace

ProjectNames parseProjectNameList(const QByteArray &text)
{
    ProjectNames names;
    for (const QString &line : textLines(text)) {
        // The markers are found with contains, not as prefixes. A repeated id keeps its last name
        // in the map (insert replaces it), while ids lists it each time.
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() < 2 || !parts.at(0).contains("ProjectID:") || !parts.at(1).contains("ProjectName:"))
            continue;
        const QString id = QString(parts.at(0)).remove("ProjectID:");
        // The name is the second part and whatever follows it on the line, inner spaces kept.
        const int nameStart = line.indexOf(parts.at(1), line.indexOf(parts.at(0)) + parts.at(0).size());
        QString rest = line.mid(nameStart + parts.at(1).size());
        while (rest.endsWith(' '))
            rest.chop(1);
        names.nameById.insert(id, QString(parts.at(1)).remove("ProjectName:") + rest);
        names.ids.append(id);
    }
    return names;
}

QList<ProjectEntry> parseStorageListing(const QByteArray &text, const QMap<QString, QString> &nameById,
                                        const QString &unknownName)
{
    QList<ProjectEntry> projects;
    // The indices stay valid because mergeInto only appends. The line cursor is reset at each
    // project, so stations can never attach to the previous project's line.
    int project = -1;
    int line = -1; // none before a project's first line and under the trial line
    for (const QString &entry : textLines(text)) {
        // The tests run in this order, so an entry containing "AMT_" is a project even if it also
        // contains "Line_".
        if (entry.contains("AMT_")) {
            project = mergeInto(projects, projectEntry(entry, nameById, unknownName), projectKey);
            line = -1;
        } else if (entry.contains("Line_")) {
            if (project < 0)
                continue;
            const LineEntry listed = lineEntry(entry);
            // Only a readable line is recognised as the trial line. Its stations are then skipped
            // because the line cursor is -1; an unreadable line with that number is kept.
            const bool trial = listed.readable && listed.number == PreSampleLineNum;
            line = trial ? -1 : mergeInto(projects[project].lines, listed, numberKey);
        } else if (entry.contains("Point_")) {
            if (line < 0)
                continue;
            ProjectEntry &current = projects[project];
            mergeInto(current.lines[line].stations, stationEntry(entry), numberKey);
            // Updated on every station, so the last station entry decides the count. For example,
            // lines L1 and L2 with stations followed by L3 with none give 2, and L3 is left out of
            // the records.
            current.linesWithLastStation = current.lines.size();
        }
    }
    return projects;
}

QList<DeviceProjectInfo> toReadBackRecords(const QList<ProjectEntry> &projects)
{
    QList<DeviceProjectInfo> records;
    for (const ProjectEntry &project : projects) {
        if (!project.readable)
            continue;
        DeviceProjectInfo record;
        record.projectName = project.name;
        record.projectId = project.id;
        // Lines past the count are dropped and unreadable lines are skipped. A readable project
        // with no qualifying lines still yields a record with no lines.
        for (int i = 0; i < project.linesWithLastStation; ++i) {
            const LineEntry &listed = project.lines.at(i);
            if (!listed.readable)
                continue;
            DeviceLineInfo line;
            line.lineNum = listed.number;
            for (const StationEntry &station : listed.stations) {
                if (station.readable)
                    line.stations.append(station.number);
            }
            record.lines.append(line);
        }
        records.append(record);
    }
    return records;
}

QString entryLabel(const QString &text, bool readable)
{
    return readable ? text : text + QString::fromUtf8("（无法识别）");
}

QStringList unreadableLineLabels(const ProjectEntry &project)
{
    QStringList labels;
    for (const LineEntry &line : project.lines) {
        if (!line.readable)
            labels << entryLabel(line.text, false);
    }
    return labels;
}

QStringList unreadableStationLabels(const ProjectEntry &project, int lineNum)
{
    QStringList labels;
    for (const LineEntry &line : project.lines) {
        // Readable lines with the same number were merged, so at most one line matches here.
        if (!line.readable || line.number != lineNum)
            continue;
        for (const StationEntry &station : line.stations) {
            if (!station.readable)
                labels << entryLabel(station.text, false);
        }
    }
    return labels;
}

QString formatStationNumber(double station)
{
    // The first precision that reads back exactly wins. For example, 0.1 gives "0.1" at 6 digits.
    // 1234567.5 gives "1.23457e+06" at 6 and "1234568" at 7, then "1234567.5" at 8. NaN never
    // compares equal and reaches the fallback.
    for (int precision = 6; precision <= 17; ++precision) {
        const QString text = QString::asprintf("%.*g", precision, station);
        if (text.toDouble() == station)
            return text;
    }
    return QString::asprintf("%.17g", station);
}

QByteArray buildDeleteRequest(const QList<CheckedProject> &projects)
{
    // Each project's part is appended in list order, so the request is empty when every part is
    // empty.
    QByteArray request;
    for (const CheckedProject &project : projects)
        request += projectRequest(project);
    return request;
}

} // namespace DeviceListing
