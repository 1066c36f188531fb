#include "projectdata/FailedProjectCreation.h"

#include "projectdata/ProjectFolder.h"
#include "projectdata/ProjectLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What tells the file left from one put at its name since; empty when nothing is there.
QString stamp(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QString();
    return QString::number(info.size()) + QLatin1Char(' ')
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

FailedProjectCreation::FailedProjectCreation(const QString &databasePath, bool projectFolderMade)
{
    const QString projectDir = QFileInfo(databasePath).absolutePath();
    const QString projectConfig = ProjectFolder::projectConfigPath(projectDir);
    files = QStringList{databasePath, databasePath + QStringLiteral("-journal"), ProjectLock::pathFor(databasePath),
                        projectConfig, ProjectFolder::temporaryFileOf(projectConfig)};
    folders = QStringList{ProjectFolder::dataFolderPath(projectDir)};
    if (projectFolderMade)
        folders << projectDir;
}

// A link is removed, not what it leads to.
bool FailedProjectCreation::removeLeftovers()
{
    QHash<QString, QString> stillLeft;
    for (const QString &file : qAsConst(files)) {
        const QString now = stamp(file);
        const bool ours = !tried || (leftFiles.contains(file) && leftFiles.value(file) == now);
        if (!now.isEmpty() && ours && !QFile::remove(file))
            stillLeft.insert(file, now);
    }
    leftFiles = stillLeft;
    tried = true;
    leftFolders.clear();
    for (const QString &folder : qAsConst(folders)) {
        const QDir dir(folder);
        if (dir.exists() && dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            && !QDir().rmdir(folder))
            leftFolders << folder;
    }
    return leftFiles.isEmpty() && leftFolders.isEmpty();
}

QStringList FailedProjectCreation::left() const
{
    QStringList paths = leftFiles.keys();
    paths.sort();
    return paths + leftFolders;
}
