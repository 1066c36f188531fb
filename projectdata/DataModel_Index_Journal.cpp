// The project folder's journal: a rename's record, and the recovery of a change cut off by a crash.
#include "projectdata/DataModel_Index.h"

#include "common/FileStatus.h"
#include "projectdata/ProjectFilesCheck.h"
#include "projectdata/ProjectJournal.h"
#include "projectdata/StationFileRenamer.h"
#include "shell/OperatorPrompt.h"
#include "store/LibHORM.h"

#include <QDir>
#include <QSqlDatabase>

namespace {

// A record that cannot be trusted changes nothing. The operator may move it aside; the folders are
// then checked against the database, and saves and renames go on.
void offerToSetAside(const QString &projectDir, const QString &dataDir, QSqlDatabase &db, const QString &why)
{
    const QString record = ProjectJournal::pathIn(projectDir);
    const QString question =
        DataModel_Index::tr("上次保存数据或修改点线号时程序被中断，但记录那次修改的%1已损坏，不能据此恢复：\n%2\n"
                            "程序没有改动任何文件。\n\n是否把它移到%1.bad（保留备查）？移开后将检查工程文件夹，"
                            "并允许保存数据和修改点线号。选择“否”则保留它，保存数据和修改点线号仍被拒绝。")
            .arg(record, why);
    if (!OperatorPrompt::question(nullptr, DataModel_Index::tr("提示"), question, DefaultAnswer::Yes))
        return;
    QString aside;
    QString error;
    if (!ProjectJournal::setAside(projectDir, &aside, &error)) {
        OperatorPrompt::warning(nullptr, DataModel_Index::tr("提示"),
                                DataModel_Index::tr("%1\n保存数据和修改点线号仍被拒绝。").arg(error));
        return;
    }
    const QStringList problems = ProjectFilesCheck::mismatches(db, dataDir);
    const QString result =
        problems.isEmpty()
            ? DataModel_Index::tr("工程检查：测点文件夹与工程数据库一致。")
            : DataModel_Index::tr("工程检查发现以下测点文件夹与工程数据库不一致，可能是那次被中断的修改留下的，请核对：\n%1")
                  .arg(problems.join(QLatin1Char('\n')));
    OperatorPrompt::information(nullptr, DataModel_Index::tr("提示"),
                                DataModel_Index::tr("已把%1移到%2。\n%3").arg(record, aside, result));
}

} // namespace

// A save or rename cut off by a crash left its record: the database has rolled back (or committed),
// and the files follow it.
void DataModel_Index::recoverInterruptedChange()
{
    QString error;
    switch (ProjectJournal::recover(projectDir, *store->database(), &error)) {
    case ProjectJournal::Recovery::Undone:
        OperatorPrompt::information(nullptr, tr("提示"),
                                    tr("上次保存数据或修改点线号没有完成（程序被中断，或工程所在的介质被拔出），"
                                       "工程文件夹已恢复到那次修改之前的状态。"));
        break;
    case ProjectJournal::Recovery::Failed:
        OperatorPrompt::warning(nullptr, tr("提示"),
                                tr("上次保存数据或修改点线号时程序被中断，工程文件夹无法完全恢复：\n%1\n"
                                   "恢复之前不能保存数据或修改点线号。可能是工程所在的介质或网络共享出错，"
                                   "或有程序占用工程文件夹：等介质恢复正常（或关闭那个程序）后，下次保存或修改时会再恢复。")
                                    .arg(error));
        break;
    case ProjectJournal::Recovery::Unknown:
        OperatorPrompt::warning(nullptr, tr("提示"),
                                tr("无法确认上次保存数据或修改点线号是否完成：\n%1\n"
                                   "确认之前不能保存数据或修改点线号。可能是工程所在的介质或网络共享出错："
                                   "等它恢复正常后，下次保存或修改时会再检查。")
                                    .arg(error));
        break;
    case ProjectJournal::Recovery::Damaged:
        offerToSetAside(projectDir, dataDir, *store->database(), error);
        break;
    case ProjectJournal::Recovery::Nothing:
    case ProjectJournal::Recovery::Committed:
        break;
    }
}

// A change the disk failed, whose undo failed as well, left its record: every change settles it
// before it looks at the folders, so that it plans on the project as the database has it. Only
// the project opened is put back: a record found while another file stands at its place waits.
QString DataModel_Index::settleLeftChange()
{
    // Only a record that is not there needs nothing; one whose status cannot be read is settled,
    // and the settling says why it cannot be.
    if (FileStatus::of(ProjectJournal::pathIn(projectDir)).missing())
        return QString();
    const QString database = store->database()->databaseName();
    int statusError = 0;
    if (projectIdentity.isFileAt(database, &statusError)) {
        QString error;
        return ProjectJournal::settle(projectDir, *store->database(), &error) ? QString() : error;
    }
    if (statusError)
        return tr("工程文件%1读取出错（%2）：工程所在的介质或网络共享没有正常应答，上次没有完成的保存或改名现在不能恢复，"
                  "没有改动任何文件。\n请等它恢复正常后再试。")
            .arg(QDir::toNativeSeparators(database), qt_error_string(statusError));
    return tr("工程所在的位置（%1）现在不是本程序打开的那个工程文件（介质可能被拔出或换过）："
              "上次没有完成的保存或改名不能在那里恢复，没有改动任何文件。\n请接回打开工程时的介质后再试。")
        .arg(QDir::toNativeSeparators(projectDir));
}

// Why the open project cannot be changed now: its place cannot be written, or a change left
// unsettled cannot be settled. Empty when it can.
QString DataModel_Index::changeRefusal()
{
    return readOnlyReason.isEmpty() ? settleLeftChange() : readOnlyReason;
}

// Records the planned moves and rewrites of a rename whose database change is the row's new number.
bool DataModel_Index::beginRenameJournal(ProjectJournal &journal, HORM_BaseObject *row, StationFileRenamer &renamer,
                                         QString *error)
{
    const QString table = QString::fromLatin1(row->metaObject()->className());
    const QString column = table == QLatin1String("Data_Station") ? QStringLiteral("StationNum") : QStringLiteral("LineName");
    const ProjectJournal::Commit commit =
        ProjectJournal::Commit::value(table, row->getID(), column, row->property(column.toLatin1().constData()));
    // A refused plan changes nothing: no record for it.
    if (!renamer.error().isEmpty()) {
        *error = renamer.error();
        return false;
    }
    if (!journal.begin(*store->database(), commit, renamer.scope(), error))
        return false;
    if (renamer.record(journal))
        return true;
    journal.undo(nullptr);
    *error = tr("无法写入%1").arg(ProjectJournal::pathIn(projectDir));
    return false;
}
