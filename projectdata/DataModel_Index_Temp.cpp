// Temporary recordings of the station being sampled, and the station task text.
#include "projectdata/DataModel_Index.h"

#include "common/Global_Variables.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/StationTaskText.h"

#include <QFile>

namespace {

// Takes the block's value when the current one is unset; false when both are set and differ.
template <typename T>
bool adopt(T &current, const T &block, const T &unset)
{
    // The third argument is the "unset" marker, for example 0: a current MachineID of 0 takes the
    // block's 7 and returns true, and a later block with 8 returns false.
    if (current == unset) {
        current = block;
        return true;
    }
    return current == block;
}

bool adoptName(QString &current, const QString &block)
{
    // An empty string counts as unset for names.
    if (current.isEmpty()) {
        current = block;
        return true;
    }
    return current == block;
}

bool adoptInputs(ChannelInputsConfig &current, const ChannelInputsConfig &block)
{
    // The && chain stops at the first conflicting input, so inputs checked before it may already
    // have been filled in.
    return adoptName(current.HxInputNum, block.HxInputNum) && adoptName(current.HyInputNum, block.HyInputNum)
           && adoptName(current.E0InputNum, block.E0InputNum) && adoptName(current.E1InputNum, block.E1InputNum)
           && adoptName(current.E2InputNum, block.E2InputNum);
}

bool adoptRate(CtrlParam &current, const CtrlParam &block)
{
    // A rate of 0 marks the whole control block as unset and copies all of it; after that only the
    // rates are compared, so blocks with other sample times still match.
    if (current.SampleRate == 0) {
        current = block;
        return true;
    }
    return current.SampleRate == block.SampleRate;
}

} // namespace

QByteArray DataModel_Index::getStationConfigText(const StationSampleInfo &station, bool online, int existingGroups)
{
    return StationTaskText::build(station, online, existingGroups);
}

void DataModel_Index::setTempFileDir(const QString &dir)
{
    tempDir = dir;
}

QString DataModel_Index::tempFileDir() const
{
    // Without a directory set, files go to TempFile under the application directory.
    return tempDir.isEmpty() ? appDirPath + QStringLiteral("/TempFile") : tempDir;
}

// The block's identity checked against (and filling in) the current recording, in a fixed order.
bool DataModel_Index::acceptTempBlock(const SampleInfo &block)
{
    // Fields adopted before a conflict stay filled in on currentTempSample even when the block is
    // rejected.
    SampleInfo &current = currentTempSample;
    return adopt(current.MachineID, block.MachineID, 0) && adopt(current.LineNum, block.LineNum, 0)
           && adopt(current.StationNum, block.StationNum, 0.0) && adoptInputs(current.inputs, block.inputs)
           && adoptRate(current.ctrlParam, block.ctrlParam)
           && adopt(current.SampleStartTime, block.SampleStartTime, 0)
           && adopt(current.WatchMachineMode, block.WatchMachineMode, 0);
}

bool DataModel_Index::saveTempChannelData(SampleInfo block, int groupIndex, const QString &channelName,
                                          const char *data, unsigned length)
{
    // A block is refused when its identity conflicts with the recording being collected or when
    // the directory cannot be made.
    if (!acceptTempBlock(block) || !makeDirIfMissing(tempFileDir()))
        return false;
    const QString path = tempFilePath(block, channelName, groupIndex);
    QFile *file = tempFiles.file(path);
    // A failed write still returns true, and the file is listed on the recording like any other.
    if (!writeRawDataToFile(file, data, length)) {
        // A block written in part is no recording: the save skips the missing file and says so.
        QFile::remove(path);
        emit snackMessage(tr("临时文件写入失败：%1").arg(path));
    }
    // Each QFile pointer is listed once, so blocks that reach the same file object add no second
    // entry.
    if (!currentTempSample.channelFiles.contains(file))
        currentTempSample.channelFiles.append(file);
    return true;
}

