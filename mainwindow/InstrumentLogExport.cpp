#include "mainwindow/InstrumentLogExport.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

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
    setAsideEarlierLog();
}

QString InstrumentLogExport::path() const
{
    return folder + QLatin1Char('/') + QLatin1String(fileName);
}

// The earlier log is renamed, never deleted: "syslog-<yyyyMMdd-HHmmss>.txt" after its own time.
void InstrumentLogExport::setAsideEarlierLog() const
{
    const QFileInfo earlier(path());
    if (!earlier.exists())
        return;
    const QString stamp = earlier.lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int copy = 1;
    while (QFileInfo::exists(withStamp(folder, stamp, copy)))
        ++copy;
    if (!QFile::rename(path(), withStamp(folder, stamp, copy)))
        qWarning().noquote() << "the earlier log stays as" << path();
}

void InstrumentLogExport::store(const char *data, int length)
{
    if (outcome != Waiting)
        return;
    outcome = NotWritten;
    if (!QDir().mkpath(folder)) {
        writeError = QObject::tr("无法创建该文件夹");
        return;
    }
    QSaveFile file(path());
    if (file.open(QIODevice::WriteOnly) && file.write(data, length) == length && file.commit())
        outcome = Stored;
    else
        writeError = file.errorString();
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
        return QObject::tr("系统日志保存失败！日志无法写入 %1（%2）。")
            .arg(QDir::toNativeSeparators(folder), writeError);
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
