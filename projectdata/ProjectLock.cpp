#include "projectdata/ProjectLock.h"

#include "common/Clock.h"
#include "common/FileStatus.h"
#include "common/WholeFileReader.h"
#include "projectdata/DiskSpace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QSysInfo>
#include <QThread>

#include <vector>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#endif

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("DataModel_Index", source);
}

// Locks this process holds now: one per open project.
int heldLocks = 0;

// A lock file younger than this may still be being written by the program that made it.
constexpr qint64 writingSeconds = 10;

// How often a lock file being written is read again.
constexpr unsigned long rereadMs = 50;

// How long a take-over waits for another program's take-over of the same lock to end.
constexpr int takeOverWaitMs = 10000;

// The toolkit's lock file is five short lines; anything much longer is not one.
constexpr qint64 lockFileLimit = 4096;

// Who a lock file names, as the toolkit writes it: process id, application, host name, and the
// machine's and the boot's unique ids, one a line.
struct LockInfo
{
    qint64 pid = 0;
    QString application;
    QString host;
    QByteArray machine;
    QByteArray boot;
};

enum class LockRead { Whole, Incomplete, Unreadable };

// A lock file is read whole or not at all: a read that fails, or ends early, says nothing of who
// holds it.
LockRead readLockFile(const QString &path, LockInfo *info, QString *error)
{
    const WholeFileReader file = WholeFileReader::read(path, lockFileLimit);
    if (file.status() == WholeFileReader::Status::TooLarge)
        return LockRead::Incomplete;
    if (!file.ok()) {
        *error = file.whyNotRead();
        return LockRead::Unreadable;
    }
    const QList<QByteArray> lines = file.bytes().split('\n');
    if (lines.size() < 6)
        return LockRead::Incomplete;
    bool ok = false;
    info->pid = lines.at(0).toLongLong(&ok);
    info->application = QString::fromUtf8(lines.at(1));
    info->host = QString::fromUtf8(lines.at(2));
    info->machine = lines.at(3);
    info->boot = lines.at(4);
    return ok && info->pid > 0 ? LockRead::Whole : LockRead::Incomplete;
}

bool isBeingWritten(const QString &path)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    return !modified.isValid() || qAbs(modified.secsTo(Clock::now())) < writingSeconds;
}

// A lock file just made is empty until its maker has written who it is: two programs opening the
// project at once, one finds the other's. It is read again until it is whole or no longer young.
LockRead readWrittenLockFile(const QString &path, LockInfo *info, QString *error)
{
    QElapsedTimer waited;
    waited.start();
    LockRead read = readLockFile(path, info, error);
    while (read == LockRead::Incomplete && isBeingWritten(path) && waited.elapsed() < writingSeconds * 1000) {
        QThread::msleep(rereadMs);
        read = readLockFile(path, info, error);
    }
    return read;
}

// The lock file names this very computer: its host name and machine identity, both known.
bool namesThisComputer(const LockInfo &info)
{
    const QByteArray machine = QSysInfo::machineUniqueId();
    return !machine.isEmpty() && info.machine == machine && info.host == QSysInfo::machineHostName();
}

// This very process on this very computer since its last start: the machine's and the boot's
// identity, not only the host name, which another computer may share.
bool namesThisProcess(const LockInfo &info)
{
    return info.pid == QCoreApplication::applicationPid() && namesThisComputer(info)
           && info.boot == QSysInfo::bootUniqueId();
}

bool isOwnLockFile(const QString &path)
{
    LockInfo info;
    QString error;
    return readLockFile(path, &info, &error) == LockRead::Whole && namesThisProcess(info);
}

// QLockFile lets go of a lock only by deleting the file at its path. A lock whose file could not be
// read as this process's own (the medium went away, or errs) is kept here, locked: the file there
// may be another program's. It is let go once its file reads as this process's own again.
struct KeptLock
{
    QString path;
    std::unique_ptr<QLockFile> lock;
};

std::vector<KeptLock> &unreleasedLocks()
{
    static auto *unreleased = new std::vector<KeptLock>;
    return *unreleased;
}

// An opening given up while the medium erred kept its lock: every later acquire lets such locks go
// first, each once its file reads as this process's own again, or the lock would keep the project
// from this program, and from every other, until this program ends.
void releaseKeptLocks()
{
    auto &kept = unreleasedLocks();
    for (auto it = kept.begin(); it != kept.end();) {
        if (isOwnLockFile(it->path))
            it = kept.erase(it);
        else
            ++it;
    }
}

QString deletionAdvice(const QString &file)
{
    return text("确认没有别的程序打开这个工程后，可删除锁文件%1再打开。").arg(file);
}

QString unreadableText(const QString &file, const QString &error)
{
    return text("工程锁文件%1无法读取（%2），无法确认是否有别的程序（或另一台计算机）正打开这个工程。\n"
                "请等工程所在的介质或网络共享恢复正常后再打开；")
               .arg(file, error)
           + deletionAdvice(file);
}

