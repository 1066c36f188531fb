// Opening a project into the tree and closing it.
#include "projectdata/DataModel_Index.h"

#include "common/FileStatus.h"
#include "dialogs/Dialog_NewProject.h"
#include "projectdata/ProjectFolder.h"
#include "projectdata/ProjectJournal.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"
#include "store/DatabaseFile.h"
#include "store/LibHORM.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// How long an opening waits for another program's lock on the database before it says so.
constexpr int openingBusyTimeoutMs = 250;

// The stored classes in the order their tables are made.
const QList<const QMetaObject *> entityClasses = {&Data_Project::staticMetaObject, &Data_Line::staticMetaObject,
                                                  &Data_Station::staticMetaObject, &Data_SampleData::staticMetaObject,
                                                  &Data_ProcessData::staticMetaObject};

QString tableOf(const QMetaObject *meta)
{
    return QString::fromLatin1(meta->className());
}

// The longest name of a file the folder may hold, in bytes of its encoded name.
qint64 nameLimit(const QString &folder)
{
    qint64 limit = -1;
#ifdef Q_OS_UNIX
    limit = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
#else
    Q_UNUSED(folder)
#endif
    return limit > 0 ? limit : 255;
}

QString comparablePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool DataModel_Index::loadProject(LibHORM *newStore)
{
    if (!newStore || !newProjectDialog || store || !newStore->database())
        return false;
    store = newStore;
    ++projectGeneration;
    readOnlyTold = false;
    mediumLost = false;
    ProjectConfig config;
    // Another program's lock on the file is told at once, not waited out.
    const int busyTimeout = store->busyTimeout();
    store->setBusyTimeout(openingBusyTimeoutMs);
    const bool opened = nameFitsFileSystem() && lockProject() && notInUse() && passesQuickCheck() && openTables()
                        && (recoverUnderLock(), readProjectHeader(config)) && fillTreeReadably() && identityTaken();
    store->setBusyTimeout(busyTimeout);
    if (opened) {
        QDir().mkpath(dataDir);
        restoreProjectConfigFile(config);
        emit signalLoadProjectConfig(config);
        emitLastLineStation();
        emit signalModelChange();
        tellReadOnlyOpening();
        connect(store, &LibHORM::readFailed, this, &DataModel_Index::reportReadFailure, Qt::QueuedConnection);
        return true;
    }
    clear();
    delete projectCollection;
    projectCollection = nullptr;
    channelFiles.clear();
    projectLock.release();
    readOnlyReason.clear();
    store = nullptr;
    return false;
}

// A file that SQLite finds damaged is refused before anything is written into it: no table is
// made or upgraded, no interrupted change undone. Damaged only when the check read the file whole
// and its bytes are no sound database: a read the medium failed on the way says nothing of it.
bool DataModel_Index::passesQuickCheck()
{
    QSqlQuery query(*store->database());
    QStringList problems;
    const bool ran = query.exec(QStringLiteral("PRAGMA quick_check"));
    while (ran && query.next()) {
        const QString row = query.value(0).toString();
        if (row != QLatin1String("ok"))
            problems << row;
    }
    const QString failure = query.lastError().isValid() ? query.lastError().text() : QString();
    if (problems.isEmpty() && failure.isEmpty())
        return true;
    const QString medium = store->mediumError();
    const bool damaged = medium.isEmpty() && (failure.isEmpty() || DatabaseFile::saysUnsound(*store->database()));
    if (hotJournalLeft())
        refuseUnreadable(cutOffOnReadOnlyMedium());
    else
        refuseUnreadable(damaged ? damagedFileText(failure.isEmpty() ? problems.first() : failure)
                                 : mediumErrorText(medium.isEmpty() ? failure : medium));
    return false;
}

QString DataModel_Index::damagedFileText(const QString &cause)
{
    return tr("工程文件已损坏，无法读取（%1）。请用备份的工程文件替换它。").arg(cause.trimmed());
}

