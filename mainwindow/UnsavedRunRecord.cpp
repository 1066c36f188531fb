/*
 * Keeps a settings-format record of a sampling run not yet saved inside a temporary folder, and
 * reads it back so the next start can tell the operator what was left. write turns a Run into keys
 * through recordValues and passes them to IniFile under the record's lock. read checks the folder
 * and record without following links and parses the file within a size limit. It then validates
 * the head, the group count against the folder's ".ats" files, each group and the stations a save
 * would use. The Run it returns carries a readFailure, a fault or the data, and notice words each
 * case.
 */
#include "mainwindow/UnsavedRunRecord.h"

#include "common/FileStatus.h"
#include "common/Global_Constants.h"
#include "mainwindow/IniFile.h"
#include "mainwindow/IniFileLock.h"
#include "projectdata/DataModel_Index.h"
#include "projectdata/RunSplitter.h"
#include "projectdata/StationNumberText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <limits>
#include <optional>

namespace {

// Far more than the record of any run holds: a damaged file larger than this is not parsed.
constexpr qint64 maxRecordBytes = 1024 * 1024;
// Start times are seconds since the epoch, bounded to the int range.
constexpr int maxStartTime = std::numeric_limits<int>::max();

// One table serves channelsText and channelsFromText, so the names written into "Channels" are the
// names read back.
struct ChannelKey
{
    const char *name;
    bool ChannelFlags::*flag;
};
const ChannelKey channelKeys[] = {{"Hx", &ChannelFlags::Hx},
                                  {"Hy", &ChannelFlags::Hy},
                                  {"E0", &ChannelFlags::E0},
                                  {"E1", &ChannelFlags::E1},
                                  {"E2", &ChannelFlags::E2}};

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString groupLine(int index, const UnsavedRunRecord::Group &group)
{
    // fromSecsSinceEpoch gives local time, so the shown start follows the PC's time zone.
    const QString start = QDateTime::fromSecsSinceEpoch(group.startTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return tr("%1. %2Hz，开始于%3").arg(index).arg(group.sampleRate).arg(start);
}

QString channelsText(const ChannelFlags &channels)
{
    // Names come out in table order whatever the flags' source: Hx and E1 give "Hx E1".
    QStringList names;
    for (const ChannelKey &key : channelKeys) {
        if (channels.*key.flag)
            names << QLatin1String(key.name);
    }
    return names.join(QLatin1Char(' '));
}

// Each channel named once; none is no channel a group could have recorded.
std::optional<ChannelFlags> channelsFromText(const QString &text)
{
    ChannelFlags channels;
    // Skipping empty parts tolerates double spaces; "Hx Hx" fails as a repeat, "Hz" fails as
    // unknown, and an empty text fails for having no channel.
    for (const QString &name : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto key = std::find_if(std::begin(channelKeys), std::end(channelKeys),
                                      [&name](const ChannelKey &k) { return name == QLatin1String(k.name); });
        if (key == std::end(channelKeys) || channels.*key->flag)
            return std::nullopt;
        channels.*key->flag = true;
    }
    if (!channels.any())
        return std::nullopt;
    return channels;
}

std::optional<qint64> wholeNumber(const QVariant &value, qint64 minimum, qint64 maximum)
{
    bool ok = false;
    // Whole decimal digits only, spaces trimmed: " 7 " reads as 7, "7.0" fails.
    const qint64 number = value.toString().trimmed().toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        return std::nullopt;
    return number;
}

std::optional<double> finiteNumber(const QVariant &value)
{
    bool ok = false;
    // "inf" and "nan" may parse, but isfinite turns them away.
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

bool stationInRange(double station)
{
    // Compares the magnitude, so negative stations down to minus the maximum pass.
    return std::fabs(station) <= DataModel_Index::maximumNumber;
}

bool isRecordingFile(const QString &folder, const dirent &entry, QString *failure)
{
    const QString name = QFile::decodeName(entry.d_name);
    // The suffix matches in any case; an entry reported as a directory never counts.
    if (!name.endsWith(QLatin1String(".ats"), Qt::CaseInsensitive) || entry.d_type == DT_DIR)
        return false;
    // A type given by the listing answers without a status read; unknown or link types take one,
    // and its failure sets failure, which ends the listing loop.
    if (entry.d_type == DT_REG)
        return true;
    const QString path = folder + QLatin1Char('/') + name;
    const FileStatus status = FileStatus::of(path);
    if (status.failed())
        *failure = status.failure(path);
    return status.isFile();
}

// The folder's recording files, counted up to the limit: each group received left one at least.
// Nothing, with failure naming the folder or file and the system's error, when the folder could
// not be listed whole (a listing that failed is no empty folder).
std::optional<qint64> recordingFiles(const QString &folder, qint64 limit, QString *failure)
{
    DIR *listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing) {
        *failure = FileStatus::failureText(folder, errno);
        return std::nullopt;
    }
    qint64 count = 0;
    int error = 0;
    // Stops at limit, so a damaged huge count lists no more entries than needed, and at the first
    // failure.
    while (count < limit && failure->isEmpty()) {
        // readdir returns null both at the end and on error; only a reset errno tells the two
        // apart.
        errno = 0;
        const dirent *entry = ::readdir(listing);
        error = errno;
        if (!entry)
            break;
        count += isRecordingFile(folder, *entry, failure) ? 1 : 0;
    }
    ::closedir(listing);
    // error stays 0 unless the last readdir call failed, so a plain end of listing adds nothing.
    if (error != 0)
        *failure = FileStatus::failureText(folder, error);
    if (!failure->isEmpty())
        return std::nullopt;
    return count;
}

QString readHead(const SettingsValues &file, UnsavedRunRecord::Run &run)
{
    // The project path is taken as it stands and never checked.
    run.projectFile = file.value(QStringLiteral("Run/Project")).toString();
    const auto line = wholeNumber(file.value(QStringLiteral("Run/Line")), DataModel_Index::minimumNumber,
                                  DataModel_Index::maximumNumber);
    if (!line)
        return QStringLiteral("no line number within range");
    run.lineNum = int(*line);
    const auto station = finiteNumber(file.value(QStringLiteral("Run/Station")));
    if (!station || !stationInRange(*station))
        return QStringLiteral("no station number within range");
    run.stationNum = *station;
    // A record without Run/Step is accepted as one whose groups carry no mode or channels;
    // stationStep then keeps its default.
    if (!file.contains(QStringLiteral("Run/Step")))
        return QString();
    const auto step = finiteNumber(file.value(QStringLiteral("Run/Step")));
    if (!step)
        return QStringLiteral("no station step");
    run.stationStep = *step;
    return QString();
}

QString readGroup(const SettingsValues &file, const QString &prefix, bool withChannels, UnsavedRunRecord::Group &group)
{
    const auto rate =
        wholeNumber(file.value(prefix + QStringLiteral("SampleRate")), 1, std::numeric_limits<int>::max());
    // Bounding to int first keeps the cast exact before the rate is matched against the
    // instrument's list.
    if (!rate || !sampleRateList.contains(int(*rate)))
        return QStringLiteral("a sample rate the instrument does not have");
    group.sampleRate = int(*rate);
    const auto start = wholeNumber(file.value(prefix + QStringLiteral("StartTime")), 0, maxStartTime);
    if (!start)
        return QStringLiteral("no start time");
    group.startTime = *start;
    if (!withChannels)
        return QString();
    // The mode must index watchMachineModeList, from 0 to its size minus one.
    const auto mode =
        wholeNumber(file.value(prefix + QStringLiteral("WatchMachineMode")), 0, watchMachineModeList.size() - 1);
    if (!mode)
        return QStringLiteral("no observation mode");
    group.watchMachineMode = int(*mode);
    const auto channels = channelsFromText(file.value(prefix + QStringLiteral("Channels")).toString());
    if (!channels)
        return QStringLiteral("no recorded channels");
    group.channels = *channels;
    return QString();
}

// The count is checked against the folder before a group is read, so a damaged digit costs
// nothing; the first group that cannot be right ends the reading.
QString readGroups(const SettingsValues &file, const QString &folder, bool withChannels, UnsavedRunRecord::Run &run)
{
    // At least one group: a count of 0 or a missing key is a fault.
    const auto count = wholeNumber(file.value(QStringLiteral("Groups/size")), 1, std::numeric_limits<int>::max());
    if (!count)
        return QStringLiteral("no group count");
    // A listing failure lands in run.readFailure through the pointer.
    const std::optional<qint64> files = recordingFiles(folder, *count, &run.readFailure);
    // No fault is returned here; readRun sees readFailed and stops.
    if (!files)
        return QString();
    // Example: a count of 3 with 2 ".ats" files gives "3 groups, but 2 recording files in the
    // folder"; files never exceeds the count because listing stops there.
    if (*files < *count)
        return QStringLiteral("%1 groups, but %2 recording files in the folder").arg(*count).arg(*files);
    QString fault;
    // Groups read before a faulty one stay in run.groups, but the fault makes the whole run
    // unusable.
    for (int i = 1; i <= int(*count) && fault.isEmpty(); ++i) {
        UnsavedRunRecord::Group group;
        fault = readGroup(file, QStringLiteral("Groups/%1/").arg(i), withChannels, group);
        if (fault.isEmpty())
            run.groups.append(group);
        else
            fault = QStringLiteral("group %1: %2").arg(i).arg(fault);
    }
    return fault;
}

// The stations the save would put the groups at.
QList<double> savedStations(const UnsavedRunRecord::Run &run)
{
    // One SampleInfo per group carries line, station, mode and channels, and
    // RunSplitter::runStations turns them with the step into stations.
    StationSampleInfo record;
    record.LineNum = run.lineNum;
    record.StationNum = run.stationNum;
    for (const UnsavedRunRecord::Group &group : run.groups) {
        SampleInfo recording;
        recording.LineNum = run.lineNum;
        recording.StationNum = run.stationNum;
        recording.WatchMachineMode = group.watchMachineMode;
        setChannels(recording.ctrlParam, group.channels);
        record.sampleInfoList.append(recording);
    }
    return RunSplitter::runStations(record, run.stationStep);
}

QString readRun(const SettingsValues &file, const QString &folder, UnsavedRunRecord::Run &run)
{
    // Whether Run/Step is present chooses the format for both readGroups and the station list.
    const bool withChannels = file.contains(QStringLiteral("Run/Step"));
    QString fault = readHead(file, run);
    if (fault.isEmpty())
        fault = readGroups(file, folder, withChannels, run);
    // Stations are worked out only for a run read without fault or failure.
    if (!fault.isEmpty() || run.readFailed())
        return fault;
    // Without a step, every group belongs to the one station of the head.
    run.stations = withChannels ? savedStations(run) : QList<double>{run.stationNum};
    // Every derived station must be in range too; one outside makes the whole run a fault.
    if (!std::all_of(run.stations.cbegin(), run.stations.cend(), stationInRange))
        return QStringLiteral("a station beyond the numbers a save accepts");
    return QString();
}

// Whether the folder holds a record of its own, neither of them a link; Unknown when a status read
// failed, failure then naming the file and the system's error.
enum class Presence { None, Record, Unknown };

Presence presenceOf(const QString &folder, const QString &record, QString *failure)
{
    const FileStatus folderStatus = FileStatus::of(folder, false);
    // When the folder is not one, its own status stands in for the record's, so a failure names
    // the folder.
    const FileStatus recordStatus = folderStatus.isFolder() ? FileStatus::of(record, false) : folderStatus;
    if (recordStatus.failed()) {
        *failure = recordStatus.failure(folderStatus.isFolder() ? record : folder);
        return Presence::Unknown;
    }
    // A record counts only as a file inside a folder, both read without following links.
    return folderStatus.isFolder() && recordStatus.isFile() ? Presence::Record : Presence::None;
}

// The keys the settings class's array gives: "Groups/<n>/..." from 1, and "Groups/size".
SettingsValues::Map recordValues(const UnsavedRunRecord::Run &run)
{
    // Keys match those readHead and readGroup read, with groups numbered from 1.
    SettingsValues::Map values{{QStringLiteral("Run/Project"), run.projectFile},
                               {QStringLiteral("Run/Line"), run.lineNum},
                               {QStringLiteral("Run/Station"), run.stationNum},
                               {QStringLiteral("Run/Step"), run.stationStep},
                               {QStringLiteral("Groups/size"), run.groups.size()}};
    for (int i = 0; i < run.groups.size(); ++i) {
        const UnsavedRunRecord::Group &group = run.groups.at(i);
        const QString prefix = QStringLiteral("Groups/%1/").arg(i + 1);
        values.insert(prefix + QStringLiteral("SampleRate"), group.sampleRate);
        values.insert(prefix + QStringLiteral("StartTime"), group.startTime);
        values.insert(prefix + QStringLiteral("WatchMachineMode"), group.watchMachineMode);
        values.insert(prefix + QStringLiteral("Channels"), channelsText(group.channels));
    }
    return values;
}

} // namespace

QString UnsavedRunRecord::pathIn(const QString &folder)
{
    return folder + QStringLiteral("/UnsavedRun.ini");
}

bool UnsavedRunRecord::isIn(const QString &folder)
{
    QString failure;
    // Unknown counts as present: a folder whose record cannot be checked is treated as holding
    // one, and the failure text is dropped.
    return presenceOf(folder, pathIn(folder), &failure) != Presence::None;
}

// Written whole through the one writer, or the record as it was is kept; the new file is made in
// the folder itself, so a full or read-only system temporary folder costs nothing. It takes the
// record's name by a rename, which never writes through a linked record; a linked folder would
// take it outside the application folder. Two copies writing records into one folder (one that
// could take no temporary folder of its own) take turns on the record's lock.
bool UnsavedRunRecord::write(const QString &folder, const Run &run, QString *error)
{
    const FileStatus status = FileStatus::of(folder, false);
    // reason is preset for the two checks before the lock; the lock and the write overwrite it
    // when they fail.
    QString reason = status.failed() ? status.failure(folder) : QStringLiteral("the folder is a link");
    IniFileLock lock(pathIn(folder));
    // Order matters: folder status, then link refusal, then the lock, then the write; a failed
    // step skips those after it.
    if (!status.failed() && status.kind() != FileStatus::Kind::Link && lock.lock(&reason)
        && IniFile::write(pathIn(folder), recordValues(run), &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}

UnsavedRunRecord::Run UnsavedRunRecord::read(const QString &folder)
{
    Run run;
    const QString path = pathIn(folder);
    // A failed status read fills readFailure directly and leaves fault empty.
    const Presence presence = presenceOf(folder, path, &run.readFailure);
    if (presence != Presence::Record) {
        run.fault = presence == Presence::None ? QStringLiteral("no record file") : QString();
        return run;
    }
    // The byte limit keeps a damaged, oversized file from being parsed.
    const IniFile::Reading reading = IniFile::read(path, maxRecordBytes);
    if (reading.status == IniFile::Reading::Status::Failed)
        run.readFailure = QStringLiteral("%1：%2").arg(path, reading.error);
    else if (reading.status == IniFile::Reading::Status::Missing)
        run.fault = QStringLiteral("no record file");
    else if (reading.status == IniFile::Reading::Status::Unreadable)
        run.fault = reading.error;
    else if (reading.formatError)
        run.fault = QStringLiteral("not in the settings format");
    else
        run.fault = readRun(SettingsValues(reading.values), folder, run);
    return run;
}

void UnsavedRunRecord::remove(const QString &folder)
{
    // Only a folder read without following links loses its record, so a linked folder never leads
    // to deletion elsewhere.
    if (FileStatus::of(folder, false).isFolder())
        QFile::remove(pathIn(folder));
}

QString UnsavedRunRecord::notice(const Run &run, const QString &folder)
{
    // A read failure comes first: the data may still be good, so the text promises a reminder next
    // time.
    if (run.readFailed())
        return tr("上次程序结束时，有一站采集的数据可能尚未保存，但其记录此刻无法读取（%1）。"
                  "该站的临时数据都已保留，下次启动时会再次提醒。这些数据仍保存在仪器中，可通过数据导出读回。")
            .arg(run.readFailure);
    if (!run.readable())
        return tr("上次程序结束时，有一站采集的数据尚未保存（记录%1无法读取）。"
                  "这些数据仍保存在仪器中，可通过数据导出读回。")
            .arg(pathIn(folder));
    // Each station is formatted by StationNumberText and joined with an ideographic comma.
    QStringList stations;
    for (double station : run.stations)
        stations << StationNumberText::text(station);
    QStringList groups;
    for (int i = 0; i < run.groups.size(); ++i)
        groups << groupLine(i + 1, run.groups.at(i));
    return tr("上次程序结束时，线%1点%2采集的以下各组数据尚未保存：\n%3\n工程：%4\n"
              "这些数据仍保存在仪器中，可打开该工程，连接仪器后通过数据导出读回。")
        .arg(run.lineNum)
        .arg(stations.join(QStringLiteral("、")), groups.join(QLatin1Char('\n')), run.projectFile);
}
