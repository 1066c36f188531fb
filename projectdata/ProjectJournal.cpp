#include "projectdata/ProjectJournal.h"

#include "common/DiskSync.h"
#include "common/FileStatus.h"
#include "common/WholeFileReader.h"
#include "projectdata/FlushQueue.h"
#include "projectdata/ProjectFolder.h"
#include "store/DatabaseFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// The record is text, one entry a line, its fields separated by tabs and percent-encoded. The
// first line is the commit check, the second the scope (the line or station folders the change is
// about); paths are relative to the project folder and lie in the scope:
//   scope <folder>...        the folders the entries may touch
//   folder <path>            a folder about to be made
//   file <path>              a file about to be made
//   size <path> <bytes>      a file about to be appended to, its size before (-1: absent)
//   move <from> <to>         a file or folder about to be renamed
//   text <path> <base64>     a file about to be rewritten, its bytes before
// A last line without its end was cut while being written: its change had not started. A line
// end may be CR LF (a record copied through another system).

namespace {

const QString recordName = QStringLiteral("project.journal");
// Only these tables and columns are read by a commit check.
const QStringList checkedTables = {QStringLiteral("Data_Line"), QStringLiteral("Data_Station"),
                                   QStringLiteral("Data_SampleData")};
const QStringList checkedColumns = {QStringLiteral("LineName"), QStringLiteral("StationNum")};

ProjectJournal::StepHook stepHook = nullptr;

QString text(const char *source)
{
    return QCoreApplication::translate("ProjectJournal", source);
}

bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

QByteArray encodeLine(const QStringList &fields)
{
    QByteArrayList encoded;
    for (const QString &field : fields)
        encoded << QUrl::toPercentEncoding(field);
    return encoded.join('\t') + '\n';
}

QStringList decodeLine(const QByteArray &line)
{
    QStringList fields;
    for (const QByteArray &field : line.split('\t'))
        fields << QUrl::fromPercentEncoding(field);
    return fields;
}

// Arity of each entry kind (fields after the kind).
int fieldsOf(const QString &kind)
{
    static const QHash<QString, int> arity = {{QStringLiteral("folder"), 1}, {QStringLiteral("file"), 1},
                                              {QStringLiteral("size"), 2},   {QStringLiteral("move"), 2},
                                              {QStringLiteral("text"), 2}};
    return arity.value(kind, -1);
}

const QString dataFolder = QStringLiteral("data");
const QString configName = QStringLiteral("config.ini");

// A path below the data folder in its plain form: relative, no "." or ".." part, no doubled or
// trailing slash. Never the database or the project's own files, which lie beside the data folder.
bool isUnderData(const QString &path)
{
    return path.startsWith(dataFolder + QLatin1Char('/')) && QDir::cleanPath(path) == path;
}

QString nameOf(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

QString parentOf(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, -2);
}

// A line folder ("data/Line 5", depth 2) or a station folder ("data/Line 5/Station 100", depth 3).
bool isScopeFolder(const QString &path, int depth)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return isUnderData(path) && parts.size() == depth && parts.at(1).startsWith(QLatin1String("Line "))
           && (depth == 2 || parts.at(2).startsWith(QLatin1String("Station ")));
}

// The scope fits the change the check names: a save writes station folders of one line, a station
// rename moves one station folder within its line, a line rename moves one line folder.
bool isValidScope(const QStringList &commit, const QStringList &scope)
{
    if (scope.isEmpty())
        return false;
    const bool line = commit.at(1) == QLatin1String("value") && commit.at(2) == QLatin1String("Data_Line");
    const int depth = line ? 2 : 3;
    for (const QString &folder : scope) {
        if (!isScopeFolder(folder, depth) || parentOf(folder) != parentOf(scope.first()))
            return false;
    }
    return commit.at(1) == QLatin1String("rows") || scope.size() == 2;
}

