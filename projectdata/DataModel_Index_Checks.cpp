// Checks made before an operation changes anything: station numbers that name their folders,
// and temporary files that can still be read.
#include "projectdata/DataModel_Index.h"

#include "common/FileStatus.h"
#include "projectdata/ChannelFileName.h"
#include "projectdata/RunSplitter.h"
#include "projectdata/StationNumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

// The piece's flag of the channel tag (0 Hx, 1 Hy, 2 E0, 3 E1, 4 E2).
void clearChannelFlag(CtrlParam &param, int tag)
{
    bool *flags[] = {&param.HxChannelIsUse, &param.HyChannelIsUse, &param.E0ChannelIsUse, &param.E1ChannelIsUse,
                     &param.E2ChannelIsUse};
    if (tag >= 0 && tag < 5)
        *flags[tag] = false;
}

// Only no file there (nothing, or a folder where a block could not be written) is no recording; a
// status read or opening that failed is a doubt: the file may hold the group.
enum class TempFileState { Readable, Gone, Unreadable };

TempFileState tempFileState(const QString &path, QString *error)
{
    const FileStatus status = FileStatus::of(path);
    if (status.failed()) {
        *error = qt_error_string(status.error());
        return TempFileState::Unreadable;
    }
    if (!status.isFile())
        return TempFileState::Gone;
    QFile source(path);
    if (source.open(QIODevice::ReadOnly))
        return TempFileState::Readable;
    *error = source.errorString();
    return TempFileState::Unreadable;
}

// Keeps the piece's files that are there; the names of the others go to skipped and their channels
// no longer count as recorded. False, failed naming the file and error the reason, at the first
// file that could not be read.
bool keepReadableFiles(SampleInfo &piece, QStringList &skipped, QString *failed, QString *error)
{
    QList<QFile *> files;
    for (QFile *file : qAsConst(piece.channelFiles)) {
        switch (tempFileState(file->fileName(), error)) {
        case TempFileState::Readable:
            files.append(file);
            continue;
        case TempFileState::Unreadable:
            *failed = file->fileName();
            return false;
        case TempFileState::Gone:
            break;
        }
        const QString name = QFileInfo(file->fileName()).fileName();
        if (!skipped.contains(name))
            skipped.append(name);
        clearChannelFlag(piece.ctrlParam, ChannelFileName::channelTag(name));
    }
    piece.channelFiles = files;
    return true;
}

} // namespace

QString DataModel_Index::runStationsRefusal(const StationSampleInfo &record, double step)
{
    for (double station : RunSplitter::runStations(record, step)) {
        const QString refusal = stationNumberRefusal(record.LineNum, station, station);
        if (!refusal.isEmpty())
            return refusal;
    }
    return QString();
}

void DataModel_Index::markRecordedStations(const StationSampleInfo &record, double step)
{
    for (quint64 id : qAsConst(recordingOperations))
        operations.end(id);
    recordingOperations.clear();
    if (record.sampleInfoList.isEmpty())
        return;
    for (double station : RunSplitter::runStations(record, step))
        recordingOperations.append(operations.begin(StationOperations::Recording, record.LineNum, station, nullptr));
}

void DataModel_Index::markReadBack(bool running)
{
    operations.end(std::exchange(readBackOperation, 0));
    if (running)
        readBackOperation = operations.beginProject(StationOperations::ReadBack);
}

// Every station a save writes to must name a folder of its own and have nothing running on it.
bool DataModel_Index::checkPieceStations(const StationSampleInfo &record, const QList<RunPiece> &pieces,
                                         QString *reason)
{
    for (double station : RunSplitter::stationsOf(record, pieces)) {
        QString refusal = stationNumberRefusal(record.LineNum, station, station);
        if (refusal.isEmpty())
            refusal = operations.conflict(StationOperations::Save, record.LineNum, station);
        if (!refusal.isEmpty()) {
            if (reason)
                *reason = refusal;
            return false;
        }
    }
    return true;
}

// Why the station number cannot name a folder of the line: its text reads back as another
// number, or its folder belongs to another station. Empty when it can.
QString DataModel_Index::stationNumberRefusal(int line, double station, double leaving)
{
    if (!StationNumberText::printsExactly(station))
        return tr("点号%1超过6位有效数字，文件夹和文件名只能写成%2，会与其他点号混淆，不能使用！")
            .arg(StationNumberText::fullText(station), StationNumberText::text(station));
    return sharedFolderRefusal(line, station, leaving);
}

// A stored station of the line, other than the station itself and leaving, that writes the same text.
QString DataModel_Index::sharedFolderRefusal(int line, double station, double leaving)
{
    const QString text = StationNumberText::text(station);
    HORM_Collection<Data_Station> *stations = stationsOfLineNumber(line);
    for (int i = 0; stations && i < stations->count(); ++i) {
        HORM_CollectionItem<Data_Station> other = stations->at(i);
        const double number = other.isNull() ? station : other.object->getStationNum();
        if (number != station && number != leaving && StationNumberText::text(number) == text)
            return tr("点号%1的文件夹“Station %2”已属于点号%3，不能使用！")
                .arg(StationNumberText::fullText(station), text, StationNumberText::fullText(number));
    }
    return QString();
}