// A read or write that failed while the project was opened: the file may well be sound.
QString DataModel_Index::mediumErrorText(const QString &error)
{
    return tr("读写工程文件时出错（%1）：可能是工程所在的介质或网络共享没有正常应答，文件本身可能完好。\n"
              "请检查介质或网络连接，等它恢复正常后再打开工程。")
        .arg(error.trimmed());
}

// A file a database tool holds (reading it, compacting or restoring it) is sound: the operator is
// told which program to close, and nothing is waited out, written or called damaged. A file system
// that cannot lock files (SQLite says "database is locked" there too) is told as such.
bool DataModel_Index::notInUse()
{
    const QString refused = store->lockRefusal();
    if (!refused.isEmpty()) {
        refuseDatabase(tr("工程所在的位置（%1）不能给文件加锁（%2），例如挂载时没有启用文件锁的网络共享："
                          "工程在那里不能安全地读写，并没有别的程序在使用它。\n请把工程文件夹复制到本机硬盘上再打开。")
                           .arg(QDir::toNativeSeparators(projectDir), refused));
        return false;
    }
    if (!store->inUseByAnother())
        return true;
    refuseDatabase(inUseText());
    return false;
}

QString DataModel_Index::inUseText()
{
    return tr("它正被另一个程序使用（例如数据库查看、压缩或备份工具），文件本身没有损坏。\n请关闭那个程序后再打开工程。");
}

// What could not be read while another program held the file is not damage.
void DataModel_Index::refuseUnreadable(const QString &reason)
{
    refuseDatabase(store->inUseByAnother() ? inUseText() : reason);
}

// SQLite writes its journal beside the database under the database's name plus "-journal", the
// longest name a project adds to it: a name whose journal cannot be made opens, but never saves.
bool DataModel_Index::nameFitsFileSystem()
{
    const QFileInfo database(store->database()->databaseName());
    const QString journal = database.fileName() + QStringLiteral("-journal");
    // 255 at most: a project copied to another medium meets that limit there.
    const qint64 limit = qMin<qint64>(nameLimit(database.absolutePath()), 255);
    const qint64 length = QFile::encodeName(journal).size();
    if (length <= limit)
        return true;
    refuseDatabase(tr("工程文件名太长：保存时要在它旁边建立的%1超过了文件系统允许的%2字节。\n"
                      "请把工程文件改成较短的名字（至少短%3字节）后再打开。")
                       .arg(journal)
                       .arg(limit)
                       .arg(length - limit));
    return false;
}

// Every opening takes the project's lock before it reads or recovers anything, so that a second
// program never undoes a change the first is still making.
bool DataModel_Index::lockProject()
{
    QString refusal;
    switch (projectLock.acquire(store->database()->databaseName(), &refusal)) {
    case ProjectLock::Result::Locked:
    case ProjectLock::Result::ReadOnly:
        return true;
    case ProjectLock::Result::Held:
    case ProjectLock::Result::Failed:
        break;
    }
    refuseDatabase(refusal);
    return false;
}

// Only the holder of the lock may put files back: without it (a read-only folder) a change cut
// off there waits for an opening where the project can be written.
void DataModel_Index::recoverUnderLock()
{
    if (projectLock.isLocked())
        recoverInterruptedChange();
    else if (QFileInfo::exists(ProjectJournal::pathIn(projectDir))) {
        OperatorPrompt::warning(nullptr, tr("提示"), cutOffOnReadOnlyMedium());
        readOnlyTold = true;
    }
}

// A database journal the crash left cannot be played back where nothing can be written, and the
// database cannot be read before it is.
bool DataModel_Index::hotJournalLeft() const
{
    return QFileInfo(store->database()->databaseName() + QStringLiteral("-journal")).size() > 0;
}

