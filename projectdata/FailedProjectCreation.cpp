#include "projectdata/FailedProjectCreation.h"

#include "common/FileStatus.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/ProjectLock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What tells the file left from one put at its name since: empty when nothing is there, none when
// a status read failed (it then tells nothing, and matches no stamp).
FailedProjectCreation::Stamp stamp(const QString &path)
{
    const FileStatus status = FileStatus::of(path, false);
    if (status.missing())
        return QString();
    const QDateTime modified = QFileInfo(path).lastModified();
    if (status.failed() || !modified.isValid())
        return std::nullopt;
    return QString::number(status.size()) + QLatin1Char(' ') + QString::number(modified.toMSecsSinceEpoch());
}

bool isGone(const FailedProjectCreation::Stamp &stamp)
{
    return stamp && stamp->isEmpty();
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

// A link is removed, not what it leads to. Before the first try everything at the names is the
// creation's (it checked that none was there); after it, only a file left as it was. One whose
// status could not be read stays listed, and is removed only once it reads as left.
bool FailedProjectCreation::removeLeftovers()
{
    QHash<QString, Stamp> stillLeft;
    for (const QString &file : qAsConst(files)) {
        const Stamp now = stamp(file);
        if (isGone(now))
            continue;
        const Stamp left = leftFiles.value(file, QString());
        const bool ours = !tried || (now && left == now);
        if (ours && !QFile::remove(file) && !isGone(stamp(file)))
            stillLeft.insert(file, now);
        else if (!ours && !isGone(left) && (!now || !left))
            stillLeft.insert(file, left);
    }
    leftFiles = stillLeft;
    tried = true;
    leftFolders.clear();
    for (const QString &folder : qAsConst(folders)) {
        const FileStatus status = FileStatus::of(folder, false);
        if (status.failed())
            leftFolders << folder;
        else if (status.isFolder()
                 && QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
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