// A station keeps its folder through a rename only when no other station shares it, and the new
// number must name a folder of its own.
QString DataModel_Index::stationRenameRefusal(int line, double oldNumber, double newNumber)
{
    const QString shared = sharedFolderRefusal(line, oldNumber, oldNumber);
    if (!shared.isEmpty())
        return tr("点号%1的文件夹与其他点号共用，不能改名：\n%2").arg(StationNumberText::fullText(oldNumber), shared);
    return stationNumberRefusal(line, newNumber, oldNumber);
}

// A line rename moves the line's folder: every station of the line must have its folder in it, as
// a station rename requires of its own. One elsewhere (under a line folder spelt in other letters,
// as a medium that ignores case leaves it) would stay behind while the database moves the station.
QString DataModel_Index::lineRenameRefusal(Data_Line *line)
{
    const int lineName = line->getLineName();
    HORM_Collection<Data_Station> *stations = line->getREF_Data_Station();
    QStringList missing;
    for (int i = 0; stations && i < stations->count(); ++i) {
        const Data_Station *station = stations->at(i).object;
        if (!station)
            continue;
        const QString folder = QDir::toNativeSeparators(stationFolder(lineName, station->getStationNum()));
        if (!QFileInfo(folder).isDir() && !missing.contains(folder))
            missing << folder;
    }
    if (missing.isEmpty())
        return QString();
    return tr("线%1的以下点文件夹不在线文件夹中，线号不能修改，没有移动任何文件：\n%2")
        .arg(lineName)
        .arg(missing.join(QLatin1Char('\n')));
}

// Drops the channel files that are no longer there (a block that was not written, a file deleted
// since) and the pieces left without files, telling the operator; false when nothing is left, or
// when a file could not be read: the run is then kept whole for the next save.
bool DataModel_Index::keepReadablePieces(QList<RunPiece> &pieces, QString *reason)
{
    QList<RunPiece> readable;
    QStringList skipped;
    for (RunPiece piece : pieces) {
        QString failed, error;
        if (!keepReadableFiles(piece.info, skipped, &failed, &error)) {
            if (reason)
                *reason = tr("保存失败，临时数据已保留：%1").arg(tempFileMediumText(failed, error));
            return false;
        }
        if (!piece.info.channelFiles.isEmpty())
            readable.append(piece);
    }
    if (!skipped.isEmpty())
        emit snackMessage(tr("以下临时文件无法读取，没有保存：\n%1").arg(skipped.join(QLatin1Char('\n'))));
    if (readable.isEmpty() && !pieces.isEmpty()) {
        if (reason)
            *reason = tr("临时文件都无法读取，没有可保存的数据。\n本站各频组仍保存在仪器中，可通过数据导出读回。");
        return false;
    }
    pieces = readable;
    return true;
}

// Why the temporary file cannot be copied now; empty when it can be read.
QString DataModel_Index::tempFileRefusal(const QString &path) const
{
    QString error;
    switch (tempFileState(path, &error)) {
    case TempFileState::Readable:
        return QString();
    case TempFileState::Gone:
        return tr("临时文件无法读取：%1").arg(path);
    case TempFileState::Unreadable:
        break;
    }
    return tempFileMediumText(path, error);
}

// A temporary file the medium failed to read.
QString DataModel_Index::tempFileMediumText(const QString &path, const QString &error)
{
    return tr("临时文件%1读取出错（%2）：可能是它所在的磁盘没有正常应答，请等它恢复正常后再点“保存”。")
        .arg(QDir::toNativeSeparators(path), error);
}

// Whether a save of the temporary recordings could still find a file to read: one that could not
// be read now may be read once the medium answers.
bool DataModel_Index::hasReadableTempFiles() const
{
    for (const SampleInfo &recording : tempSampleList.recordings()) {
        for (const QFile *file : recording.channelFiles) {
            QString error;
            if (tempFileState(file->fileName(), &error) != TempFileState::Gone)
                return true;
        }
    }
    return false;
}

// A path that no listed recording holds: a group index met again at the same rate takes a copy number.
QString DataModel_Index::tempFilePath(const SampleInfo &block, const QString &channelName, int groupIndex) const
{
    for (int copy = 0;; ++copy) {
        const QString path =
            tempFileDir() + QLatin1Char('/') + ChannelFileName::tempName(block, channelName, groupIndex, copy);
        if (!isListedTempFile(path))
            return path;
    }
}

bool DataModel_Index::isListedTempFile(const QString &path) const
{
    for (int i = 0; i < tempSampleList.size(); ++i) {
        for (const QFile *file : tempSampleList.at(i).channelFiles) {
            if (file->fileName() == path)
                return true;
        }
    }
    return false;
}