QString DataModel_Index::cutOffOnReadOnlyMedium()
{
    return tr("工程在写入时被中断，而它所在的位置不能写入，无法在这里恢复。\n"
              "请在可写入的位置打开工程（复制到本机硬盘，或取消介质的写保护），打开时会自动恢复，数据没有丢失。");
}

// A project whose place cannot be written opens for viewing and export: SQLite opened the file
// for reading only, or no lock file could be made beside it. So does one whose tables could not be
// completed to this version's columns: a recording saved without them would pass for an older one.
void DataModel_Index::noteWhetherWritable()
{
    readOnlyReason.clear();
    const QStringList missing = missingColumns();
    if (!projectLock.isLocked() || store->isReadOnly())
        readOnlyReason = unwritablePlaceText();
    else if (!missing.isEmpty())
        readOnlyReason = tr("工程数据库无法升级到本版本的格式（缺少%1）：工程只能查看和导出，不能采集、保存或修改。\n"
                            "请检查工程所在磁盘的空间和文件权限后重新打开工程。")
                             .arg(missing.join(QStringLiteral("、")));
}

// Which file was opened, for every save that follows. False when its fresh mark could not be
// written into a file that can be written.
bool DataModel_Index::takeIdentity()
{
    const Data_Project *project = projectRow();
    return projectIdentity.take(*store->database(), project ? project->getID() : 0,
                                project ? project->getProjectId() : QString(), readOnlyReason.isEmpty());
}

// A program that began reading the file during the opening keeps it from taking its mark: without
// it a copy made before could not be told from the file, so the opening is refused as one it
// found held at its start.
bool DataModel_Index::identityTaken()
{
    noteWhetherWritable();
    if (takeIdentity() || !store->inUseByAnother())
        return true;
    refuseDatabase(inUseText());
    return false;
}

QString DataModel_Index::unwritablePlaceText() const
{
    return tr("工程所在的位置（%1）不能写入（介质设了写保护，或是只读的共享文件夹）：工程只能查看和导出，"
              "不能采集、读回、保存或修改点线号。\n"
              "需要这些操作时，请取消写保护，或把工程复制到可写入的位置，再重新打开工程。")
        .arg(QDir::toNativeSeparators(projectDir));
}

void DataModel_Index::tellReadOnlyOpening()
{
    if (readOnlyReason.isEmpty() || readOnlyTold)
        return;
    QString text = tr("工程以只读方式打开。\n%1").arg(readOnlyReason);
    if (!missingColumns().isEmpty())
        text += tr("\n工程是旧版本保存的，在可写入的位置打开时会自动升级。");
    OperatorPrompt::warning(nullptr, tr("提示"), text);
}

// The columns of this version that the project's tables lack and could not be given.
QStringList DataModel_Index::missingColumns() const
{
    QStringList missing;
    for (const QMetaObject *meta : entityClasses)
        missing += store->missingColumns(tableOf(meta));
    return missing;
}

QString DataModel_Index::writeRefusal() const
{
    return store ? readOnlyReason : QString();
}

// Creates or upgrades the tables of a project database, or of the one the new-project dialog
// has just made; any other file is left untouched.
bool DataModel_Index::openTables()
{
    QStringList tables;
    if (!readTableNames(&tables))
        return false;
    if (!tables.contains(tableOf(entityClasses.first())) && !isNewProjectDatabase()) {
        refuseUnreadable(hotJournalLeft() ? cutOffOnReadOnlyMedium() : tr("它不是工程数据库，或已损坏。"));
        return false;
    }
    for (const QMetaObject *meta : entityClasses)
        store->createTable(meta);
    // A table whose columns could not be read was neither upgraded nor known to lack any.
    const QString medium = store->mediumError();
    if (!medium.isEmpty()) {
        refuseDatabase(mediumErrorText(medium));
        return false;
    }
    if (!readTableNames(&tables))
        return false;
    for (const QMetaObject *meta : entityClasses) {
        if (!tables.contains(tableOf(meta))) {
            refuseDatabase(tr("工程数据表无法建立。"));
            return false;
        }
    }
    return true;
}

