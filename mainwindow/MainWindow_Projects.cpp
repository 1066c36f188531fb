// Opening, creating and closing projects, the recent-projects list, and closing the program.
#include "mainwindow/MainWindow.h"

#include "common/FileStatus.h"
#include "common/Global_Variables.h"
#include "dialogs/Dialog_NewProject.h"
#include "link/LibCom.h"
#include "mainwindow/CloseQuestionText.h"
#include "mainwindow/Form_StationInfo.h"
#include "mainwindow/Form_StatusBar.h"
#include "mainwindow/RecentProjects.h"
#include "mainwindow/UnsavedRunRecord.h"
#include "projectdata/DataModel_Index.h"
#include "projectdata/FailedProjectCreation.h"
#include "projectdata/StationNumberText.h"
#include "shell/OperatorPrompt.h"
#include "shell/chrome/QtMaterialSnackbar.h"
#include "store/LibHORM.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include <cmath>
#include <utility>

void MainWindow::openProject(QString path)
{
    openProjectFile(path, MissingProjectFile::Refuse);
}

// A creation that failed (and was told) takes back what it made, so that the same project can be
// created again under its name.
void MainWindow::onSlotNewProjectPrepared(QString path)
{
    if (openProjectFile(path, MissingProjectFile::Create))
        return;
    failedCreation = std::make_unique<FailedProjectCreation>(path, dialogNewProject->madeProjectFolder());
    removeFailedCreation();
    if (!failedCreation)
        return;
    const QString left = QDir::toNativeSeparators(failedCreation->left().join(QLatin1Char('\n')));
    qWarning().noquote() << "a failed project creation left" << left;
    OperatorPrompt::warning(nullptr, tr("提示"),
                            tr("新建工程没有完成，它建立的以下文件和文件夹无法删除：\n%1\n本次运行中再次新建工程时会再删除它们；"
                               "也可以在磁盘恢复正常后手动删除。")
                                .arg(left));
}

void MainWindow::removeFailedCreation()
{
    if (failedCreation && failedCreation->removeLeftovers())
        failedCreation.reset();
}

bool MainWindow::openProjectFile(const QString &path, MissingProjectFile missing)
{
    if (projectOpened) {
        snackbar->addMessage(tr("工程已经打开,请关闭当前工程再操作！"));
        return false;
    }
    if (!openProjectStore(path, missing))
        return false;
    projectConfigUnreadTold.clear();
    if (connected)
        sendProjectConfig();
    showProjectInTitle();
    recentProjects = withRecentProject(recentProjects, path);
    updateRecentProjectList(recentProjects);
    formStatusBar->setProjectOpened(true);
    snackbar->addMessage(tr("%1\n工程已经打开！").arg(path));
    refreshNetworkState();
    enterPhase(RunPhase::Idle);
    emit projOpened();
    return true;
}

// The project tree owns the store once it has loaded the project. A database it refuses has
// been reported by the tree and is dropped here. A missing file is created only for a new project.
bool MainWindow::openProjectStore(const QString &path, MissingProjectFile missing)
{
    auto *store = new LibHORM;
    const bool mayOpen = missing == MissingProjectFile::Create || QFileInfo(path).isFile();
    if (!mayOpen || !store->openSqlite(path)) {
        const QString medium = store->openFailure();
        delete store;
        OperatorPrompt::critical(nullptr, tr("出错"),
                                 tr("工程文件打开失败！\n%1").arg(path)
                                     + (medium.isEmpty() ? QString() : '\n' + DataModel_Index::mediumErrorText(medium)));
        return false;
    }
    projectFilePath = path;
    projectDir = QFileInfo(path).absolutePath();
    dataModelIndex->setProjectDir(projectDir);
    if (dataModelIndex->loadProject(store)) {
        projectStore = store;
        return true;
    }
    delete store;
    projectFilePath.clear();
    projectDir.clear();
    showProjectInTitle();
    return false;
}

void MainWindow::onSlotOpenProjectAction()
{
    const QString path = OperatorPrompt::getOpenFileName(this, tr("打开工程"), appDirPath, tr("HMT工程 (*.HMT)"));
    if (!path.isEmpty())
        openProject(path);
}

void MainWindow::onSlotNewProjectAction()
{
    if (projectOpened)
        ui->tbtnCloseProject->click();
    if (projectOpened)
        return;
    removeFailedCreation();
    dialogNewProject->newProjectDialogShow();
}

