#ifndef SETTINGSFILECOPY_H
#define SETTINGSFILECOPY_H

#include <QMap>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// An ini file of the program's (UTF-8, in the toolkit's settings format) worked on in a copy of
// its own: nothing reaches the file until save() puts all of the copy there through the one
// writer, whole or not at all. The toolkit's settings class writes its file whenever it likes (a
// change, its destruction), puts a cut file in place when only its final flush fails, and keeps
// its first error for good; here it writes only in a scratch folder (the copy, and the text of
// each save in a file of that save's own), and the text is read back from the new file, and
// checked against the copy's values, before the new file takes the file's place.
class SettingsFileCopy
{
public:
    enum class Start { FromFile, Empty };

    explicit SettingsFileCopy(const QString &path, Start start = Start::FromFile);
    ~SettingsFileCopy();

    // The copy: the values are read and changed here.
    QSettings &settings() { return *copy; }
    QString fileName() const { return path; }
    // The file is there but could not be read (no access, not in the settings format): the copy
    // started empty.
    bool unreadable() const { return fileUnreadable; }
    // The copy holds other values than the file did when it was read or last saved.
    bool changed() const;
    // Replaces the file by the copy; on false the file is as it was and error says why.
    bool save(QString *error);

private:
    using Values = QMap<QString, QVariant>;
    static Values valuesOf(const QSettings &settings);
    static bool sameValues(const Values &a, const Values &b);
    void readFile();
    bool writtenCopy(QByteArray *text, QString *error);
    bool holdsTheCopy(const QString &written) const;

    QString path;
    QTemporaryDir scratch;
    std::unique_ptr<QSettings> copy;
    Values saved;
    int saves = 0;
    bool fileUnreadable = false;
};

#endif // SETTINGSFILECOPY_H