QString incompleteText(const QString &file)
{
    return text("工程锁文件%1内容不完整（可能是断电、拔出介质或网络共享出错时留下的），"
                "无法确认是否有别的程序（或另一台计算机）正打开这个工程。\n")
               .arg(file)
           + deletionAdvice(file);
}

QString heldText(const LockInfo &info, const QString &file)
{
    return text("工程正被计算机%1上的程序%2（进程号%3）打开，同一工程同时只能由一个程序打开。\n"
                "请关闭那个程序后再打开；确认它已不在运行时，可删除锁文件%4。")
        .arg(info.host, info.application)
        .arg(info.pid)
        .arg(file);
}

// This program holds a project, and the lock file names this program: a project folder copied
// while it was open, or the open project reached by another path.
QString ownHeldText(const QString &file)
{
    return text("工程锁文件%1记的是本程序自己，而本程序已打开着一个工程（可能就是这个工程，经由另一路径打开）。\n"
                "请先关闭已打开的工程；若这是打开时复制的工程文件夹，可删除锁文件%1后再打开。")
        .arg(file);
}

QString undeletableOwnText(const QString &file)
{
    return text("工程锁文件%1是本程序先前留下的，但现在无法删除：工程所在的介质或网络共享可能暂时出错。\n"
                "请等它恢复正常后再打开工程。")
        .arg(file);
}

// Whether the process a lock file names still runs on this computer: its id is in use by the
// program the file names. A process id another program took since is one that ended.
bool isRunningHere(const LockInfo &info)
{
#ifdef Q_OS_UNIX
    if (::kill(pid_t(info.pid), 0) == -1 && errno == ESRCH)
        return false;
#endif
#ifdef Q_OS_LINUX
    QString program = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(info.pid));
    const QString deleted = QStringLiteral(" (deleted)");
    if (program.endsWith(deleted))
        program.chop(deleted.size());
    if (!program.isEmpty() && QFileInfo(program).fileName() != QFileInfo(info.application).fileName())
        return false;
#endif
    return true;
}

// A lock of this computer whose program ended, or ran before the computer's last restart.
bool isStaleHere(const LockInfo &info)
{
    if (!namesThisComputer(info))
        return false;
    if (!info.boot.isEmpty() && info.boot != QSysInfo::bootUniqueId())
        return true;
    return !isRunningHere(info);
}

// A lock without a machine identity, or without a host name, cannot be placed on any computer:
// one with this host name may be another computer's of the same name.
QString unplacedText(const LockInfo &info, const QString &file)
{
    return text("工程锁文件%1记的程序%2（进程号%3）没有记下是哪台计算机（计算机名%4，机器标识%5），"
                "无法确认它是否还在运行。\n")
               .arg(file, info.application)
               .arg(info.pid)
               .arg(info.host.isEmpty() ? text("空") : info.host,
                    info.machine.isEmpty() ? text("空") : QString::fromUtf8(info.machine))
           + deletionAdvice(file);
}

// The program's own rule on a lock file read whole: taken over (refusal empty) when it proves that
// no live program holds it; else refused, saying why: Held when a program is named, Failed when
// its computer cannot be told.
ProjectLock::Result judgeLockFile(const LockInfo &info, const QString &file, QString *refusal)
{
    refusal->clear();
    if (namesThisProcess(info)) {
        if (heldLocks == 0)
            return ProjectLock::Result::Locked;
        *refusal = ownHeldText(file);
        return ProjectLock::Result::Held;
    }
    if (isStaleHere(info))
        return ProjectLock::Result::Locked;
    const bool unplaced = info.host.isEmpty() || info.machine.isEmpty() || QSysInfo::machineUniqueId().isEmpty();
    if (unplaced && (info.host.isEmpty() || info.host == QSysInfo::machineHostName())) {
        *refusal = unplacedText(info, file);
        return ProjectLock::Result::Failed;
    }
    *refusal = heldText(info, file);
    return ProjectLock::Result::Held;
}

ProjectLock::Result busyOpening(const QString &file, QString *refusal)
{
    *refusal = text("另一个程序正在打开这个工程（锁文件%1正在被接管），请稍候再打开。").arg(file);
    return ProjectLock::Result::Failed;
}

// The lock file at path, whatever holds it, decided by the program's own rule: Locked when there is
// none (or it was removed as stale), anything else refused, saying why.
ProjectLock::Result judgeExisting(const QString &path, QString *refusal)
{
    const QString file = QDir::toNativeSeparators(path);
    const FileStatus status = FileStatus::of(path, false);
    if (status.missing())
        return ProjectLock::Result::Locked;
    if (status.failed()) {
        *refusal = unreadableText(file, qt_error_string(status.error()));
        return ProjectLock::Result::Failed;
    }
    LockInfo info;
    QString error;
    switch (readWrittenLockFile(path, &info, &error)) {
    case LockRead::Unreadable:
        *refusal = unreadableText(file, error);
        return ProjectLock::Result::Failed;
    case LockRead::Incomplete:
        *refusal = incompleteText(file);
        return ProjectLock::Result::Failed;
    case LockRead::Whole:
        break;
    }
    const ProjectLock::Result result = judgeLockFile(info, file, refusal);
    if (result != ProjectLock::Result::Locked)
        return result;
    // The toolkit's removal deletes the file only when no program of this computer holds a lock on it.
    QLockFile stale(path);
    if (stale.removeStaleLockFile())
        return ProjectLock::Result::Locked;
    *refusal = namesThisProcess(info) ? undeletableOwnText(file) : heldText(info, file);
    return namesThisProcess(info) ? ProjectLock::Result::Failed : ProjectLock::Result::Held;
}

