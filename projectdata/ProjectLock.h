#ifndef PROJECTLOCK_H
#define PROJECTLOCK_H

#include <QString>

#include <memory>

class QLockFile;

// The project's advisory lock: a lock file beside the project database, held while one program
// has the project open. A lock is taken over only when its file, read whole, proves that no live
// program holds it: one left by a process of this very computer (its host name and machine
// identity, both known) that no longer runs or ran before a restart (its boot identity), and one
// naming this process while it holds no project. A lock file that cannot be read, or does not say
// who made it or on which computer, is never taken over. The toolkit's lock file only makes and
// holds the file: its own stale rule never decides.
class ProjectLock
{
public:
    enum class Result { Locked, Held, ReadOnly, Failed };

    ProjectLock();
    ~ProjectLock();

    static QString pathFor(const QString &databasePath);

    // Locked: this lock holds the project. Held: another program does, and refusal names it and
    // says when the lock file may be deleted.
    // ReadOnly: the folder cannot be written, so no lock file can be made or taken over there,
    // and no program writes there either. Failed: refusal says why (the lock file could not be
    // made, read, or told whose it is, and when it may be deleted).
    Result acquire(const QString &databasePath, QString *refusal);
    bool isLocked() const;
    // Deletes the lock file only while it reads as this process's own: after the medium went away,
    // the file at its path may be another program's lock. A lock kept so is let go by a later
    // acquire, once its file reads as this process's own again.
    void release();

private:
    Result lockOrTell(QLockFile &candidate, const QString &path, QString *refusal);
    static Result failedToMake(const QString &path, QString *refusal);

    std::unique_ptr<QLockFile> lock;
    QString lockPath;
};

#endif // PROJECTLOCK_H