// The tables the file holds; false, with the operator told, when they could not be read.
bool DataModel_Index::readTableNames(QStringList *tables)
{
    QSqlQuery query(*store->database());
    tables->clear();
    if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) {
        while (query.next())
            *tables << query.value(0).toString();
    }
    if (!query.lastError().isValid())
        return true;
    const QString medium = store->mediumError();
    refuseUnreadable(mediumErrorText(medium.isEmpty() ? query.lastError().text() : medium));
    return false;
}

bool DataModel_Index::isNewProjectDatabase() const
{
    const QString made = newProjectDialog->getProjectPath();
    return !made.isEmpty() && comparablePath(made) == comparablePath(store->database()->databaseName());
}

void DataModel_Index::refuseDatabase(const QString &reason) const
{
    OperatorPrompt::warning(nullptr, tr("提示"),
                            tr("无法打开工程文件%1：\n%2").arg(QDir::toNativeSeparators(store->database()->databaseName()), reason));
}

// The header of the project row; a database without one gets it only when the new-project
// dialog has just made it.
bool DataModel_Index::readProjectHeader(ProjectConfig &config)
{
    projectCollection = new HORM_Collection<Data_Project>(store);
    if (refusedForReadFailure())
        return false;
    if (projectCollection->count() > 0) {
        Data_Project *project = projectRow();
        if (!project) {
            refuseUnreadable(tr("工程信息无法读取。"));
            return false;
        }
        config = project->getProjectConfig();
        return true;
    }
    if (!isNewProjectDatabase()) {
        refuseDatabase(tr("文件中没有工程信息，请通过新建工程创建工程。"));
        return false;
    }
    return createProjectRow(config);
}

bool DataModel_Index::createProjectRow(ProjectConfig &config)
{
    HORM_CollectionItem<Data_Project> item = projectCollection->addNew();
    config = newProjectDialog->getProjectConfig();
    if (item.isNull() || !item.object->hasRow() || !item.object->setProjectConfig(config)) {
        refuseDatabase(tr("工程信息无法写入。"));
        return false;
    }
    // The instrument records nothing for a project without it: a creation without it failed.
    QString error;
    if (ProjectFolder::writeProjectConfigFile(getProjectConfigFilePath(), config, &error))
        return true;
    refuseDatabase(tr("工程配置文件%1无法写入（%2）。")
                       .arg(QDir::toNativeSeparators(getProjectConfigFilePath()), error));
    return false;
}

// The instrument is sent "projectConfig.ini" and records nothing until it has confirmed it: a
// project copied without the file gets it again from its row. One whose status could not be read
// may be there: it is not written over (its sending tells what cannot be read).
void DataModel_Index::restoreProjectConfigFile(const ProjectConfig &config)
{
    const QString path = getProjectConfigFilePath();
    if (!FileStatus::of(path).missing())
        return;
    const QString shown = QDir::toNativeSeparators(path);
    if (ProjectFolder::writeProjectConfigFile(path, config))
        emit snackMessage(tr("工程配置文件%1缺失，已按工程数据库重新生成。").arg(shown));
    else
        OperatorPrompt::warning(nullptr, tr("提示"),
                                tr("工程配置文件%1缺失，且无法重新生成：仪器无法确认工程配置，不能采集。").arg(shown));
}

// A tree with lines, stations or recordings missing is never shown as the project.
bool DataModel_Index::fillTreeReadably()
{
    openedLastLine = -1;
    openedLastStation = -1.0;
    buildTreeItems(openedLastLine, openedLastStation);
    return !refusedForReadFailure();
}

// True, with the operator told, when a collection could not read its rows: the file passed its
// check just before, so that is no damage.
bool DataModel_Index::refusedForReadFailure()
{
    QString medium;
    const QString failure = store->takeReadFailure(&medium);
    if (failure.isEmpty())
        return false;
    refuseUnreadable(mediumErrorText(medium.isEmpty() ? failure : medium));
    return true;
}

