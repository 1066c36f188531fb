#ifndef SETTINGSVALUES_H
#define SETTINGSVALUES_H

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// Settings held in memory only, under the keys of the toolkit's settings class ("Group/Key", a
// key without a group at the top), with the part of that class's interface the program uses. The
// settings class writes its file whenever it likes; these values reach a file only through
// SettingsFileCopy or IniFile.
class SettingsValues
{
public:
    using Map = QMap<QString, QVariant>;

    SettingsValues() = default;
    explicit SettingsValues(const Map &values)
        : map(values)
    {
    }

    bool contains(const QString &key) const { return map.contains(key); }
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const
    {
        return map.value(key, defaultValue);
    }
    void setValue(const QString &key, const QVariant &value) { map.insert(key, value); }
    // The key, and every key of the group of that name.
    void remove(const QString &key);
    // The groups at the top, sorted.
    QStringList childGroups() const;
    QStringList allKeys() const { return map.keys(); }
    const Map &values() const { return map; }

    // The text of a number or a flag is the same value: the file keeps no type.
    static bool sameValue(const QVariant &a, const QVariant &b);
    static bool sameValues(const Map &a, const Map &b);

private:
    Map map;
};

#endif // SETTINGSVALUES_H
