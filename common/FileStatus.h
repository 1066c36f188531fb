#ifndef FILESTATUS_H
#define FILESTATUS_H

#include <QString>

// One status read of a path that tells "not there" (ENOENT, ENOTDIR) from a read that failed
// (an I/O error, a share's time-out): QFileInfo takes both for a missing file.
class FileStatus
{
public:
    enum class Kind { Missing, File, Folder, Link, Other, Failed };

    // Follows a symbolic link unless told not to; a link not followed reads as Link.
    static FileStatus of(const QString &path, bool followLinks = true);

    Kind kind() const { return found; }
    bool failed() const { return found == Kind::Failed; }
    bool missing() const { return found == Kind::Missing; }
    bool isFile() const { return found == Kind::File; }
    bool isFolder() const { return found == Kind::Folder; }
    qint64 size() const { return bytes; }
    // The system's error of a failed read (errno), 0 otherwise.
    int error() const { return systemError; }
    // "<path>：<the system's error>", for a read that failed.
    QString failure(const QString &path) const;

private:
    Kind found = Kind::Missing;
    qint64 bytes = 0;
    int systemError = 0;
};

#endif // FILESTATUS_H
