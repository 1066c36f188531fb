/*
 * Wraps a ProjectJournal for one save. begin records how many sample rows existed. makeDir,
 * noteAppended and noteCreated each write their note before the change is made. sync flushes the
 * changes, and then finish or undo ends the save. appendedFiles makes sure each file's size is
 * noted once per save.
 */
#include "projectdata/RunSaveJournal.h"

#include "common/FileStatus.h"
#include "projectdata/ProjectFolder.h"

#include <QSqlQuery>

RunSaveJournal::RunSaveJournal(const QString &projectDir)
    : journal(projectDir)
{
}

bool RunSaveJournal::begin(QSqlDatabase &db, const QStringList &stationFolders, QString *error)
{
    const QString table = QStringLiteral("Data_SampleData");
    QSqlQuery query(db);
    // COALESCE turns an empty table's NULL into 0, so a save into an empty project counts every
    // row as its own.
    if (!query.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM %1").arg(table)) || !query.next()) {
        if (error)
            *error = QObject::tr("工程数据库无法读取");
        return false;
    }
    return journal.begin(db, ProjectJournal::Commit::rowsAfter(table, query.value(0).toInt()), stationFolders, error);
}

// A folder whose status could not be read may be there: noted as made, the undo would remove it.
bool RunSaveJournal::makeDir(const QString &path, QString *statusError)
{
    const FileStatus status = FileStatus::of(path);
    if (status.isFolder())
        return true;
    if (status.failed()) {
        *statusError = qt_error_string(status.error());
        return false;
    }
    // Noted before it is made, so a crash right after the folder is made still undoes it. If the
    // note fails, the folder is not made.
    return journal.noteFolder(path) && makeDirIfMissing(path);
}

bool RunSaveJournal::noteAppended(const QString &path, QString *statusError)
{
    // Only the first size noted is the size before this save. A second note after an append would
    // record the grown size, and the undo would keep the appended rows.
    if (appendedFiles.contains(path))
        return true;
    if (!journal.noteSize(path, statusError))
        return false;
    appendedFiles.append(path);
    return true;
}

bool RunSaveJournal::noteCreated(const QStringList &paths)
{
    QStringList files = paths;
    // QString() compares equal to an empty string, so both null and empty paths are dropped.
    files.removeAll(QString());
    return journal.noteFiles(files);
}

bool RunSaveJournal::sync(QString *error)
{
    return journal.sync(error);
}

void RunSaveJournal::finish()
{
    journal.finish();
}

void RunSaveJournal::undo()
{
    journal.undo(nullptr);
}
