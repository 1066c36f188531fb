#ifndef PROJECTIDENTITY_H
#define PROJECTIDENTITY_H

#include <QString>

class QSqlDatabase;

// What tells the project database this program opened from another file later found at its path
// (another medium plugged in where the project's was, a backup copied over it or put in its
// folder's place): the file itself (its device and inode), the project row (its key and
// ProjectId) and a mark kept in the database header's user version, which SQLite and older
// versions of the program leave alone. The mark's low 16 bits are chosen afresh at every opening
// and every save, so a copy made before either carries another; its high 16 bits keep what the
// low ones were when the file was opened, so the file is still known as this one after another
// program opened it.
class ProjectIdentity
{
public:
    // Notes the opened project's file and row and, in a file that can be written, a fresh mark.
    // False when the file can be written and the mark could not be.
    bool take(QSqlDatabase &db, int rowId, const QString &projectId, bool writable);
    // Writes a fresh mark within the save's transaction; confirm() once it is committed. Until
    // then the file may hold either mark.
    void renew(QSqlDatabase &db);
    void confirm();
    // The file at path is the very file opened (not another one put at its place since). False as
    // well when its status cannot be read, statusError then the system's error (else 0).
    bool isFileAt(const QString &path, int *statusError = nullptr) const;
    // What kept the file at path from being read: nothing, another program holding it, or the
    // medium (a read or an opening that failed, a file system that cannot lock).
    enum class Access { Read, InUse, MediumError };
    // Empty when the file at path is the project opened; otherwise what is there, in the
    // operator's words, or, after an error of the medium, the system's error: such a file is not
    // known to be another. Read through a connection of its own: the project's connection may keep
    // pages of a file copied over in place.
    QString differenceAt(const QString &path, Access *access) const;

private:
    quint16 freshMark(quint16 avoid = 0) const;
    bool writeMark(QSqlDatabase &db, quint16 mark) const;
    bool isOurs(quint32 mark) const;

    int rowId = 0;
    QString projectId;
    // The file opened: its device and inode; both 0 where the system gives none.
    quint64 device = 0;
    quint64 inode = 0;
    // The file's mark before the opening.
    quint16 previous = 0;
    // The mark of the opening or of the last save committed.
    quint16 current = 0;
    // The mark of the save under way, or of one cut off before it was known to be committed; 0: none.
    quint16 pending = 0;
};

#endif // PROJECTIDENTITY_H
