#include "mainwindow/InstrumentLogExport.h"

#include "common/WholeFileWriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {

// Each try of the new log to take the name may find another export's log put there meanwhile.
constexpr int triesToTakeName = 8;

QString withStamp(const QString &folder, const QString &stamp, int copy)
{
    const QString suffix = copy > 1 ? QStringLiteral("-%1").arg(copy) : QString();
    return QStringLiteral("%1/syslog-%2%3.txt").arg(folder, stamp, suffix);
}

} // namespace

QString InstrumentLogExport::folderIn(const QString &appDir)
{
    return appDir + QStringLiteral("/InstrumentLog");
}

void InstrumentLogExport::begin(const QString &logFolder)
{
    folder = logFolder;
    outcome = Waiting;
    writeError.clear();
}

QString InstrumentLogExport::path() const
{
    return folder + QLatin1Char('/') + QLatin1String(fileName);
}

// The new log takes the name only while no file has it: an earlier log (of this program, or of
// another copy exporting into the same folder at the same time) is set aside just before, and
// is never replaced.
void InstrumentLogExport::store(const char *data, int length)
{
    if (outcome != Waiting)
        return;
    outcome = NotWritten;
    if (!QDir().mkpath(folder)) {
        writeError = QObject::tr("无法创建该文件夹");
        return;
    }
    WholeFileWriter file(path());
    if (!file.open() || !file.write(data, length)) {
        writeError = file.errorString();
        return;
    }
    QString aside;
    for (int tried = 0; tried < triesToTakeName; ++tried) {
        if (file.commit(WholeFileWriter::Earlier::Keep)) {
            outcome = Stored;
            return;
        }
        if (!file.earlierInTheWay() || !setAsideEarlierLog(&aside))
            break;
    }
    if (writeError.isEmpty())
        writeError = file.errorString();
    // The new log did not take the name: the earlier one gets it back, unless another's took it.
    if (!aside.isEmpty())
        WholeFileWriter::renameWithoutReplacing(aside, path());
}

// The earlier log is renamed, never deleted: "syslog-<yyyyMMdd-HHmmss>.txt" after its own time,
// its name then in aside. True once the name is free (also when another export set the log aside
// meanwhile).
bool InstrumentLogExport::setAsideEarlierLog(QString *aside)
{
    const QString stamp = QFileInfo(path()).lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int copy = 1;; ++copy) {
        if (WholeFileWriter::renameWithoutReplacing(path(), withStamp(folder, stamp, copy))) {
            *aside = withStamp(folder, stamp, copy);
            return true;
        }
        if (errno == ENOENT)
            return true;
        if (errno != EEXIST) {
            writeError = QObject::tr("较早的日志无法改名：%1").arg(qt_error_string(errno));
            return false;
        }
    }
}

void InstrumentLogExport::connectionClosed()
{
    if (outcome == Waiting)
        outcome = Cut;
}

QString InstrumentLogExport::storedText() const
{
    return QObject::tr("系统日志导出成功！已保存为 %1").arg(QDir::toNativeSeparators(path()));
}

// A lost link is told by the connection's own box.
QString InstrumentLogExport::failureText(MaintenanceWait::End how) const
{
    if (how == MaintenanceWait::NoLink)
        return QString();
    switch (outcome) {
    case Stored:
        return QString();
    case NotWritten:
        return QObject::tr("系统日志保存失败！日志无法写入 %1（%2）。磁盘恢复正常后可以重新导出。")
            .arg(QDir::toNativeSeparators(path()), writeError);
    case Cut:
        return QObject::tr("系统日志导出失败！日志连接在日志传完之前断开，日志不完整，没有保存。");
    case Waiting:
        break;
    }
    switch (how) {
    case MaintenanceWait::Answered:
        // An empty log and a cut one look the same when the reply comes before the close.
        return QObject::tr("系统日志导出失败！没有收到完整的日志：日志为空，或日志连接在传完之前断开。");
    case MaintenanceWait::TimedOut:
        return QObject::tr("系统日志导出失败！仪器没有回应。");
    case MaintenanceWait::ClosedByOperator:
        return QObject::tr("系统日志导出已取消！");
    case MaintenanceWait::NoLink:
        break;
    }
    return QString();
}
