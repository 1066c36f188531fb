#include "mainwindow/SettingsFileCopy.h"

#include "common/Clock.h"
#include "common/FileStatus.h"
#include "mainwindow/IniFileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace {

// A save takes milliseconds, a slow disk's flush seconds.
constexpr qint64 leftFileAgeSeconds = 60;
constexpr int maxLinkDepth = 32;

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString absolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString unreadNow(const QString &path, const QString &reason)
{
    return tr("文件%1此刻无法读取（%2），未改动").arg(native(path), reason);
}

QString unreadNow(const QString &path, int systemError)
{
    return unreadNow(path, qt_error_string(systemError));
}

// The path the link names, absolute.
bool readLink(const QString &link, QString *target, QString *error)
{
    QByteArray name(PATH_MAX, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(link).constData(), name.data(), size_t(name.size()));
    if (length < 0 || length >= name.size()) {
        *error = unreadNow(link, length < 0 ? errno : ENAMETOOLONG);
        return false;
    }
    name.truncate(int(length));
    *target = QDir::cleanPath(QDir(QFileInfo(link).absolutePath()).absoluteFilePath(QFile::decodeName(name)));
    return true;
}

// The file a link names (through every link after it), so that the new file is made beside it
// and takes its name; the file itself when it is no link. A link whose status cannot be read, taken
// for a file, would be replaced by the new file: that fails, naming it.
bool linkTarget(const QString &path, QString *target, QString *error)
{
    QString file = absolute(path);
    for (int depth = 0; depth <= maxLinkDepth; ++depth) {
        const FileStatus status = FileStatus::of(file, false);
        if (status.failed()) {
            *error = unreadNow(file, status.error());
            return false;
        }
        if (status.kind() != FileStatus::Kind::Link) {
            *target = file;
            return true;
        }
        if (!readLink(file, &file, error))
            return false;
    }
    *error = unreadNow(file, ELOOP);
    return false;
}

// Read-only as the crew marks a file: no write permission for its owner (which root, too, heeds
// here), or none for this user. False, error saying why, also when its status cannot be read.
bool isWritable(const QString &target, QString *error)
{
    const FileStatus status = FileStatus::of(target);
    if (status.failed()) {
        *error = unreadNow(target, status.error());
        return false;
    }
    if (status.missing())
        return true;
    const bool userMayWrite = ::access(QFile::encodeName(target).constData(), W_OK) == 0;
    const int accessError = errno;
    if (!userMayWrite && accessError != EACCES && accessError != EROFS) {
        *error = unreadNow(target, accessError);
        return false;
    }
    if (!status.ownerMayWrite() || !userMayWrite) {
        *error = tr("文件%1是只读的，未改动").arg(native(target));
        return false;
    }
    return true;
}

// What a write the program was killed in left beside the file: the writer's new files. One that
// another copy of the program is writing this moment is young, and stays.
void removeLeftNewFiles(const QString &target)
{
    const QFileInfo info(target);
    const QFileInfoList left = info.dir().entryInfoList({info.fileName() + QStringLiteral(".partial-*")},
                                                      QDir::Files | QDir::Hidden | QDir::System);
    const QDateTime now = Clock::now();
    for (const QFileInfo &file : left) {
        // A time that cannot be read proves no age.
        const QDateTime modified = file.lastModified();
        if (modified.isValid() && modified.secsTo(now) > leftFileAgeSeconds)
            QFile::remove(file.filePath());
    }
}

} // namespace

SettingsFileCopy::SettingsFileCopy(const QString &filePath, Start start)
    : path(filePath)
{
    if (start == Start::Empty)
        return;
    const IniFile::Reading reading = IniFile::read(path);
    startReading = reading.status;
    startError = reading.error;
    skipped = reading.skippedLines;
    base = reading.values;
    copy = SettingsValues(base);
}

bool SettingsFileCopy::changed() const
{
    return !SettingsValues::sameValues(copy.values(), base);
}

// The file's keys, with the copy's changes over them: a key set to another value than the copy
// had when the file was read or last saved, or new, is the copy's; a key the copy took out goes,
// and a group it took out goes whole, with the keys another copy wrote into it meanwhile (a task
// left with half its keys would be no task).
SettingsValues::Map SettingsFileCopy::mergedOver(const SettingsValues::Map &file) const
{
    SettingsValues merged(file);
    const SettingsValues::Map &values = copy.values();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const auto known = base.constFind(it.key());
        if (known == base.cend() || !SettingsValues::sameValue(known.value(), it.value()))
            merged.setValue(it.key(), it.value());
    }
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        if (!values.contains(it.key()))
            merged.remove(it.key());
    }
    const QStringList groups = copy.childGroups();
    for (const QString &group : SettingsValues(base).childGroups()) {
        if (!groups.contains(group))
            merged.remove(group);
    }
    return merged.values();
}

bool SettingsFileCopy::save(QString *error)
{
    if (readFailed()) {
        *error = tr("启动时此文件无法读取（%1），本次运行不写入它，以免默认设置覆盖其中的设置").arg(startError);
        return false;
    }
    QString target;
    if (!linkTarget(path, &target, error) || !isWritable(target, error))
        return false;
    // Nothing changed and the file read whole: nothing to write, and no lock to take. Any doubt
    // goes on to the save's own reading, which tells it.
    if (!changed() && IniFile::read(target).status == IniFile::Reading::Status::Read)
        return true;
    // From the read of the file to the new file taking its name, the saves of other copies wait:
    // those of this folder on the file's lock, those of a folder whose link names the same file on
    // the lock beside that file.
    IniFileLock own(path);
    IniFileLock shared(target);
    if (!own.lock(error) || (isLink(target) && !shared.lock(error)))
        return false;
    return saveOver(target, error);
}

// The file is written through a link to target.
bool SettingsFileCopy::isLink(const QString &target) const
{
    return target != absolute(path);
}

bool SettingsFileCopy::saveOver(const QString &target, QString *error)
{
    const IniFile::Reading now = IniFile::read(target);
    if (now.status == IniFile::Reading::Status::Unreadable || now.status == IniFile::Reading::Status::Failed) {
        *error = unreadNow(target, now.error);
        return false;
    }
    // A file gone since is written whole from the copy.
    const bool missing = now.status == IniFile::Reading::Status::Missing;
    const SettingsValues::Map merged = missing ? copy.values() : mergedOver(now.values);
    const bool unchanged = missing ? merged.isEmpty() : SettingsValues::sameValues(merged, now.values);
    if (!unchanged) {
        removeLeftNewFiles(target);
        if (!IniFile::write(target, merged, error)) {
            // The file a link names is the one the disk refused.
            if (isLink(target))
                *error = native(target) + QStringLiteral("：") + *error;
            return false;
        }
    }
    base = copy.values();
    return true;
}
