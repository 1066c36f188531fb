#ifndef PROJECTIDENTITY_H
#define PROJECTIDENTITY_H

#include <QString>

class QSqlDatabase;

// What tells the project database this program opened from another file later found at its path
// (another medium plugged in where the project's was): the project row (its key and ProjectId)
// and a mark kept in the database header's user version, which SQLite and older versions of the
// program leave alone. The mark's low 16 bits are chosen afresh at every opening and every save,
// so a copy made before either carries another; its high 16 bits keep what the low ones were when
// the file was opened, so the file is still known as this one after another program opened it.
class ProjectIdentity
{
public:
    // Notes the opened project's row and, in a file that can be written, a fresh mark.
    void take(QSqlDatabase &db, int rowId, const QString &projectId, bool writable);
    // Writes a fresh mark within the save's transaction; confirm() once it is committed. Until
    // then the file may hold either mark.
    void renew(QSqlDatabase &db);
    void confirm();
    // Empty when the file at path is the project opened; otherwise what is there, in the
    // operator's words.
    QString differenceAt(const QString &path) const;

private:
    quint16 freshMark(quint16 avoid = 0) const;
    bool writeMark(QSqlDatabase &db, quint16 mark) const;
    bool isOurs(quint32 mark) const;

    int rowId = 0;
    QString projectId;
    // The file's mark before the opening.
    quint16 previous = 0;
    // The mark of the opening or of the last save committed.
    quint16 current = 0;
    // The mark of the save under way, or of one cut off before it was known to be committed; 0: none.
    quint16 pending = 0;
};

#endif // PROJECTIDENTITY_H