void MainWindow::onRecentProjectsListClicked(QListWidgetItem *item)
{
    if (projectOpened) {
        snackbar->addMessage(tr("工程已经打开,请关闭当前工程再操作！"));
        return;
    }
    if (!item)
        return;
    const QString path = item->text();
    // Only a project that is not there leaves the list: one on a medium that fails stays.
    const FileStatus status = FileStatus::of(path);
    if (status.failed()) {
        snackbar->addMessage(tr("工程文件%1此刻无法读取，请等介质恢复正常后再打开！")
                                 .arg(status.failure(QDir::toNativeSeparators(path))));
        return;
    }
    if (!status.missing()) {
        openProject(path);
        return;
    }
    snackbar->addMessage(tr("此工程路径不存在，请核实路径或打开其他工程！"));
    recentProjects.removeOne(path);
    updateRecentProjectList(recentProjects);
}

// Only the idle project closes: not while a run, a read-back or a run's save choice is on.
void MainWindow::onSlotCloseProjectAction()
{
    if (refuseIn(RunPhase::CloseProject))
        return;
    if (projectOpened)
        snackbar->addMessage(tr("%1\n工程已经关闭！").arg(projectFilePath));
    // The views may name the tree's channel files, which go with the project.
    clearDataViews();
    dataModelIndex->closeProject();
    projectStore = nullptr;
    projectOpened = false;
    ui->recentProjectList->setEnabled(true);
    ui->tbtnNewProject->setEnabled(true);
    ui->tbtnOpenProject->setEnabled(true);
    projectConfigured = false;
    formStatusBar->setProjectOpened(false);
    projectFilePath.clear();
    projectDir.clear();
    showProjectInTitle();
    refreshNetworkState();
    enterPhase(RunPhase::NoProject);
}

// The title names the open project's file, and nothing once no project is open.
void MainWindow::showProjectInTitle()
{
    const QString program = tr("Velkor");
    setWindowTitle(projectFilePath.isEmpty() ? program : program + QStringLiteral(" -- ") + projectFilePath);
}

void MainWindow::updateRecentProjectList(QStringList paths)
{
    ui->recentProjectList->clear();
    for (const QString &path : paths) {
        if (!path.isEmpty())
            ui->recentProjectList->addItem(path);
    }
}

void MainWindow::onSlotLoadProjectConfig(ProjectConfig config)
{
    projectConfig = config;
    stationSampleInfo.ProjectName = config.ProjectName;
    stationSampleInfo.ProjectId = config.ProjectId;
    projectOpened = true;
    ui->recentProjectList->setEnabled(false);
    ui->tbtnNewProject->setEnabled(false);
    ui->tbtnOpenProject->setEnabled(false);
}

// The field shows the next station when the step is on; the stored last station stays as received.
void MainWindow::onSlotLoadLastLineStationNum(int lineNum, double stationNum)
{
    lastLineNum = lineNum;
    lastStationNum = stationNum;
    ui->lineEdit_LineNum->setText(QString::number(lineNum));
    double next = stationNum;
    if (stationNumAutoConfig.StationNumAutoEnable)
        next += stationNumAutoConfig.StationNumAutoStepSize;
    if (qAbs(next) > 999999)
        next = std::trunc(next / 10);
    ui->lineEdit_StationNum->setText(StationNumberText::text(next));
}

void MainWindow::onSlotSelectLine(int) {}

void MainWindow::onSlotSelectStation(int machineID, int lineNum, double stationNum)
{
    formStationInfo->setStation(machineID, lineNum, stationNum);
}

bool MainWindow::hasUnsavedRun() const
{
    return runPhase.phase() == RunPhase::SaveChoice || (realSample == 1 && !dataModelIndex->getTempSamples().isEmpty());
}

// The close question names what closing loses, as things stand when it is asked.
QString MainWindow::closeQuestion() const
{
    return closeQuestionText(runPhase.phase(), hasUnsavedRun());
}

// The settings are saved and the temporary folder is emptied (another running copy's is left
// alone, and so is one of a run left unsaved that no start has told of yet); an open project goes
// with the window. A yes given while things changed under the box answered another question: the
// new one is asked. The question told of this window's own unsaved run: its record goes.
void MainWindow::onClickBtnClose()
{
    QString question = closeQuestion();
    for (;;) {
        if (askYesNo(tr("温馨提示"), question, DefaultAnswer::No) != QMessageBox::Yes)
            return;
        const QString now = closeQuestion();
        if (now == question)
            break;
        question = now;
    }
    saveSystemConfig();
    if (std::exchange(recordedUnsavedGroups, 0) > 0)
        UnsavedRunRecord::remove(tempFolder->path());
    tempFolder->emptyOwnAndAbandoned();
    closeConfirmed = true;
    close();
}
