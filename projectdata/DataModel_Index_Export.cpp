// Floating-point export of a station's channel files.
#include "projectdata/DataModel_Index.h"

#include "projectdata/DiskSpace.h"
#include "projectdata/FloatDataExporter.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"

#include <QDir>

namespace {

// One task per channel file of every recording; empty, with missing naming the recording, when a
// recording names no file (its "config.ini" row is missing), or with damage saying why its row is
// damaged: nothing of the station is exported then.
QList<FloatDataExporter::Task> exportTasks(HORM_Collection<Data_SampleData> *recordings, const QString &folder,
                                           QString *missing, QString *damage)
{
    // The first recording that is damaged or has no files ends the walk, and the tasks gathered so
    // far are dropped with it.
    QList<FloatDataExporter::Task> tasks;
    for (int i = 0; i < recordings->count(); ++i) {
        Data_SampleData *recording = recordings->at(i).object;
        // A null recording is skipped. It does not count as missing.
        if (!recording)
            continue;
        const SampleInfo info = recording->getSampleInfo();
        QStringList files = recording->getChannelFiles().toList();
        // Empty names are dropped, so a recording whose names are all empty counts as naming no
        // file.
        files.removeAll(QString());
        // Damage is checked before files, so a damaged recording that also has no files reports
        // its damage.
        if (!recording->rowDamage().isEmpty()) {
            *damage = recording->rowDamage();
            return {};
        }
        if (files.isEmpty()) {
            *missing = DataModel_Index::tr("第%1条记录（%2Hz）").arg(i + 1).arg(recording->getSampleRate());
            return {};
        }
        // Every file of a recording is exported with that recording's ctrlParam.
        for (const QString &file : qAsConst(files))
            tasks.append(FloatDataExporter::task(file, folder, info.ctrlParam));
    }
    return tasks;
}

} // namespace

void DataModel_Index::getStationRawDataToFloatData()
{
    // If only one of the two rows is set, the call still goes through and fails quietly inside
    // findStation's range checks.
    if (selectedLineRow != -1 || selectedStationRow != -1)
        getStationFloatData(selectedLineRow, selectedStationRow);
}

bool DataModel_Index::isExportRunning() const
{
    return floatExporter->isRunning();
}

bool DataModel_Index::getStationFloatData(int lineRow, int stationRow)
{
    // Only one export runs at a time, so a second request is refused here.
    if (floatExporter->isRunning()) {
        OperatorPrompt::information(nullptr, tr("提示"), tr("浮点数据正在导出，请稍后再试！"));
        return false;
    }
    bool found = false;
    int lineName = 0;
    HORM_CollectionItem<Data_Station> station = findStation(lineRow, stationRow, &found, &lineName);
    HORM_Collection<Data_SampleData> *recordings = found ? station.object->getREF_Data_SampleData() : nullptr;
    // A station that cannot be found, or that has no recordings, returns false without telling the
    // operator.
    if (!recordings || recordings->count() == 0)
        return false;
    const double stationNum = station.object->getStationNum();
    const QString where = tr("线%1点%2").arg(lineName).arg(StationNumberText::text(stationNum));
    // A project that can only be viewed is exported as it is; one that can be written is settled first.
    const QString unsettled = readOnlyReason.isEmpty() ? settleLeftChange() : QString();
    if (!unsettled.isEmpty()) {
        OperatorPrompt::warning(nullptr, tr("提示"), tr("%1无法导出浮点数据！\n%2").arg(where, unsettled));
        return false;
    }
    const QString folder = ProjectFolder::exportFolderPath(projectDir);
    // The warning includes DiskSpace's reason, since a full disk can keep the folder from being
    // made.
    if (!makeDirIfMissing(folder)) {
        OperatorPrompt::warning(nullptr, tr("提示"),
                                DiskSpace::withReason(tr("%1无法导出浮点数据：导出文件夹%2无法创建")
                                                          .arg(where, QDir::toNativeSeparators(folder)),
                                                      projectDir));
        return false;
    }
    QString missing;
    QString damage;
    const QList<FloatDataExporter::Task> tasks = exportTasks(recordings, folder, &missing, &damage);
    // Damage is shown as a warning and a missing row as information. exportTasks fills at most one
    // of the two.
    if (!damage.isEmpty()) {
        OperatorPrompt::warning(nullptr, tr("提示"), tr("%1无法导出浮点数据！\n%2").arg(where, damage));
        return false;
    }
    if (!missing.isEmpty()) {
        OperatorPrompt::information(nullptr, tr("提示"),
                                    tr("%1的%2在config.ini中没有记录，无法导出浮点数据！").arg(where, missing));
        return false;
    }
    QString refusal;
    // The station operation is begun only after every check has passed, so a refused export leaves
    // no open operation behind.
    exportOperation = operations.begin(StationOperations::Export, lineName, stationNum, &refusal);
    if (!exportOperation) {
        OperatorPrompt::information(nullptr, tr("提示"), refusal);
        return false;
    }
    // Both values are kept for the report that onFloatDataExported shows when the export finishes.
    exportPlace = where;
    exportFolder = folder;
    if (floatExporter->start(tasks))
        return true;
    // If the exporter does not start, the operation is closed again so the station is not left
    // marked as exporting.
    operations.end(exportOperation);
    exportOperation = 0;
    return false;
}

void DataModel_Index::onFloatDataExported()
{
    // The operation from getStationFloatData is closed and its handle zeroed before anything is
    // reported.
    operations.end(exportOperation);
    exportOperation = 0;
    emit floatDataExported();
    const QStringList failed = floatExporter->failedFiles();
    const QStringList cutShort = floatExporter->shortFiles();
    const QString written = tr("共写出%1个文件，保存在：\n%2")
                                .arg(floatExporter->writtenCount())
                                .arg(QDir::toNativeSeparators(exportFolder));
    // Only failed files make the export count as unfinished. Channel files that were cut short
    // were still written.
    QString text = failed.isEmpty() ? tr("%1浮点数据已经导出！\n%2").arg(exportPlace, written)
                                    : tr("%1浮点数据导出未完成：%2").arg(exportPlace, written);
    if (!failed.isEmpty())
        text += tr("\n\n以下%1个文件失败，没有留下导出文件：\n%2").arg(failed.size()).arg(failed.join(QLatin1Char('\n')));
    if (!cutShort.isEmpty())
        text += tr("\n\n以下%1个通道文件比记录的采样时间短，只导出了其中的采样：\n%2")
                    .arg(cutShort.size())
                    .arg(cutShort.join(QLatin1Char('\n')));
    // Information is shown only when no file failed and none was cut short. Either list being
    // non-empty turns the prompt into a warning.
    if (failed.isEmpty() && cutShort.isEmpty())
        OperatorPrompt::information(nullptr, tr("提示"), text);
    else
        OperatorPrompt::warning(nullptr, tr("提示"), text);
}
