#ifndef DEVICELISTING_H
#define DEVICELISTING_H

#include "common/DeviceProjectInfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The instrument's storage texts: the project list, the storage listing and the deletion request.
namespace DeviceListing {

struct ProjectNames
{
    QMap<QString, QString> nameById;
    QStringList ids; // in line order, duplicates kept
};

// "ProjectID:<id> ProjectName:<name>" per line; the name runs to the end of the line, spaces and all.
ProjectNames parseProjectNameList(const QByteArray &text);

// Entries as listed: the text shown and the number read from it. An entry is readable when it
// ends with its closing mark and its text is a number; one cut short shows the whole text it has.
struct StationEntry
{
    QString text;
    double number = 0.0;
    bool readable = false;
};

struct LineEntry
{
    QString text;
    int number = 0;
    bool readable = false;
    QList<StationEntry> stations;
};

struct ProjectEntry
{
    QString id;
    QString name;
    bool readable = false;
    QList<LineEntry> lines;
    int linesWithLastStation = 0; // lines met up to the project's last station entry
};

// Walks the storage listing ("AMT_", "Line_", "Point_" entries). A project, line or station listed
// again is merged into the one listed first; unreadable entries stand alone. The trial line and
// everything under it are hidden; a line before any project and a station before any line of the
// current project are skipped. Projects missing from the name map get unknownName.
QList<ProjectEntry> parseStorageListing(const QByteArray &text, const QMap<QString, QString> &nameById,
                                        const QString &unknownName);

// The read-back records: readable entries only; a project's lines end with the line of its last
// station entry.
QList<DeviceProjectInfo> toReadBackRecords(const QList<ProjectEntry> &projects);

// An entry's text as the dialogs show it, marked when it cannot be read.
QString entryLabel(const QString &text, bool readable);
// The labels of the project's unreadable lines, and of the unreadable stations of its line lineNum.
QStringList unreadableLineLabels(const ProjectEntry &project);
QStringList unreadableStationLabels(const ProjectEntry &project, int lineNum);

// printf's "%g" when that text reads back to the same number, else the shortest text that does.
QString formatStationNumber(double station);

// The deletion request is built from a plain tree of check states.
struct CheckedStation
{
    double number = 0.0;
    int state = 0; // Qt::CheckState
    bool readable = true;
};

struct CheckedLine
{
    int number = 0;
    int state = 0;
    QList<CheckedStation> stations;
    bool readable = true;
};

struct CheckedProject
{
    QString id;
    int state = 0;
    QList<CheckedLine> lines;
    bool readable = true;
};

// "ProjectID=", "LineNum=" and "StationNum=" lines with CR LF; empty when nothing is chosen.
// Unreadable entries are never named, and "ALL" is sent only for a project or line whose every
// entry below it is readable: otherwise its checked entries are named one by one.
QByteArray buildDeleteRequest(const QList<CheckedProject> &projects);

} // namespace DeviceListing

#endif // DEVICELISTING_H
