// libFuzzer target for the instrument's storage texts (built and run by scripts/fuzz): the
// project list and the storage listing, split at the input's first NUL byte, go to the parsers,
// to the deletion request with some or all of it checked, and to the read-back dialog as they
// arrive from the instrument. Entries listed again must come out merged, and a request must name
// nothing but readable entries. (The deletion dialog's tree view costs milliseconds a listing, too
// slow to fuzz; it builds its tree from the same parser.)
#include "dialogs/DeviceListing.h"
#include "dialogs/Dialog_ExportData.h"

#include <QApplication>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Check states that cycle through unchecked, partly and fully checked (or all checked), so that
// every way of building the deletion request is taken.
QList<DeviceListing::CheckedProject> someChecked(const QList<DeviceListing::ProjectEntry>& projects, bool all)
{
    QList<DeviceListing::CheckedProject> checked;
    int turn = 0;
    const auto next = [&] { return all ? int(Qt::Checked) : ++turn % 3; };
    for (const DeviceListing::ProjectEntry& project : projects) {
        DeviceListing::CheckedProject entry{project.id, next(), {}, project.readable};
        for (const DeviceListing::LineEntry& line : project.lines) {
            DeviceListing::CheckedLine lineEntry{line.number, next(), {}, line.readable};
            for (const DeviceListing::StationEntry& station : line.stations)
                lineEntry.stations.append({station.number, next(), station.readable});
            entry.lines.append(lineEntry);
        }
        checked.append(entry);
    }
    return checked;
}

// Readable entries listed again were merged: each project, line and station once.
void requireMerged(const QList<DeviceListing::ProjectEntry>& projects)
{
    QSet<QString> ids;
    for (const DeviceListing::ProjectEntry& project : projects) {
        require(!project.readable || !ids.contains(project.id));
        if (project.readable)
            ids.insert(project.id);
        QSet<int> lines;
        for (const DeviceListing::LineEntry& line : project.lines) {
            require(!line.readable || !lines.contains(line.number));
            if (line.readable)
                lines.insert(line.number);
            QList<double> stations;
            for (const DeviceListing::StationEntry& station : line.stations) {
                require(!station.readable || !stations.contains(station.number));
                if (station.readable)
                    stations.append(station.number);
            }
        }
    }
}

const DeviceListing::ProjectEntry* readableProject(const QList<DeviceListing::ProjectEntry>& projects, const QString& id)
{
    for (const DeviceListing::ProjectEntry& project : projects) {
        if (project.readable && project.id == id)
            return &project;
    }
    return nullptr;
}

const DeviceListing::LineEntry* readableLine(const DeviceListing::ProjectEntry* project, const QString& number)
{
    for (const DeviceListing::LineEntry& line : project->lines) {
        if (line.readable && QString::number(line.number) == number)
            return &line;
    }
    return nullptr;
}

bool hasReadableStation(const DeviceListing::LineEntry* line, const QString& number)
{
    for (const DeviceListing::StationEntry& station : line->stations) {
        if (station.readable && station.number == number.toDouble())
            return true;
    }
    return false;
}

// Every project, line and station the request names is a readable entry of the listing.
void requireOnlyReadableNamed(const QList<DeviceListing::ProjectEntry>& projects, const QByteArray& request)
{
    const DeviceListing::ProjectEntry* project = nullptr;
    const DeviceListing::LineEntry* line = nullptr;
    QStringList rows = QString::fromUtf8(request).split("\r\n");
    require(rows.takeLast().isEmpty());
    for (const QString& row : rows) {
        const QString value = row.section('=', 1);
        if (row.startsWith("ProjectID=")) {
            project = readableProject(projects, value);
            line = nullptr;
            require(project);
        } else if (row.startsWith("LineNum=")) {
            require(project);
            line = value == "ALL" ? nullptr : readableLine(project, value);
            require(value == "ALL" || line);
        } else {
            require(row.startsWith("StationNum=") && project);
            require(value == "ALL" || (line && hasReadableStation(line, value)));
        }
    }
}

void parse(const QByteArray& names, const QByteArray& listing)
{
    const DeviceListing::ProjectNames projectNames = DeviceListing::parseProjectNameList(names);
    require(projectNames.nameById.size() <= projectNames.ids.size());
    const auto projects = DeviceListing::parseStorageListing(listing, projectNames.nameById, "AMTNone");
    requireMerged(projects);
    for (bool all : {false, true})
        requireOnlyReadableNamed(projects, DeviceListing::buildDeleteRequest(someChecked(projects, all)));
    for (const DeviceProjectInfo& project : DeviceListing::toReadBackRecords(projects)) {
        for (const DeviceLineInfo& line : project.lines) {
            for (double station : line.stations)
                require(!DeviceListing::formatStationNumber(station).isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Dialog_ExportData readBack;
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    const int split = input.indexOf('\0');
    QByteArray names = split < 0 ? input : input.left(split);
    QByteArray listing = split < 0 ? QByteArray() : input.mid(split + 1);

    parse(names, listing);
    readBack.parseProjectNameList(&names);
    readBack.parseDeviceFileList(&listing);
    return 0;
}