bool isInScope(const QString &path, const QStringList &scope)
{
    for (const QString &folder : scope) {
        if (path == folder || path.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// A folder a save may make: a scope folder, a folder inside one, or one holding one.
bool isFolderOfScope(const QString &path, const QStringList &scope)
{
    if (path == dataFolder)
        return true;
    if (!isUnderData(path))
        return false;
    for (const QString &folder : scope) {
        if (folder.startsWith(path + QLatin1Char('/')))
            return true;
    }
    return isInScope(path, scope);
}

// A channel file inside a scope folder.
bool isChannelFile(const QString &path, const QStringList &scope)
{
    return isUnderData(path) && isInScope(path, scope) && !scope.contains(path)
           && nameOf(path).endsWith(QLatin1String(".ats"));
}

bool isConfigFile(const QString &path, const QStringList &scope)
{
    return isUnderData(path) && isInScope(path, scope) && nameOf(path) == configName;
}

// Only what a save or rename writes, inside the record's scope.
bool isValidEntry(const QStringList &entry, const QStringList &scope)
{
    if (entry.isEmpty() || fieldsOf(entry.first()) != entry.size() - 1)
        return false;
    const QString &kind = entry.first();
    const QString &path = entry.at(1);
    if (kind == QLatin1String("folder"))
        return isFolderOfScope(path, scope);
    if (kind == QLatin1String("file"))
        return isChannelFile(path, scope);
    if (kind == QLatin1String("text"))
        return isConfigFile(path, scope);
    if (kind == QLatin1String("size")) {
        bool ok = false;
        return isConfigFile(path, scope) && entry.at(2).toLongLong(&ok) >= -1 && ok;
    }
    const QString &to = entry.at(2);
    if (scope.contains(path) && scope.contains(to))
        return path != to;
    return isChannelFile(path, scope) && isChannelFile(to, scope) && parentOf(path) == parentOf(to);
}

bool isValidCheck(const QStringList &check)
{
    if (check.size() == 4 && check.at(0) == QLatin1String("check") && check.at(1) == QLatin1String("rows"))
        return checkedTables.contains(check.at(2));
    return check.size() == 6 && check.at(0) == QLatin1String("check") && check.at(1) == QLatin1String("value")
           && checkedTables.contains(check.at(2)) && checkedColumns.contains(check.at(4));
}

// Whether the database holds what the change wrote; false as well when it cannot be asked, why
// then saying what the database said.
bool hasCommitted(const QStringList &check, QSqlDatabase &db, bool *known, QString *why)
{
    QSqlQuery query(db);
    const bool rows = check.at(1) == QLatin1String("rows");
    query.prepare(rows ? QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 WHERE ID > ?)").arg(check.at(2))
                       : QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(check.at(4), check.at(2)));
    query.addBindValue(check.at(3).toLongLong());
    *known = query.exec();
    if (!*known) {
        const QString medium = DatabaseFile::mediumError(db);
        *why = medium.isEmpty() ? query.lastError().text() : medium;
    }
    if (!*known || !query.next())
        return false;
    if (rows)
        return query.value(0).toInt() == 1;
    return query.value(0).toDouble() == check.at(5).toDouble();
}

// Why the record could not be read whole: the system's error, or the bytes read against its length.
QString unreadRecordText(const WholeFileReader &reader)
{
    if (reader.missing() || reader.systemError() != 0)
        return text("无法读取%1：%2").arg(reader.path(), reader.whyNotRead());
    return text("无法完整读取%1：%2").arg(reader.path(), reader.reason());
}

// A status read that failed ends the step, errno saying why.
bool statusFailed(const FileStatus &status)
{
    if (!status.failed())
        return false;
    errno = status.error();
    return true;
}

// A file already gone counts as removed.
bool removeFile(const QString &path)
{
    return QFile::remove(path) || errno == ENOENT;
}

// A folder that is not empty holds something the change did not make: it stays.
bool undoFolder(const QString &path, FlushQueue &flushes)
{
    const FileStatus status = FileStatus::of(path);
    if (statusFailed(status))
        return false;
    if (!status.isFolder())
        return true;
    if (!QDir().rmdir(path))
        return errno == ENOTEMPTY || errno == EEXIST || errno == ENOENT;
    flushes.addEntryOf(path);
    return true;
}

bool undoFile(const QString &path, FlushQueue &flushes)
{
    flushes.addEntryOf(path);
    const FileStatus status = FileStatus::of(path);
    if (statusFailed(status))
        return false;
    return status.missing() || removeFile(path);
}

// Whether the file is longer than size told by a read of the byte after it, for a medium that
// refuses status reads while reads and truncations still go through; cut back to size when it is.
bool cutBackByRead(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    char beyond = 0;
    ssize_t got = -1;
    do
        got = ::pread(fd, &beyond, 1, off_t(size));
    while (got < 0 && errno == EINTR);
    const bool cut = got == 0 || (got == 1 && ::ftruncate(fd, off_t(size)) == 0);
    const int error = errno;
    ::close(fd);
    errno = error;
    return cut;
}

// A file appended to goes back to its size before (a file no longer than that holds nothing the
// change wrote); one the change made goes.
bool undoSize(const QString &path, qint64 size, FlushQueue &flushes)
{
    flushes.addFile(path);
    flushes.addEntryOf(path);
    const FileStatus status = FileStatus::of(path);
    if (status.failed() && size >= 0)
        return cutBackByRead(path, size);
    if (statusFailed(status))
        return false;
    if (status.missing())
        return true;
    if (size < 0)
        return removeFile(path);
    return status.size() <= size || QFile::resize(path, size);
}

} // namespace

ProjectJournal::Commit ProjectJournal::Commit::rowsAfter(const QString &table, int maxId)
{
    return {{QStringLiteral("check"), QStringLiteral("rows"), table, QString::number(maxId)}};
}

ProjectJournal::Commit ProjectJournal::Commit::value(const QString &table, int id, const QString &column,
                                                     const QVariant &value)
{
    return {{QStringLiteral("check"), QStringLiteral("value"), table, QString::number(id), column,
             QString::number(value.toDouble(), 'g', 17)}};
}

ProjectJournal::ProjectJournal(const QString &dir)
    : projectDir(dir)
    , record(pathIn(dir))
{
}

QString ProjectJournal::pathIn(const QString &projectDir)
{
    return projectDir + QLatin1Char('/') + recordName;
}

void ProjectJournal::setStepHook(StepHook hook)
{
    stepHook = hook;
}

void ProjectJournal::step(const char *name)
{
    if (stepHook)
        stepHook(name);
}

bool ProjectJournal::settle(const QString &projectDir, QSqlDatabase &db, QString *error)
{
    QString why;
    switch (recover(projectDir, db, &why)) {
    case Recovery::Nothing:
    case Recovery::Committed:
    case Recovery::Undone:
        return true;
    case Recovery::Failed:
        return fail(error, text("工程中有一次没有完成的保存或改名，它改动的文件无法恢复：\n%1\n"
                                "可能是工程所在的介质或网络共享出错，请等它恢复正常后再试。")
                               .arg(why));
    case Recovery::Unknown:
        return fail(error, text("无法确认工程中是否有一次没有完成的保存或改名：\n%1\n"
                                "可能是工程所在的介质或网络共享出错，请等它恢复正常后再试。")
                               .arg(why));
    case Recovery::Damaged:
        break;
    }
    return fail(error, text("工程中有一次被中断的保存或改名无法恢复：%1\n请重新打开工程，按提示把它移开。").arg(why));
}

bool ProjectJournal::begin(QSqlDatabase &db, const Commit &commit, const QStringList &scope, QString *error)
{
    if (projectDir.isEmpty())
        return fail(error, text("没有打开的工程"));
    if (!settle(projectDir, db, error))
        return false;
    if (!record.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(error, text("无法写入%1：%2").arg(record.fileName(), record.errorString()));
    const QDir dir(projectDir);
    QStringList scopeLine{QStringLiteral("scope")};
    for (const QString &folder : scope)
        scopeLine << dir.relativeFilePath(folder);
    const QByteArray lines = encodeLine(commit.fields) + encodeLine(scopeLine);
    if (record.write(lines) != lines.size() || !record.flush() || !DiskSync::file(record.fileName())
        || !DiskSync::folder(projectDir)) {
        active = true;
        // The record a failed write left is settled (found empty) by the next change, if it stays.
        removeRecord();
        return fail(error, text("无法写入%1").arg(record.fileName()));
    }
    active = true;
    step("begun");
    return true;
}

QString ProjectJournal::absolute(const QString &relative) const
{
    return projectDir + QLatin1Char('/') + relative;
}

bool ProjectJournal::note(const QList<QStringList> &newEntries)
{
    if (!active || !record.isOpen())
        return false;
    QByteArray lines;
    for (const QStringList &entry : newEntries)
        lines += encodeLine(entry);
    if (record.write(lines) != lines.size() || !record.flush() || !DiskSync::file(record.fileName()))
        return false;
    entries += newEntries;
    step("noted");
    return true;
}

bool ProjectJournal::noteFolder(const QString &path)
{
    return note({{QStringLiteral("folder"), QDir(projectDir).relativeFilePath(path)}});
}

bool ProjectJournal::noteFiles(const QStringList &paths)
{
    QList<QStringList> newEntries;
    for (const QString &path : paths)
        newEntries.append({QStringLiteral("file"), QDir(projectDir).relativeFilePath(path)});
    return note(newEntries);
}

bool ProjectJournal::noteSize(const QString &path, QString *statusError)
{
    // A size that cannot be read is no size: the undo of -1 would remove the file.
    const FileStatus status = FileStatus::of(path);
    if (status.failed()) {
        if (statusError)
            *statusError = qt_error_string(status.error());
        return false;
    }
    const qint64 size = status.missing() ? -1 : status.size();
    return note({{QStringLiteral("size"), QDir(projectDir).relativeFilePath(path), QString::number(size)}});
}

bool ProjectJournal::noteMoves(const QList<QPair<QString, QString>> &moves)
{
    QList<QStringList> newEntries;
    const QDir dir(projectDir);
    for (const auto &move : moves)
        newEntries.append({QStringLiteral("move"), dir.relativeFilePath(move.first), dir.relativeFilePath(move.second)});
    return note(newEntries);
}

bool ProjectJournal::noteRewrite(const QString &path, const QByteArray &before)
{
    return note({{QStringLiteral("text"), QDir(projectDir).relativeFilePath(path), QString::fromLatin1(before.toBase64())}});
}

// The files the entries name and the folders whose entries they changed, as they are now, in the
// order of the entries.
bool ProjectJournal::syncTouched(QString *failure)
{
    FlushQueue flushes;
    for (const QStringList &entry : qAsConst(entries)) {
        const bool move = entry.first() == QLatin1String("move");
        for (int i = 1; i < entry.size() && (i == 1 || move); ++i) {
            if (!move)
                flushes.addFile(absolute(entry.at(i)));
            flushes.addEntryOf(absolute(entry.at(i)));
        }
    }
    if (flushes.flush())
        return true;
    *failure = flushes.failure();
    return false;
}

bool ProjectJournal::sync(QString *error)
{
    QString failure;
    if (!syncTouched(&failure))
        return fail(error, text("文件无法写入磁盘：%1").arg(failure));
    step("synced");
    return true;
}

bool ProjectJournal::removeRecord(QString *error)
{
    if (!active)
        return true;
    active = false;
    record.close();
    entries.clear();
    if (removeFile(record.fileName()) && DiskSync::folder(projectDir))
        return true;
    return fail(error, QStringLiteral("%1：%2").arg(record.fileName(), qt_error_string(errno)));
}

void ProjectJournal::finish()
{
    step("committed");
    // The database's commit is the removal of its own journal beside it in the project folder,
    // which SQLite does not wait for: it is on the disk before this record goes, or a power cut
    // could keep the removal of the record and roll the commit back.
    DiskSync::folder(projectDir);
    // A record that stays is found committed, and removed, by the next change or opening.
    removeRecord();
}

// Where the file noted at relative is now: under that name, or under a moved folder's old name
// when the folder's move did not reach the disk or was already undone.
QStringList ProjectJournal::namesOf(const QString &relative) const
{
    QStringList names{absolute(relative)};
    for (const QStringList &entry : entries) {
        if (entry.first() == QLatin1String("move") && relative.startsWith(entry.at(2) + QLatin1Char('/')))
            names << absolute(entry.at(1) + relative.mid(entry.at(2).size()));
    }
    return names;
}

// The temporary file a rewrite of path cut off by a crash left beside it; only that one: a file
// the operator keeps beside config.ini ("config.ini.backup") is not the program's.
bool ProjectJournal::removeLeftover(const QString &path, FlushQueue &flushes)
{
    const QString leftover = ProjectFolder::temporaryFileOf(path);
    const FileStatus status = FileStatus::of(leftover);
    if (statusFailed(status))
        return false;
    if (!status.isFile())
        return true;
    if (!removeFile(leftover))
        return false;
    flushes.addEntryOf(leftover);
    return true;
}

// Where a full disk leaves no room for a copy beside it, the file's own blocks take its former
// text: safe, since the record keeps that text until the undo is through and a cut overwrite is
// done again at the next opening.
bool ProjectJournal::overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.size() >= bytes.size() && file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)
           && file.write(bytes) == bytes.size() && file.resize(bytes.size());
}