// Guard files this process made but could neither write nor remove while the medium failed: empty,
// they name no one.
QSet<QString> &leftGuards()
{
    static auto *left = new QSet<QString>;
    return *left;
}

// A guard file this process left is still the one it left while it reads empty, whole: another
// program may have taken it over since (the toolkit takes an empty guard for stale), and a read
// that failed or ended early tells nothing. One found gone or another's is no longer this process's.
bool isLeftEmpty(const QString &guardPath)
{
    if (!leftGuards().contains(guardPath))
        return false;
    const WholeFileReader guard = WholeFileReader::read(guardPath, lockFileLimit);
    const bool empty = guard.ok() && guard.bytes().isEmpty();
    if (guard.missing() || (guard.ok() && !empty))
        leftGuards().remove(guardPath);
    return empty;
}

// The guard is held only while one opening decides: a guard file that names this process, or that
// this process left empty, is one whose removal the medium refused. It goes (when no program holds
// it) before the guard is taken, or it would keep every opening of the project waiting until the
// toolkit takes it for stale.
bool takeGuard(QLockFile &guard, const QString &guardPath)
{
    if (guard.tryLock(0))
        return true;
    if (guard.error() == QLockFile::LockFailedError) {
        if ((isLeftEmpty(guardPath) || isOwnLockFile(guardPath)) && guard.removeStaleLockFile())
            leftGuards().remove(guardPath);
        if (guard.tryLock(takeOverWaitMs))
            return true;
    }
    if (guard.error() != QLockFile::LockFailedError && !FileStatus::of(guardPath, false).missing())
        leftGuards().insert(guardPath);
    return false;
}

// The whole decision runs under the toolkit's second lock for stale-lock removal (".rmlock"): the
// toolkit's own take-over needs it too, so while it is held here the toolkit never takes over or
// deletes a lock file; and another program's take-over of the same file has ended, its new lock
// file whole, when it is read here.
ProjectLock::Result lockUnderGuard(QLockFile &lock, const QString &path, QString *refusal)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString guardPath = path + QStringLiteral(".rmlock");
    QLockFile guard(guardPath);
    // A guard that cannot be made at all (its name too long) cannot be made by the toolkit either,
    // which then takes over nothing: the rule decides alone.
    if (!takeGuard(guard, guardPath) && guard.error() == QLockFile::LockFailedError)
        return busyOpening(file, refusal);
    const ProjectLock::Result judged = judgeExisting(path, refusal);
    if (judged != ProjectLock::Result::Locked)
        return judged;
    if (lock.tryLock(0))
        return ProjectLock::Result::Locked;
    if (lock.error() != QLockFile::LockFailedError)
        return lock.error() == QLockFile::PermissionError ? ProjectLock::Result::ReadOnly : ProjectLock::Result::Failed;
    // Made meanwhile by a program that takes no guard: decided as any other.
    const ProjectLock::Result again = judgeExisting(path, refusal);
    if (again != ProjectLock::Result::Locked)
        return again;
    return lock.tryLock(0) ? ProjectLock::Result::Locked : busyOpening(file, refusal);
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
    releaseKeptLocks();
    lockPath = path;
    auto candidate = std::make_unique<QLockFile>(path);
    // A project stays open for hours: only a dead holder makes the lock stale, never its age.
    candidate->setStaleLockTime(0);
    const Result result = lockOrTell(*candidate, path, refusal);
    if (result == Result::Locked) {
        lock = std::move(candidate);
        ++heldLocks;
    }
    return result;
}

ProjectLock::Result ProjectLock::lockOrTell(QLockFile &candidate, const QString &path, QString *refusal)
{
    // A lock file on a medium nothing can write to stays there, live holder or not.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isWritable()) {
        if (candidate.tryLock(0))
            return Result::Locked;
        if (candidate.error() == QLockFile::LockFailedError || candidate.error() == QLockFile::PermissionError)
            return Result::ReadOnly;
        return failedToMake(path, refusal);
    }
    const Result result = lockUnderGuard(candidate, path, refusal);
    if (result != Result::Failed || !refusal->isEmpty())
        return result;
    return failedToMake(path, refusal);
}

ProjectLock::Result ProjectLock::failedToMake(const QString &path, QString *refusal)
{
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
    if (isOwnLockFile(lockPath))
        lock.reset();
    else
        unreleasedLocks().push_back({lockPath, std::move(lock)});
}
