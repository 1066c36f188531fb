#ifndef PROJECTLOCK_H
#define PROJECTLOCK_H

#include <QString>

#include <memory>

class QLockFile;

// The project's advisory lock: a lock file beside the project database, held while one program
// has the project open. A lock no live program holds is taken over: one left by a process of this
// machine that no longer runs, an empty or unreadable one not being written just now, and one
// naming this process while it holds no project.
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
    // and no program writes there either. Failed: refusal says why.
    Result acquire(const QString &databasePath, QString *refusal);
    bool isLocked() const;
    // Deletes the lock file only while it names this process: after the medium went away, the
    // file at its path may be another program's lock.
    void release();

private:
    std::unique_ptr<QLockFile> lock;
};

#endif // PROJECTLOCK_H
