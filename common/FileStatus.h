#ifndef FILESTATUS_H
#define FILESTATUS_H

#include <QString>

class QFile;
struct stat;

// One status read of a path that tells "not there" (ENOENT, ENOTDIR) from a read that failed
// (an I/O error, a share's time-out): QFileInfo takes both for a missing file.
class FileStatus
{
public:
    enum class Kind { Missing, File, Folder, Link, Other, Failed };

    // Follows a symbolic link unless told not to; a link not followed reads as Link.
    static FileStatus of(const QString &path, bool followLinks = true);
    // The file open in file, read through its descriptor: the length of what a read of it gives.
    // Failed as well when it is not open.
    static FileStatus ofOpen(const QFile &file);
    // The same for an open descriptor of the system's.
    static FileStatus ofDescriptor(int fd);

    Kind kind() const { return found; }
    bool failed() const { return found == Kind::Failed; }
    bool missing() const { return found == Kind::Missing; }
    bool isFile() const { return found == Kind::File; }
    bool isFolder() const { return found == Kind::Folder; }
    qint64 size() const { return bytes; }
    // Its owner's write permission, as its mode gives it (false unless read).
    bool ownerMayWrite() const { return ownerWrites; }
    // The system's error of a failed read (errno), 0 otherwise.
    int error() const { return systemError; }
    // "<path>：<the system's error>", for a read that failed.
    QString failure(const QString &path) const;
    // The same for any call on path that failed with the system's error.
    static QString failureText(const QString &path, int systemError);

private:
#ifdef Q_OS_UNIX
    static FileStatus fromStat(int result, const struct stat &info);
#endif

    Kind found = Kind::Missing;
    qint64 bytes = 0;
    bool ownerWrites = false;
    int systemError = 0;
};

#endif // FILESTATUS_H