bool ProjectJournal::undoEntry(const QStringList &entry, FlushQueue &flushes) const
{
    const QString &kind = entry.first();
    const QString path = absolute(entry.at(1));
    if (kind == QLatin1String("folder"))
        return undoFolder(path, flushes);
    if (kind == QLatin1String("file"))
        return undoFile(path, flushes);
    if (kind == QLatin1String("size"))
        return undoSize(path, entry.at(2).toLongLong(), flushes);
    if (kind == QLatin1String("move"))
        return undoMove(path, absolute(entry.at(2)), flushes);
    return undoRewrite(entry, flushes);
}

bool ProjectJournal::undoMove(const QString &path, const QString &to, FlushQueue &flushes)
{
    const FileStatus moved = FileStatus::of(to, false);
    if (statusFailed(moved))
        return false;
    if (moved.missing()) {
        // Moved back already (a failed rename puts its moves back itself): the folders that
        // took the names back are on the disk before the record goes, as after a move here.
        flushes.addEntryOf(to);
        flushes.addEntryOf(path);
        return true;
    }
    // What was put back inside a folder is on the disk before the folder takes its old name.
    if (moved.isFolder() && !flushes.flush())
        return false;
    flushes.addEntryOf(to);
    flushes.addEntryOf(path);
    const FileStatus before = FileStatus::of(path);
    if (statusFailed(before))
        return false;
    if (!before.missing()) {
        errno = EEXIST;
        return false;
    }
    return QDir().rename(to, path);
}

