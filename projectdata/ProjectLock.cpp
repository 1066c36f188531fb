#include "projectdata/ProjectLock.h"

#include "common/Clock.h"
#include "projectdata/DiskSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

#include <vector>

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("DataModel_Index", source);
}

// Locks this process holds now: one per open project.
int heldLocks = 0;

// A lock file younger than this may still be being written by the program that made it.
constexpr qint64 writingSeconds = 10;

// How long a take-over waits for another program's take-over of the same lock to end.
constexpr int takeOverWaitMs = 10000;

bool isBeingWritten(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return !modified.isValid() || qAbs(modified.secsTo(Clock::now())) < writingSeconds;
}

bool namesThisProcess(qint64 pid, const QString &host)
{
    return pid == QCoreApplication::applicationPid() && host == QSysInfo::machineHostName();
}

// A lock no live program holds: one left empty or unreadable by a power cut or a pulled medium
// and not being written just now, or one naming this very process while it holds no project
// (a medium pulled and plugged back, a project folder copied while open).
bool isAbandoned(QLockFile &lock, const QString &path)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return !isBeingWritten(path);
    return namesThisProcess(pid, host) && heldLocks == 0;
}

// The lock file now at the lock's path is this process's own (or a copy of it): it is read again.
bool isOwnLockFile(const QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    return lock.getLockInfo(&pid, &host, &application) && namesThisProcess(pid, host);
}

// QLockFile lets go of a lock only by deleting the file at its path. Once the medium went away,
// the file there may be another program's: such a lock is kept here, never unlocked, until the
// program ends (its file went with the medium).
void keepUnreleased(std::unique_ptr<QLockFile> lock)
{
    static auto *unreleased = new std::vector<std::unique_ptr<QLockFile>>;
    unreleased->push_back(std::move(lock));
}

QString heldText(QLockFile &lock, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application))
        return text("工程正被另一个程序打开（锁文件%1正在写入）。\n请稍候再打开；若几秒钟后仍被拒绝，确认没有别的程序打开这个工程后，"
                    "可删除锁文件%1。")
            .arg(file);
    return text("工程正被计算机%1上的程序%2（进程号%3）打开，同一工程同时只能由一个程序打开。\n"
                "请关闭那个程序后再打开；确认它已不在运行时，可删除锁文件%4。")
        .arg(host, application)
        .arg(pid)
        .arg(file);
}

// Two programs may find the same abandoned lock at once (a slow medium, a descheduled process):
// the check and the removal run under a second, short lock, as the toolkit's own stale-lock
// removal does (same name, so the two exclude each other), and the new lock file is made before
// that lock goes. The other program then finds the project held and reads who holds it.
// Removed only when no program has it locked (Qt's lock files carry a file lock of their holder).
bool takeOverAbandoned(QLockFile &lock, const QString &path, QString *refusal)
{
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (guard.tryLock(takeOverWaitMs) && isAbandoned(lock, path) && lock.removeStaleLockFile() && lock.tryLock(0))
        return true;
    *refusal = heldText(lock, path);
    return false;
}

} // namespace

ProjectLock::ProjectLock() = default;

ProjectLock::~ProjectLock()
{
    release();
}

QString ProjectLock::pathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".lock");
}

ProjectLock::Result ProjectLock::acquire(const QString &databasePath, QString *refusal)
{
    release();
    const QString path = pathFor(databasePath);
    auto candidate = std::make_unique<QLockFile>(path);
    // A project stays open for hours: only a dead holder makes the lock stale, never its age.
    candidate->setStaleLockTime(0);
    if (candidate->tryLock(0)) {
        lock = std::move(candidate);
        ++heldLocks;
        return Result::Locked;
    }
    // A lock file on a medium nothing can write to stays there, live holder or not.
    const bool writableFolder = QFileInfo(QFileInfo(path).absolutePath()).isWritable();
    switch (candidate->error()) {
    case QLockFile::LockFailedError:
        if (!writableFolder)
            return Result::ReadOnly;
        if (takeOverAbandoned(*candidate, path, refusal)) {
            lock = std::move(candidate);
            ++heldLocks;
            return Result::Locked;
        }
        return Result::Held;
    case QLockFile::PermissionError:
        return Result::ReadOnly;
    case QLockFile::NoError:
    case QLockFile::UnknownError:
        break;
    }
    const QString reason = DiskSpace::failedWriteReason(path);
    *refusal = text("工程锁文件%1无法建立。").arg(QDir::toNativeSeparators(path))
               + (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason);
    return Result::Failed;
}

bool ProjectLock::isLocked() const
{
    return lock != nullptr;
}

// A lock file this program does not hold is never deleted, whoever holds it now.
void ProjectLock::release()
{
    if (!lock)
        return;
    --heldLocks;
    if (isOwnLockFile(*lock))
        lock.reset();
    else
        keepUnreleased(std::move(lock));
}