void DataModel_Index::emitLastLineStation()
{
    if (openedLastLine != -1 || openedLastStation != -1.0)
        emit signalLoadLastLineStationNum(openedLastLine, openedLastStation);
}

// A read that failed while the project is open is told as such, never as damage: only the check
// of the whole file at the opening says that.
void DataModel_Index::reportReadFailure()
{
    if (!store)
        return;
    QString medium;
    const QString failure = store->takeReadFailure(&medium);
    if (failure.isEmpty())
        return;
    const QString file = QDir::toNativeSeparators(store->database()->databaseName());
    const QString text = store->inUseByAnother()
                             ? tr("工程文件%1正被另一个程序使用，暂时无法读取，文件本身没有损坏。\n请关闭那个程序。").arg(file)
                             : tr("读取工程文件%1时出错（%2）：可能是工程所在的介质或网络共享没有正常应答，文件本身可能完好。\n"
                                  "请等它恢复正常后再试；若一直如此，请关闭工程后重新打开。")
                                   .arg(file, medium.isEmpty() ? failure : medium);
    OperatorPrompt::warning(nullptr, tr("提示"), text);
}

void DataModel_Index::buildTreeItems(int &lastLine, double &lastStation)
{
    Data_Project *project = projectRow();
    HORM_Collection<Data_Line> *lines = project ? project->getREF_Data_Line() : nullptr;
    for (int i = 0; lines && i < lines->count(); ++i) {
        HORM_CollectionItem<Data_Line> line = lines->at(i);
        if (line.isNull())
            continue;
        addTopLevelItem(lineItem(line.object, lastStation));
        lastLine = line.object->getLineName();
    }
}

QTreeWidgetItem *DataModel_Index::lineItem(Data_Line *line, double &lastStation)
{
    auto *item = new QTreeWidgetItem(QStringList(QString::number(line->getLineName())));
    HORM_Collection<Data_Station> *stations = line->getREF_Data_Station();
    if (!stations)
        return item;
    if (orderStationsByNumber)
        stations->setOrder(QStringLiteral("StationNum"));
    for (int i = 0; i < stations->count(); ++i) {
        HORM_CollectionItem<Data_Station> station = stations->at(i);
        if (station.isNull())
            continue;
        item->addChild(stationItem(line->getLineName(), station.object));
        lastStation = station.object->getStationNum();
    }
    return item;
}

QTreeWidgetItem *DataModel_Index::stationItem(int lineNum, Data_Station *station)
{
    auto *item = new QTreeWidgetItem(QStringList(StationNumberText::text(station->getStationNum())));
    HORM_Collection<Data_SampleData> *recordings = station->getREF_Data_SampleData();
    const QString folder = stationFolder(lineNum, station->getStationNum());
    for (int i = 0; recordings && i < recordings->count(); ++i) {
        HORM_CollectionItem<Data_SampleData> recording = recordings->at(i);
        if (recording.isNull())
            continue;
        recording.object->setSampleFolder(folder);
        recording.object->setChannelFileRegistry(&channelFiles);
        if (recording.object->hasSampleFolder())
            item->addChild(new QTreeWidgetItem(QStringList(QStringLiteral("%1Hz").arg(recording.object->getSampleRate()))));
    }
    return item;
}

void DataModel_Index::closeProject()
{
    // Results of calculations still running belong to this project: wait, then drop them.
    waitForCalculations();
    ++projectGeneration;
    operations.clear();
    recordingOperations.clear();
    readBackOperation = 0;
    clear();
    clickedItem = nullptr;
    selectedLineRow = -1;
    selectedStationRow = -1;
    delete projectCollection;
    projectCollection = nullptr;
    channelFiles.clear();
    delete store;
    store = nullptr;
    projectLock.release();
    readOnlyReason.clear();
    mediumLost = false;
}
