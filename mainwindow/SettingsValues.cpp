/*
 * Key-level helpers for the in-memory settings map: group removal, the top-level groups and
 * comparison of values by text.
 */
#include "mainwindow/SettingsValues.h"

void SettingsValues::remove(const QString &key)
{
    const QString prefix = key + QLatin1Char('/');
    map.remove(key);
    // The map is sorted, so every key starting with "Task/" follows lowerBound in one run.
    // Removing "Task" drops "Task/Rate" and keeps "Tasks/X".
    auto it = map.lowerBound(prefix);
    while (it != map.end() && it.key().startsWith(prefix))
        it = map.erase(it);
}

QStringList SettingsValues::childGroups() const
{
    QStringList groups;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int slash = it.key().indexOf(QLatin1Char('/'));
        // Keys of one group lie together, so comparing with the last group taken skips repeats. A
        // key starting with '/' names no group.
        if (slash > 0 && (groups.isEmpty() || groups.last() != it.key().left(slash)))
            groups << it.key().left(slash);
    }
    groups.sort();
    return groups;
}

bool SettingsValues::sameValue(const QVariant &a, const QVariant &b)
{
    // 5 and "5" match, as do true and "true".
    return a == b || a.toString() == b.toString();
}

bool SettingsValues::sameValues(const Map &a, const Map &b)
{
    if (a.size() != b.size())
        return false;
    // Equal sizes and key order let both maps be walked in step.
    for (auto it = a.cbegin(), other = b.cbegin(); it != a.cend(); ++it, ++other) {
        if (it.key() != other.key() || !sameValue(it.value(), other.value()))
            return false;
    }
    return true;
}