bool DataModel_Index::writeRawDataToFile(QFile *file, const char *data, unsigned length)
{
    // Truncate makes each block replace the file's content instead of appending to it.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Success needs the full length written and a flush; the error state is checked again after
    // close.
    const bool written = file->write(data, qint64(length)) == qint64(length) && file->flush();
    file->close();
    return written && file->error() == QFileDevice::NoError;
}

void DataModel_Index::resetCurrentTempSample()
{
    // Resetting to a default SampleInfo puts every field back to its unset marker, so the next
    // block's identity is adopted afresh.
    currentTempSample = SampleInfo();
}

void DataModel_Index::discardCurrentTempSample()
{
    removeTempFiles({currentTempSample});
    resetCurrentTempSample();
}

void DataModel_Index::pushCurrentTempSample()
{
    // The list takes the finished recording, and the reset starts the next block on an empty one.
    tempSampleList.append(currentTempSample, false);
    resetCurrentTempSample();
    emit tempSamplesChanged();
}

bool DataModel_Index::isCurrentTempSample(int line, double station) const
{
    // Station numbers are doubles and are compared exactly.
    return currentTempSample.LineNum == line && currentTempSample.StationNum == station;
}

void DataModel_Index::finishCurrentTempSample(int line, double station)
{
    // Nothing happens when the line and station differ from the recording being collected.
    if (isCurrentTempSample(line, station))
        pushCurrentTempSample();
}

void DataModel_Index::showTempSampleTimeSeries(int line, double station, int index)
{
    // Besides the bounds check, the entry must match the line and station, so an index into
    // another station's entries shows nothing.
    if (index < 0 || index >= tempSampleList.size())
        return;
    const SampleInfo &entry = tempSampleList.at(index);
    if (entry.LineNum == line && entry.StationNum == station)
        emit showTimeSeries(entry);
}

int DataModel_Index::getTempSampleCount(int machine, int line, double station)
{
    int count = 0;
    for (int i = 0; i < tempSampleList.size(); ++i) {
        const SampleInfo &entry = tempSampleList.at(i);
        // Only entries matching the machine as well as the line and station are counted.
        count += entry.MachineID == machine && entry.LineNum == line && entry.StationNum == station ? 1 : 0;
    }
    return count;
}

QList<SampleInfo> DataModel_Index::getTempSamples() const
{
    return tempSampleList.recordings();
}

const SampleInfo &DataModel_Index::getCurrentTempSample() const
{
    return currentTempSample;
}

void DataModel_Index::clearTempSampleData()
{
    // The files are removed first, because dropTempSamples forgets the recordings that name them.
    removeTempFiles(tempSampleList.recordings());
    dropTempSamples();
}

// Forgets the list and the current recording (their files stay on disk); pending results are dropped.
void DataModel_Index::dropTempSamples()
{
    // The pending count is read before the clear empties the list.
    const bool hadPending = tempSampleList.pendingCount() > 0;
    tempSampleList.clear();
    // The generation counter advances once for each drop.
    ++tempGeneration;
    resetCurrentTempSample();
    tempFiles.clear();
    emit tempSamplesChanged();
    // The zero count is announced only when something was pending before.
    if (hadPending)
        emit pendingCalculationsChanged(0);
}

// Each file is first moved aside under a name no new block takes, so the slow part of deleting
// large files runs on the pool and a save or clear returns at once.
void DataModel_Index::removeTempFiles(const QList<SampleInfo> &recordings)
{
    QStringList movedAside;
    for (const SampleInfo &recording : recordings) {
        for (QFile *file : recording.channelFiles) {
            const QString path = file->fileName();
            const QString aside = path + QStringLiteral(".removing");
            // When the rename fails, the file is removed here on the calling thread instead.
            if (QFile::rename(path, aside))
                movedAside << aside;
            else
                QFile::remove(path);
        }
    }
    if (!movedAside.isEmpty())
        taskPool.start([movedAside]() {
            for (const QString &path : movedAside)
                QFile::remove(path);
        });
}
