#ifndef SETTINGSFILECOPY_H
#define SETTINGSFILECOPY_H

#include "mainwindow/IniFile.h"
#include "mainwindow/SettingsValues.h"

#include <QString>
#include <QStringList>

// An ini file of the program's (UTF-8, in the toolkit's settings format) worked on in a copy held
// in memory: nothing reaches the file until save(). A save reads the file as it is then and writes
// over it only the keys this copy changed since it was read or last saved (and takes out the keys
// it removed), so that a hand edit or another copy of the program keeps every other key, as the
// settings class's own sync did; like that sync it holds the file's lock from the read to the
// write, so that two copies saving at once take turns. The file is written through the one
// writer, whole or not at all, with nothing outside its folder; a link is written through to the
// file it names, and a read-only file is left as it is. A file the medium fails to read (or whose
// status, or a link's, cannot be read) is not written over: the save fails.
class SettingsFileCopy
{
public:
    enum class Start { FromFile, Empty };

    explicit SettingsFileCopy(const QString &path, Start start = Start::FromFile);

    // The copy: the values are read and changed here.
    SettingsValues &settings() { return copy; }
    QString fileName() const { return path; }
    // The file was read whole but holds no settings: the copy started empty; readError says why.
    bool unreadable() const { return startReading == IniFile::Reading::Status::Unreadable; }
    // The medium failed the file's reading: the copy started empty, and no save writes over the
    // file, whose settings the copy's would replace; readError says why.
    bool readFailed() const { return startReading == IniFile::Reading::Status::Failed; }
    QString readError() const { return startError; }
    // Lines of the file read that hold no setting (see IniFile::Reading).
    QStringList skippedLines() const { return skipped; }
    // The copy holds other values than when the file was read or last saved.
    bool changed() const;
    // Writes the copy's changes over the file as it is now; on false the file is as it was and
    // error says why (also when another copy's save kept the lock for seconds, and always after a
    // failed reading at the start). The copy keeps its values: what others wrote meanwhile is in
    // the file only.
    bool save(QString *error);

private:
    bool isLink(const QString &target) const;
    SettingsValues::Map mergedOver(const SettingsValues::Map &file) const;
    bool saveOver(const QString &target, QString *error);

    QString path;
    SettingsValues copy;
    SettingsValues::Map base; // the copy's values when the file was read or last saved
    IniFile::Reading::Status startReading = IniFile::Reading::Status::Missing;
    QString startError;
    QStringList skipped;
};

#endif // SETTINGSFILECOPY_H
