/*
 * Keeps one stored recording of a station: setters store a column's value and mark it changed, and
 * its impedance curves live in a child collection of Data_ProcessData rows. The recording's
 * identity and channel files come from the "config.ini" of its sample folder, re-read on every
 * getSampleInfo, with damage holding a message when its row is missing or broken. Saving copies
 * temporary channel files into that folder under the first numbered names all still free, filling
 * five path slots and, with a registry set, file objects. A sample folder must be set before
 * setSampleInfo, copying or reading have any effect.
 */
#include "projectdata/Data_SampleData.h"

#include "common/FileStatus.h"
#include "common/PlainFileName.h"
#include "projectdata/ChannelFileName.h"
#include "projectdata/ChannelFileRegistry.h"
#include "projectdata/ImpedanceCurve.h"
#include "projectdata/StationConfigFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The station row names only the first instrument that sampled the station; a recording's files
// name the instrument that recorded it. Files renamed by hand leave the station's.
int ownMachineId(const QStringList &fileNames, int stationMachineId)
{
    // The first file name that carries a machine id decides; names without one are passed over.
    for (const QString &name : fileNames) {
        if (const std::optional<int> own = ChannelFileName::machineId(name))
            return *own;
    }
    return stationMachineId;
}

} // namespace

Data_SampleData::Data_SampleData(LibHORM *store, QObject *parent)
    : HORM_BaseObject(store, parent)
    , channelFilePaths(5)
{
    resetSampleInfo();
}

void Data_SampleData::resetSampleInfo()
{
    sampleInfo = SampleInfo();
}

void Data_SampleData::setSampleDataNum(int value)
{
    SampleDataNum = value;
    // Each setter stores the value and then passes the column's name to markChanged.
    markChanged(QStringLiteral("SampleDataNum"));
}

void Data_SampleData::setSampleRate(int value)
{
    SampleRate = value;
    markChanged(QStringLiteral("SampleRate"));
}

void Data_SampleData::setUse(int value)
{
    Use = value;
    markChanged(QStringLiteral("Use"));
}

void Data_SampleData::setData_StationID(int value)
{
    Data_StationID = value;
    markChanged(QStringLiteral("Data_StationID"));
}

void Data_SampleData::setSampleStartTime(int value)
{
    SampleStartTime = value;
    markChanged(QStringLiteral("SampleStartTime"));
}

HORM_Collection<Data_ProcessData> *Data_SampleData::getREF_Data_ProcessData()
{
    // References are loaded before the collection is returned; callers still check it for null.
    loadReferences();
    return REF_Data_ProcessData;
}

void Data_SampleData::resetREF_Data_ProcessData()
{
    REF_Data_ProcessData = createChildCollection<Data_ProcessData>();
}

void Data_SampleData::setSampleFolder(const QString &folder)
{
    sampleFolder = folder;
}

bool Data_SampleData::hasSampleFolder() const
{
    return !sampleFolder.isEmpty();
}

void Data_SampleData::setChannelFileRegistry(ChannelFileRegistry *registry)
{
    fileRegistry = registry;
}

bool Data_SampleData::setSampleInfo(const SampleInfo &info)
{
    // Without a folder the info is refused and left unchanged.
    if (!hasSampleFolder())
        return false;
    sampleInfo = info;
    return true;
}

SampleInfo Data_SampleData::getSampleInfo()
{
    // The file is read on every call, so the result and damage reflect config.ini as it is now.
    readConfigFile();
    return sampleInfo;
}

GPSPosition Data_SampleData::getGPS() const
{
    return stationPosition;
}

QVector<QString> Data_SampleData::getChannelFiles() const
{
    return channelFilePaths;
}

