/*
 * Builds the paths of a project folder's parts and the text of its projectConfig.ini, and writes
 * files through the shared whole-file writer. The path functions only join strings and never look
 * at the disk. writeWhole always hands the writer temporaryFileOf(path) as the name to write
 * first, so writeProjectConfigFile and any other caller leave the same recognisable partial file
 * when a write is cut.
 */
#include "projectdata/ProjectFolder.h"

#include "common/WholeFileWriter.h"
#include "projectdata/StationNumberText.h"

#include <QDir>
#include <QTemporaryFile>

bool makeDirIfMissing(const QString &path)
{
    // QDir::mkdir makes only the last level of the path, so this fails when the parent is missing.
    return QDir(path).exists() || QDir().mkdir(path);
}

namespace ProjectFolder {

QString dataFolderPath(const QString &projectDir)
{
    return projectDir + QStringLiteral("/data");
}

QString projectConfigPath(const QString &projectDir)
{
    return projectDir + QStringLiteral("/projectConfig.ini");
}

QString stationFolderPath(const QString &dataDir, int lineNum, double stationNum)
{
    return dataDir + QStringLiteral("/Line %1").arg(lineNum)
           + QStringLiteral("/Station %1").arg(StationNumberText::text(stationNum));
}

QString exportFolderPath(const QString &projectDir)
{
    return projectDir + QStringLiteral("/Export");
}

QByteArray projectConfigText(const ProjectConfig &config)
{
    // An invalid date leaves the line as "ProjectDate=" with nothing after it.
    const QString date = config.ProjectDate.isValid() ? config.ProjectDate.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    const QString text = QStringLiteral("ProjectID=") + config.ProjectId + QStringLiteral("\r\nProjectName=")
                         + config.ProjectName + QStringLiteral("\r\nProjectAddress=") + config.ProjectAddress
                         + QStringLiteral("\r\nProjectDate=") + date + QStringLiteral("\r\nOperatorName=")
                         + config.OperatorName + QStringLiteral("\r\n");
    return text.toUtf8();
}

QString temporaryFileOf(const QString &path)
{
    return path + QStringLiteral(".hmt-partial");
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    return WholeFileWriter::writeWhole(path, bytes, error, temporaryFileOf(path));
}

bool canWriteIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    // Opening creates the probe file for real; QTemporaryFile removes it again when probe goes out
    // of scope.
    return probe.open();
}

bool writeProjectConfigFile(const QString &path, const ProjectConfig &config, QString *error)
{
    return writeWhole(path, projectConfigText(config), error);
}

} // namespace ProjectFolder