bool ProjectJournal::undoRewrite(const QStringList &entry, FlushQueue &flushes) const
{
    QString found;
    for (const QString &name : namesOf(entry.at(1))) {
        if (!removeLeftover(name, flushes))
            return false;
        const FileStatus status = FileStatus::of(name);
        if (statusFailed(status))
            return false;
        if (found.isEmpty() && status.isFile())
            found = name;
    }
    if (found.isEmpty())
        return true;
    flushes.addFile(found);
    flushes.addEntryOf(found);
    const QByteArray before = QByteArray::fromBase64(entry.at(2).toLatin1());
    return ProjectFolder::writeWhole(found, before) || overwriteInPlace(found, before);
}

bool ProjectJournal::undo(QString *error)
{
    if (!active)
        return true;
    QStringList failed;
    FlushQueue flushes;
    for (int i = entries.size() - 1; i >= 0; --i) {
        // The system's error of the step that failed, when a call of the system failed.
        errno = 0;
        if (undoEntry(entries.at(i), flushes))
            continue;
        const int system = errno;
        const QString path = absolute(entries.at(i).at(1));
        failed << (system ? QStringLiteral("%1：%2").arg(path, qt_error_string(system)) : path);
    }
    // The files as they were must be on the disk before the record goes.
    if (!flushes.flush() && failed.isEmpty())
        failed << flushes.failure();
    if (!failed.isEmpty()) {
        record.close();
        active = false;
        return fail(error, failed.join(QLatin1Char('\n')));
    }
    return removeRecord(error);
}