bool Data_SampleData::savedPaths(const SampleInfo &recording, int n, bool renameStation, QStringList *paths,
                                 CopyFailure *failure) const
{
    // Tries n, n+1 and so on until no channel's saved name exists on disk; if number 1 is taken by
    // any channel, number 2 is tried for all of them.
    for (;; ++n) {
        paths->clear();
        bool free = true;
        for (const QFile *source : recording.channelFiles) {
            if (!source) {
                // A missing source keeps an empty path, so paths stay at the same positions as
                // channelFiles for copyChannelFiles.
                paths->append(QString());
                continue;
            }
            const QString name = QFileInfo(source->fileName()).fileName();
            paths->append(sampleFolder + QLatin1Char('/')
                          + ChannelFileName::savedName(
                              renameStation ? ChannelFileName::withStation(name, recording.StationNum) : name, n));
            const FileStatus status = FileStatus::of(paths->last(), false);
            // The first status error stops the search and reports the path with its system error
            // text.
            if (status.failed()) {
                *failure = {paths->last(), qt_error_string(status.error())};
                return false;
            }
            free = free && status.missing();
        }
        if (free)
            return true;
    }
}

bool Data_SampleData::copyChannelFiles(const SampleInfo &recording, const QStringList &paths, QList<QFile *> *saved,
                                       CopyFailure *failure)
{
    saved->clear();
    // Without a folder nothing is copied and the list of saved files stays empty.
    if (sampleFolder.isEmpty())
        return true;
    // The slots are reset so paths from an earlier read or copy do not remain.
    channelFilePaths = QVector<QString>(5);
    for (int i = 0; i < recording.channelFiles.size(); ++i) {
        const QFile *source = recording.channelFiles.at(i);
        if (!source)
            continue;
        const QString &path = paths.at(i);
        // The first failed copy returns false; files already copied stay in the folder and their
        // slots stay set.
        if (!copyFileChecked(source->fileName(), path, failure))
            return false;
        // The slot comes from the channel tag in the new name; a negative slot records no path.
        const int slot = ChannelFileName::pathSlot(ChannelFileName::channelTag(QFileInfo(path).fileName()));
        if (slot >= 0)
            channelFilePaths[slot] = path;
        if (fileRegistry)
            saved->append(fileRegistry->file(path));
    }
    return true;
}

QString Data_SampleData::describe(const QStringList &stationCells, const QStringList &recordingCells,
                                  StationConfigRow::StationFields &station, SampleInfo &info, QStringList &names)
{
    // The station row is read even when the recording row is missing.
    StationConfigRow::readStationRow(stationCells, station, info);
    names.clear();
    if (recordingCells.isEmpty())
        return QString();
    StationConfigRow::readRecordingRow(recordingCells, info);
    StationConfigRow::channelFileNames(recordingCells, names);
    const ChannelInputsConfig &sensors = info.inputs;
    // Channel file names and sensor names are all checked; the machine id is taken from file names
    // only when every one of them is plain.
    const QString unplain = firstUnplainName(names + QStringList{sensors.HxInputNum, sensors.HyInputNum,
                                                                 sensors.E0InputNum, sensors.E1InputNum,
                                                                 sensors.E2InputNum});
    if (unplain.isEmpty())
        info.MachineID = ownMachineId(names, info.MachineID);
    return unplain;
}

void Data_SampleData::readConfigFile()
{
    QStringList stationCells;
    QStringList recordingCells;
    const QString configPath = sampleFolder + QStringLiteral("/config.ini");
    // Damage is cleared on each read, so it describes only the latest reading.
    damage.clear();
    // Files named by an earlier reading may by now be another station's (after renames).
    if (!StationConfigFile::read(configPath, SampleDataNum, stationCells, recordingCells)) {
        damage = tr("%1无法读取，编号%2的记录没有文件。").arg(QDir::toNativeSeparators(configPath)).arg(SampleDataNum);
        readChannelFiles({});
        return;
    }
    // The station fields are seeded with the values from the last read, so those not set by
    // readStationRow keep them.
    StationConfigRow::StationFields station{stationMachineId, stationProjectName, stationPosition};
    QStringList names;
    const QString unplain = describe(stationCells, recordingCells, station, sampleInfo, names);
    stationMachineId = station.machineId;
    stationProjectName = station.projectName;
    stationPosition = station.position;
    if (recordingCells.isEmpty()) {
        damage = tr("%1中没有编号%2的记录（%3Hz），该记录的文件无从查找。")
                     .arg(QDir::toNativeSeparators(configPath))
                     .arg(SampleDataNum)
                     .arg(SampleRate);
        readChannelFiles({});
        return;
    }
    if (!unplain.isEmpty()) {
        damage = tr("%1中编号%2的记录已损坏：“%3”不是该文件夹中的文件名。")
                     .arg(QDir::toNativeSeparators(configPath))
                     .arg(SampleDataNum)
                     .arg(unplain);
        readChannelFiles({});
        return;
    }
    readChannelFiles(names);
}

