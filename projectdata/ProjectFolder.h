#ifndef PROJECTFOLDER_H
#define PROJECTFOLDER_H

#include "common/ProjectConfig.h"

#include <QByteArray>
#include <QString>

// True when the folder exists or creating that one folder (its parent existing) worked.
bool makeDirIfMissing(const QString &path);

// Paths and files of a project folder.
namespace ProjectFolder {

// projectDir + "/data": the station folders' folder.
QString dataFolderPath(const QString &projectDir);
// projectDir + "/projectConfig.ini": the project's header, as the instrument is sent it.
QString projectConfigPath(const QString &projectDir);
// dataDir + "/Line <line>" + "/Station <station>", the station in general format, 6 digits.
QString stationFolderPath(const QString &dataDir, int lineNum, double stationNum);
// projectDir + "/Export": where the operator's exports go. Nothing of the program ever deletes
// in it (unlike "TempFile", which is emptied when the program closes).
QString exportFolderPath(const QString &projectDir);

// The five "key=value" lines of "projectConfig.ini", each ended by CR LF, UTF-8.
QByteArray projectConfigText(const ProjectConfig &config);
// Replaces the file with bytes through the program's one writer, whole or not at all; on false
// error (when given) says why. The bytes go to temporaryFileOf(path) first, which then takes the
// file's name.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error = nullptr);
// Where writeWhole writes before the file is replaced: a name only this program gives, so that
// what a cut write leaves can be told from the operator's own files beside it.
QString temporaryFileOf(const QString &path);
// True when a file can be made in the folder now: a real trial, since the permission bits tell
// nothing of a write-protected medium or a read-only share, nor anything to an administrator.
bool canWriteIn(const QString &folder);
// Writes the file whole or not at all, replacing the file a former project may have left; on
// false error (when given) says why.
bool writeProjectConfigFile(const QString &path, const ProjectConfig &config, QString *error = nullptr);

} // namespace ProjectFolder

#endif // PROJECTFOLDER_H