ProjectJournal::Read ProjectJournal::readRecord(QStringList *commit, QString *error)
{
    // A record read in part says nothing of what it names: it cannot be settled.
    const WholeFileReader reader = WholeFileReader::read(record.fileName());
    if (!reader.ok()) {
        fail(error, unreadRecordText(reader));
        return Read::Unreadable;
    }
    const QByteArray &bytes = reader.bytes();
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // the text after the last line end: empty, or a line cut off
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Cut while the record was begun (nothing had changed yet) when it lacks its scope.
    if (lines.size() < 2)
        return Read::Ok;
    *commit = decodeLine(lines.at(0));
    const QStringList scope = decodeLine(lines.at(1)).mid(1);
    if (!isValidCheck(*commit) || !decodeLine(lines.at(1)).startsWith(QStringLiteral("scope"))
        || !isValidScope(*commit, scope)) {
        fail(error, text("第1、2行不是一次保存或修改点线号的记录"));
        return Read::Damaged;
    }
    for (int i = 2; i < lines.size(); ++i) {
        entries.append(decodeLine(lines.at(i)));
        if (!isValidEntry(entries.last(), scope)) {
            fail(error, text("第%1行（%2）不是这次修改会写的文件或文件夹")
                            .arg(i + 1)
                            .arg(entries.last().mid(0, 3).join(QLatin1Char(' '))));
            entries.clear();
            return Read::Damaged;
        }
    }
    return Read::Ok;
}

