#ifndef TEMPFOLDER_H
#define TEMPFOLDER_H

#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// The temporary folder of this running copy of the program: "TempFile" in the application folder,
// or "TempFile-2", "TempFile-3", ... while other copies started from the same folder hold the ones
// before. A lock file beside each folder ("TempFile.lock") names the copy holding it; the lock of
// a copy that no longer runs is taken over.
class TempFolder
{
public:
    explicit TempFolder(const QString &appDir);
    ~TempFolder();

    QString path() const { return folder; }
    // Empties this copy's folder and the folders of copies no longer running; those of running
    // copies are left alone, and so is a folder holding a run left unsaved (UnsavedRunRecord)
    // until the record is gone, or whose record's status cannot be read. Entries that cannot be
    // removed stay.
    void emptyOwnAndAbandoned();
    // Visits this copy's folder, then each existing folder of a copy no longer running, whose lock
    // is held meanwhile so that no copy starting now visits it too.
    void visitOwnAndAbandoned(const std::function<void(const QString &folder)> &visit) const;

private:
    // Removes the visible entries of the folder: files, and sub-folders with their content.
    // A folder that is a symbolic link, or whose status cannot be read, is left alone, so nothing
    // outside the application folder is deleted through it.
    static void empty(const QString &path);
    QString slotFolder(int slot) const;
    QString slotLock(int slot) const;

    QString appDir;
    QString folder;
    int ownSlot = 0;
    std::unique_ptr<QLockFile> lock;
};

#endif // TEMPFOLDER_H
