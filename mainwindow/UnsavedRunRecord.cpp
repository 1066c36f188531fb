#include "mainwindow/UnsavedRunRecord.h"

#include "projectdata/DiskSync.h"
#include "projectdata/StationNumberText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString groupLine(int index, const UnsavedRunRecord::Group &group)
{
    const QString start = QDateTime::fromSecsSinceEpoch(group.startTime).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return tr("%1. %2Hz，开始于%3").arg(index).arg(group.sampleRate).arg(start);
}

} // namespace

QString UnsavedRunRecord::pathIn(const QString &folder)
{
    return folder + QStringLiteral("/UnsavedRun.ini");
}

bool UnsavedRunRecord::isIn(const QString &folder)
{
    return QFile::exists(pathIn(folder));
}

// The settings class replaces the file through a saved copy that it syncs before the rename; the
// folder's sync makes the new name last.
bool UnsavedRunRecord::write(const QString &folder, const Run &run)
{
    QSettings file(pathIn(folder), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    file.clear();
    file.setValue(QStringLiteral("Run/Project"), run.projectFile);
    file.setValue(QStringLiteral("Run/Line"), run.lineNum);
    file.setValue(QStringLiteral("Run/Station"), run.stationNum);
    file.beginWriteArray(QStringLiteral("Groups"), run.groups.size());
    for (int i = 0; i < run.groups.size(); ++i) {
        file.setArrayIndex(i);
        file.setValue(QStringLiteral("SampleRate"), run.groups.at(i).sampleRate);
        file.setValue(QStringLiteral("StartTime"), run.groups.at(i).startTime);
    }
    file.endArray();
    file.sync();
    return file.status() == QSettings::NoError && DiskSync::folder(folder);
}

UnsavedRunRecord::Run UnsavedRunRecord::read(const QString &folder)
{
    QSettings file(pathIn(folder), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    Run run;
    bool line = false;
    bool station = false;
    run.projectFile = file.value(QStringLiteral("Run/Project")).toString();
    run.lineNum = file.value(QStringLiteral("Run/Line")).toInt(&line);
    run.stationNum = file.value(QStringLiteral("Run/Station")).toDouble(&station);
    const int count = file.beginReadArray(QStringLiteral("Groups"));
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        run.groups.append({file.value(QStringLiteral("SampleRate")).toInt(),
                           file.value(QStringLiteral("StartTime")).toLongLong()});
    }
    file.endArray();
    run.readable = file.status() == QSettings::NoError && line && station;
    return run;
}

void UnsavedRunRecord::remove(const QString &folder)
{
    QFile::remove(pathIn(folder));
}

QString UnsavedRunRecord::notice(const Run &run, const QString &folder)
{
    if (!run.readable)
        return tr("上次程序结束时，有一站采集的数据尚未保存（记录%1无法读取）。"
                  "这些数据仍保存在仪器中，可通过数据导出读回。")
            .arg(pathIn(folder));
    QStringList groups;
    for (int i = 0; i < run.groups.size(); ++i)
        groups << groupLine(i + 1, run.groups.at(i));
    return tr("上次程序结束时，线%1点%2采集的以下各组数据尚未保存：\n%3\n工程：%4\n"
              "这些数据仍保存在仪器中，可打开该工程，连接仪器后通过数据导出读回。")
        .arg(run.lineNum)
        .arg(StationNumberText::text(run.stationNum), groups.join(QLatin1Char('\n')), run.projectFile);
}
