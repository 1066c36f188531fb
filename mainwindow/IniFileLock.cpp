#include "mainwindow/IniFileLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

namespace {

// A save holds the lock for milliseconds, a slow disk's flush for a second or two.
constexpr qint64 waitMs = 5000;
constexpr unsigned long retryMs = 5;

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

} // namespace

IniFileLock::IniFileLock(const QString &iniPath)
    : lockPath(QFileInfo(iniPath).absoluteFilePath() + QStringLiteral(".lock"))
    , file(lockPath)
{
}

// Asked again and again rather than through the toolkit's own wait, whose pauses double up to
// seconds: a copy that saves often would have the lock at every one of them.
bool IniFileLock::lock(QString *error)
{
    QElapsedTimer waited;
    waited.start();
    while (!file.tryLock(0)) {
        if (file.error() != QLockFile::LockFailedError || waited.elapsed() >= waitMs) {
            *error = refusal();
            return false;
        }
        QThread::msleep(retryMs);
    }
    return true;
}

QString IniFileLock::refusal() const
{
    const QString name = QDir::toNativeSeparators(lockPath);
    switch (file.error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString program;
        const QString holder = file.getLockInfo(&pid, &host, &program)
                                   ? tr("程序%1（进程号%2，计算机%3）").arg(QFileInfo(program).fileName()).arg(pid).arg(host)
                                   : tr("另一个程序");
        return tr("%1正在写这个文件，它的锁文件%2在%3秒内没有释放").arg(holder, name).arg(waitMs / 1000);
    }
    case QLockFile::PermissionError:
        return tr("无法建立锁文件%1：没有写入权限").arg(name);
    default:
        return tr("无法建立锁文件%1：磁盘已满或出错").arg(name);
    }
}
