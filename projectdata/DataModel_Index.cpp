/*
 * Sets up the project tree widget, keeps the project's folder paths, and appends a recording's row
 * to its station folder's "config.ini". The constructor connects the float exporter's finished
 * signal, empties any temporary recordings left listed, and registers the curve and recording
 * types. That registration lets them be carried by queued signal connections.
 */
#include "projectdata/DataModel_Index.h"

#include "common/FileStatus.h"
#include "common/Global_Variables.h"
#include "projectdata/FloatDataExporter.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/StationConfigFile.h"

#include <QDir>
#include <QMenu>

DataModel_Index::DataModel_Index(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    // A double click goes to onDoubleClicked instead of toggling the item.
    setExpandsOnDoubleClick(false);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    initContextMenu();
    floatExporter = new FloatDataExporter(this);
    connect(floatExporter, &FloatDataExporter::finished, this, &DataModel_Index::onFloatDataExported);
    inputCalibrationDir = appDirPath + QStringLiteral("/InputCalibration/");
    // Deletes the files of any listed temporary recordings and empties the list and the current
    // recording.
    clearTempSampleData();
    connect(this, &QTreeView::doubleClicked, this, &DataModel_Index::onDoubleClicked);
    qRegisterMetaType<QVector<OneFreqImpedance>>("QVector<OneFreqImpedance>");
    qRegisterMetaType<SampleInfo>("SampleInfo");
}

DataModel_Index::~DataModel_Index()
{
    // The project is closed first, then the exporter's running tasks are waited for.
    closeProject();
    floatExporter->waitForTasks();
}

void DataModel_Index::setNewProjectDialog(Dialog_NewProject *dialog)
{
    newProjectDialog = dialog;
}

void DataModel_Index::setProjectDir(const QString &dir)
{
    projectDir = dir;
    // stationFolder builds on dataDir, so station paths are right only after this call.
    dataDir = ProjectFolder::dataFolderPath(dir);
}

QString DataModel_Index::getProjectConfigFilePath()
{
    if (projectDir.isEmpty())
        return QString();
    // Recomputed on each call and cached in projectConfigFilePath.
    projectConfigFilePath = ProjectFolder::projectConfigPath(projectDir);
    return projectConfigFilePath;
}

QString DataModel_Index::stationFolder(int lineNum, double stationNum) const
{
    return ProjectFolder::stationFolderPath(dataDir, lineNum, stationNum);
}

bool DataModel_Index::writeStationConfigFile(int machineId, const QString &projectName, const SampleInfo &recording,
                                             const GPSPosition &position, int sampleDataNum, QString *error)
{
    const QString folder = stationFolder(recording.LineNum, recording.StationNum);
    // A folder whose status could not be read is not made again: the medium is told.
    const FileStatus status = FileStatus::of(folder);
    // Only this branch fills error; a failed mkpath below returns false and leaves error as it
    // was.
    if (status.failed()) {
        if (error)
            *error = qt_error_string(status.error());
        return false;
    }
    // An existing folder is used as it is; otherwise the whole path is made, parents included.
    if (!status.isFolder() && !QDir().mkpath(folder))
        return false;
    const StationConfigRow::StationFields station{machineId, projectName, position};
    // The file lives directly in the station folder, and append rejects the row when the file's
    // next row number differs from sampleDataNum.
    return StationConfigFile::append(folder + QStringLiteral("/config.ini"), station, recording, sampleDataNum, error);
}