ProjectJournal::Recovery ProjectJournal::recover(const QString &projectDir, QSqlDatabase &db, QString *error)
{
    const Recovery recovery = recoverRecord(projectDir, db, error);
    step("settled");
    return recovery;
}

ProjectJournal::Recovery ProjectJournal::recoverRecord(const QString &projectDir, QSqlDatabase &db, QString *error)
{
    ProjectJournal journal(projectDir);
    if (projectDir.isEmpty())
        return Recovery::Nothing;
    const FileStatus status = FileStatus::of(journal.record.fileName());
    if (status.missing())
        return Recovery::Nothing;
    if (status.failed()) {
        fail(error, status.failure(journal.record.fileName()));
        return Recovery::Unknown;
    }
    QStringList commit;
    switch (journal.readRecord(&commit, error)) {
    case Read::Unreadable:
        return Recovery::Failed;
    case Read::Damaged:
        return Recovery::Damaged;
    case Read::Ok:
        break;
    }
    journal.active = true;
    if (commit.isEmpty()) {
        // Read whole and cut while it was begun: nothing had changed yet.
        return journal.removeRecord(error) ? Recovery::Nothing : Recovery::Failed;
    }
    bool known = false;
    QString why;
    const bool committed = hasCommitted(commit, db, &known, &why);
    if (!known) {
        fail(error, text("工程数据库无法读取（%1）").arg(why));
        return Recovery::Failed;
    }
    if (committed)
        return journal.removeRecord(error) ? Recovery::Committed : Recovery::Failed;
    return journal.undo(error) ? Recovery::Undone : Recovery::Failed;
}

bool ProjectJournal::setAside(const QString &projectDir, QString *aside, QString *error)
{
    const QString path = pathIn(projectDir);
    QString target = path + QStringLiteral(".bad");
    for (int n = 2;; ++n) {
        const FileStatus status = FileStatus::of(target, false);
        if (status.failed())
            return fail(error, text("无法把%1改名：%2").arg(path, status.failure(target)));
        if (status.missing())
            break;
        target = path + QStringLiteral(".bad") + QString::number(n);
    }
    if (!QFile::rename(path, target))
        return fail(error, text("无法把%1改名为%2").arg(path, target));
    DiskSync::folder(projectDir);
    if (aside)
        *aside = target;
    return true;
}
