#include "projectdata/ProjectFolder.h"

#include "projectdata/DiskSync.h"
#include "projectdata/StationNumberText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

bool makeDirIfMissing(const QString &path)
{
    return QDir(path).exists() || QDir().mkdir(path);
}

namespace ProjectFolder {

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

namespace {

// The bytes on the disk under a name of their own; false with the reason.
bool writeTemporary(const QString &temporary, const QString &path, const QByteArray &bytes, QString *reason)
{
    QFile file(temporary);
    // Unbuffered, a full disk fails the write itself, not a later flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)
        || file.write(bytes) != bytes.size()) {
        *reason = file.errorString();
        return false;
    }
    if (QFileInfo::exists(path))
        file.setPermissions(QFileInfo(path).permissions());
    file.close();
    if (!DiskSync::file(temporary)) {
        *reason = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString temporary = temporaryFileOf(path);
    QString reason;
    if (writeTemporary(temporary, path, bytes, &reason)) {
        // The one step that replaces the file: it has its old bytes or all the new ones.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0)
            return true;
        reason = qt_error_string(errno);
    }
    if (error)
        *error = reason;
    QFile::remove(temporary);
    return false;
}

bool canWriteIn(const QString &folder)
{
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

bool writeProjectConfigFile(const QString &path, const ProjectConfig &config)
{
    return writeWhole(path, projectConfigText(config));
}

} // namespace ProjectFolder