void Data_SampleData::readChannelFiles(const QStringList &names)
{
    // Unlike copyChannelFiles, the paths here follow the row's order and count rather than the
    // five slots.
    sampleInfo.channelFiles.clear();
    channelFilePaths.clear();
    for (const QString &name : names) {
        const QString path = sampleFolder + QLatin1Char('/') + name;
        channelFilePaths.append(path);
        // Without a registry the paths are kept but no file objects are listed.
        if (fileRegistry)
            sampleInfo.channelFiles.append(fileRegistry->file(path));
    }
}

QList<ChannelImpedance> Data_SampleData::getProcessData(QList<int> *damagedChannels)
{
    QList<ChannelImpedance> curves;
    HORM_Collection<Data_ProcessData> *rows = getREF_Data_ProcessData();
    // A null collection gives an empty list.
    for (int i = 0; rows && i < rows->count(); ++i) {
        HORM_CollectionItem<Data_ProcessData> item = rows->at(i);
        if (item.isNull())
            continue;
        ChannelImpedance entry;
        entry.channel = item.object->getSampleChannel();
        // A curve that cannot be decoded is left out, and its channel is reported only when a list
        // was passed.
        if (item.object->getImpedanceData(entry.curve))
            curves.append(entry);
        else if (damagedChannels)
            damagedChannels->append(entry.channel);
    }
    return curves;
}

void Data_SampleData::reloadProcessData()
{
    if (HORM_Collection<Data_ProcessData> *rows = getREF_Data_ProcessData())
        rows->reload();
}

bool Data_SampleData::addProcessData(const QList<ChannelImpedance> &curves)
{
    // An empty list returns false without touching the store.
    if (curves.isEmpty())
        return false;
    HORM_Collection<Data_ProcessData> *rows = getREF_Data_ProcessData();
    if (!rows)
        return false;
    // The first failed statement ends the writing: the caller's transaction may be gone with it.
    for (const ChannelImpedance &entry : curves) {
        // Each curve becomes a new row carrying this recording's id and its sample rate as the
        // frequency.
        HORM_CollectionItem<Data_ProcessData> item = rows->addNew();
        if (item.isNull() || !item.object->hasRow())
            return false;
        item.object->setData_SampleDataID(getID());
        item.object->setSampleFrequency(double(SampleRate));
        item.object->setSampleChannel(entry.channel);
        item.object->setData_Impedance(ImpedanceCurve::encode(entry.curve));
        if (!item.object->updateRow())
            return false;
    }
    return true;
}

bool Data_SampleData::convertDirectionYToX(bool *writeFailed)
{
    HORM_Collection<Data_ProcessData> *rows = getREF_Data_ProcessData();
    // No rows counts as failure without setting writeFailed, which marks only a failed update.
    if (!rows || rows->count() == 0)
        return false;
    for (int i = 0; i < rows->count(); ++i) {
        HORM_CollectionItem<Data_ProcessData> item = rows->at(i);
        if (item.isNull())
            continue;
        const int channel = item.object->getSampleChannel();
        // Channels 0 to 2 all become 0, so channel 1 turns into 0 while channel 3 stays 3.
        item.object->setSampleChannel(channel >= 0 && channel <= 2 ? 0 : channel);
        if (!item.object->updateRow()) {
            if (writeFailed)
                *writeFailed = true;
            // Rows updated before the failed one keep their new channel.
            return false;
        }
    }
    return true;
}
