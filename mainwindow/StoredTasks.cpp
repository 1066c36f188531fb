/*
 * Reads, removes and writes the task list kept as numbered Task groups in the settings. Four
 * tables pair key suffixes with CtrlParam members, and the same tables drive both readTask and
 * writeStoredTasks, so the keys written are the keys read. Reading orders the groups by number,
 * fills each task from its keys, clamps the durations and keeps only the tasks that pass
 * checkTask.
 */
#include "mainwindow/StoredTasks.h"

#include "dialogs/SampleTaskRules.h"
#include "mainwindow/SettingsValues.h"

#include <QCoreApplication>
#include <QMap>
#include <QRegularExpression>

namespace {

const QRegularExpression taskGroupName(QStringLiteral("^Task([0-9]+)$"));

// Pairs a key suffix with a pointer to the CtrlParam member it fills; one struct per value type
// lets each loop use the matching QVariant conversion.
struct BoolField
{
    const char *suffix;
    bool CtrlParam::*field;
};

struct IntField
{
    const char *suffix;
    qint32 CtrlParam::*field;
};

struct DoubleField
{
    const char *suffix;
    double CtrlParam::*field;
};

const BoolField boolFields[] = {
    {"HxChannelIsUse", &CtrlParam::HxChannelIsUse}, {"HyChannelIsUse", &CtrlParam::HyChannelIsUse},
    {"E0ChannelIsUse", &CtrlParam::E0ChannelIsUse}, {"E1ChannelIsUse", &CtrlParam::E1ChannelIsUse},
    {"E2ChannelIsUse", &CtrlParam::E2ChannelIsUse},
};

const IntField gainFields[] = {{"EGain", &CtrlParam::EGain}, {"HGain", &CtrlParam::HGain}};

const DoubleField distanceFields[] = {
    {"E0PoleDistance", &CtrlParam::E0PoleDistance},
    {"E1PoleDistance", &CtrlParam::E1PoleDistance},
    {"E2PoleDistance", &CtrlParam::E2PoleDistance},
};

const IntField rateAndTimeFields[] = {
    {"SampleRate", &CtrlParam::SampleRate},
    {"SampleTimeHour", &CtrlParam::SampleTimeHour},
    {"SampleTimeMinute", &CtrlParam::SampleTimeMinute},
    {"SampleTimeSecond", &CtrlParam::SampleTimeSecond},
    {"ElectrodeType", &CtrlParam::ElectrodeType},
    {"Chopper", &CtrlParam::Chopper},
};

QString keyOf(const QString &group, const char *suffix)
{
    // Example: group "Task3" and suffix "EGain" give the key "Task3/Task3EGain".
    return group + QLatin1Char('/') + group + QLatin1String(suffix);
}

CtrlParam readTask(SettingsValues &settings, const QString &group)
{
    CtrlParam task;
    for (const BoolField &entry : boolFields)
        task.*entry.field = settings.value(keyOf(group, entry.suffix)).toBool();
    for (const IntField &entry : gainFields)
        task.*entry.field = settings.value(keyOf(group, entry.suffix)).toInt();
    for (const DoubleField &entry : distanceFields)
        task.*entry.field = settings.value(keyOf(group, entry.suffix)).toDouble();
    for (const IntField &entry : rateAndTimeFields)
        task.*entry.field = settings.value(keyOf(group, entry.suffix)).toInt();
    task.SampleTimeHour = qMax(0, task.SampleTimeHour);
    task.SampleTimeMinute = qMax(0, task.SampleTimeMinute);
    task.SampleTimeSecond = qMax(0, task.SampleTimeSecond);
    // The planned start is not stored, so every task read has SampleStartTime 0.
    task.SampleStartTime = 0;
    return task;
}

// Task groups by number; the settings list groups by name, where "Task10" comes before "Task2".
QMap<qulonglong, QString> taskGroups(SettingsValues &settings)
{
    // Groups whose names share a number, such as "Task1" and "Task01", collide: the one listed
    // later replaces the earlier.
    QMap<qulonglong, QString> groups;
    for (const QString &group : settings.childGroups()) {
        const QRegularExpressionMatch match = taskGroupName.match(group);
        if (match.hasMatch())
            groups.insert(match.captured(1).toULongLong(), group);
    }
    return groups;
}

} // namespace

QList<CtrlParam> readStoredTasks(SettingsValues &settings, QStringList *dropped)
{
    QList<CtrlParam> tasks;
    // Iterating the map yields group names in ascending number order.
    for (const QString &group : taskGroups(settings)) {
        const CtrlParam task = readTask(settings, group);
        const TaskCheck check = checkTask(task);
        if (check.passed())
            tasks.append(task);
        else if (dropped)
            *dropped << QCoreApplication::translate("MainWindow", "采集任务%1已删除：%2").arg(group, check.failure);
    }
    return tasks;
}

void removeStoredTasks(SettingsValues &settings)
{
    // Only groups matching the Task pattern are removed; a group such as "TaskX" stays.
    for (const QString &group : taskGroups(settings))
        settings.remove(group);
}

void writeStoredTasks(SettingsValues &settings, const QList<CtrlParam> &tasks)
{
    // Groups are renumbered from Task1 in list order, and groups beyond the list's length are not
    // touched: writing two tasks over five stored ones leaves Task3 to Task5 unless
    // removeStoredTasks ran first.
    for (int i = 0; i < tasks.size(); ++i) {
        const CtrlParam &task = tasks.at(i);
        const QString group = QStringLiteral("Task%1").arg(i + 1);
        for (const BoolField &entry : boolFields)
            settings.setValue(keyOf(group, entry.suffix), task.*entry.field);
        for (const IntField &entry : gainFields)
            settings.setValue(keyOf(group, entry.suffix), task.*entry.field);
        for (const DoubleField &entry : distanceFields)
            settings.setValue(keyOf(group, entry.suffix), task.*entry.field);
        for (const IntField &entry : rateAndTimeFields)
            settings.setValue(keyOf(group, entry.suffix), task.*entry.field);
    }
}
