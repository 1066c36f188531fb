/*
 * Shows the instrument's storage as a checkable tree of projects, lines and stations, and emits a
 * deletion request for the checked entries. parseProjectNameList must run before
 * parseDeviceFileList, because names are looked up while the tree is built. The Disk*Item nodes in
 * projectItems point at the model's items; the dialog owns the nodes and the model owns the items,
 * so deleteNodes must run before items vanish. A check on a project or line spreads down to its
 * children, and a station's check spreads up to its ancestors. The dialog closes only through the
 * cancel button, which sets mayClose.
 */
#include "dialogs/Dialog_DiskSpaceDelete.h"

#include "dialogs/DialogCloseGuard.h"
#include "dialogs/DialogEnterKey.h"
#include "shell/OperatorPrompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QStandardItem *newCheckItem(const QString &text, bool checkable, bool tristate)
{
    auto *item = new QStandardItem(text);
    item->setEditable(false);
    // An entry that cannot be read, or one under it, is shown but can never enter a request.
    item->setCheckable(checkable);
    // Projects and lines are tristate; stations have two states. A non-checkable item never gets a
    // check state set.
    item->setAutoTristate(checkable && tristate);
    if (checkable)
        item->setCheckState(Qt::Unchecked);
    return item;
}

QSpacerItem *buttonSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

Dialog_DiskSpaceDelete::Dialog_DiskSpaceDelete(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(tr("内存管理"));
    setWindowModality(Qt::ApplicationModal);
    resize(600, 600);
    treeView = new QTreeView(this);
    deleteButton = new QPushButton(tr("删除"), this);
    cancelButton = new QPushButton(tr("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addItem(buttonSpacer());
    buttons->addWidget(deleteButton);
    buttons->addItem(buttonSpacer());
    buttons->addWidget(cancelButton);
    buttons->addItem(buttonSpacer());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(treeView);
    layout->addLayout(buttons);

    connect(deleteButton, &QPushButton::clicked, this, &Dialog_DiskSpaceDelete::onDelete);
    connect(cancelButton, &QPushButton::clicked, this, &Dialog_DiskSpaceDelete::onDeleteCancel);
    // Enter in the tree asks the deletion question, which answers "否" to Enter.
    letEnterConfirm(deleteButton);
    connect(treeView, &QTreeView::clicked, this, &Dialog_DiskSpaceDelete::onTreeViewClicked);
}

Dialog_DiskSpaceDelete::~Dialog_DiskSpaceDelete()
{
    deleteNodes();
}

void Dialog_DiskSpaceDelete::parseProjectNameList(QByteArray *text)
{
    // A null text yields an empty map, which replaces the previous names wholesale.
    projectNameMap = DeviceListing::parseProjectNameList(text ? *text : QByteArray()).nameById;
}

void Dialog_DiskSpaceDelete::parseDeviceFileList(QByteArray *text)
{
    // A null or empty listing leaves the current tree as it is.
    if (!text || text->isEmpty())
        return;
    buildProjectTree(*text);
}

void Dialog_DiskSpaceDelete::buildProjectTree(const QByteArray &text)
{
    // The old nodes point into the old model's items, so they go before that model is deleted.
    deleteNodes();
    auto *model = new QStandardItemModel(treeView);
    model->setHorizontalHeaderLabels({tr("工程列表")});
    const auto projects = DeviceListing::parseStorageListing(text, projectNameMap, "UnKnown");
    for (const DeviceListing::ProjectEntry &project : projects) {
        auto *projectNode = new DiskProjectItem{project.name, project.id, nullptr, {}};
        const QString projectText = QString("%1  --  %2").arg(project.name, project.id);
        projectNode->item = newCheckItem(DeviceListing::entryLabel(projectText, project.readable), project.readable, true);
        model->appendRow(projectNode->item);
        for (const DeviceListing::LineEntry &line : project.lines) {
            // A readable line under an unreadable project still cannot be checked, and neither can
            // its stations.
            const bool lineCheckable = project.readable && line.readable;
            auto *lineNode = new DiskLineItem{
                line.number, newCheckItem(DeviceListing::entryLabel(line.text, line.readable), lineCheckable, true), {}};
            projectNode->item->appendRow(lineNode->item);
            for (const DeviceListing::StationEntry &station : line.stations) {
                const QString stationText = DeviceListing::entryLabel(station.text, station.readable);
                auto *stationNode = new DiskStationItem{
                    line.number, station.number, newCheckItem(stationText, lineCheckable && station.readable, false)};
                lineNode->item->appendRow(stationNode->item);
                lineNode->stations.append(stationNode);
            }
            projectNode->lines.append(lineNode);
        }
        projectItems.append(projectNode);
    }
    // Connected only after the tree is built, so the cascade handlers react to the operator's
    // clicks rather than to setup.
    connect(model, &QStandardItemModel::itemChanged, this, &Dialog_DiskSpaceDelete::treeItemChanged);
    QStandardItemModel *oldModel = treeModel;
    treeModel = model;
    // The view gets the new model before the old one is deleted, so it never holds a deleted
    // model.
    treeView->setModel(model);
    delete oldModel;
}

void Dialog_DiskSpaceDelete::deleteNodes()
{
    // Only the nodes are freed here; the items belong to the model.
    for (DiskProjectItem *project : qAsConst(projectItems)) {
        for (DiskLineItem *line : qAsConst(project->lines)) {
            qDeleteAll(line->stations);
            delete line;
        }
        delete project;
    }
    projectItems.clear();
}

int Dialog_DiskSpaceDelete::diskSpaceDeleteDialogShow()
{
    cancelButton->setFocus();
    // A listing that arrives while the dialog is open only rebuilds its tree.
    if (isVisible())
        return 0;
    // Blocks until the dialog closes and returns its result code.
    return exec();
}

void Dialog_DiskSpaceDelete::clearProjectTree()
{
    // The nodes go first because removeRows deletes the items they point at.
    deleteNodes();
    // Removing the rows through the model deletes the items and leaves no row behind.
    if (treeModel)
        treeModel->removeRows(0, treeModel->rowCount());
}

// Only checkable items are readable entries under readable ones.
QList<DeviceListing::CheckedProject> Dialog_DiskSpaceDelete::checkStates() const
{
    QList<DeviceListing::CheckedProject> projects;
    for (const DiskProjectItem *project : projectItems) {
        const QStandardItem *projectItem = project->item;
        DeviceListing::CheckedProject checked{project->projectId, projectItem->checkState(), {},
                                              projectItem->isCheckable()};
        for (const DiskLineItem *line : project->lines) {
            DeviceListing::CheckedLine checkedLine{line->lineNum, line->item->checkState(), {},
                                                   line->item->isCheckable()};
            for (const DiskStationItem *station : line->stations) {
                checkedLine.stations.append(
                    {station->stationNum, station->item->checkState(), station->item->isCheckable()});
            }
            checked.lines.append(checkedLine);
        }
        projects.append(checked);
    }
    return projects;
}

void Dialog_DiskSpaceDelete::onDelete()
{
    // The signal carries a pointer to this local, which stays valid only while the emit runs.
    QByteArray request = DeviceListing::buildDeleteRequest(checkStates());
    if (request.isEmpty()) {
        OperatorPrompt::warning(this, tr("提醒"), tr("未选择任何删除项,请设置！"));
        return;
    }
    // The signal is emitted only when the question returns true.
    if (OperatorPrompt::question(nullptr, tr("温馨提示"), tr("确认要删除仪器内部空间中所选的数据(工程/线/点)?"),
                                 DefaultAnswer::No))
        emit signalDeletePushButtonClicked(&request);
}

void Dialog_DiskSpaceDelete::onDeleteCancel()
{
    clearProjectTree();
    // Set before close(), so closeEvent lets this close through.
    mayClose = true;
    close();
    emit signalDeleteCancelPushButtonClicked();
}

void Dialog_DiskSpaceDelete::onTreeViewClicked(QModelIndex)
{
}

QStandardItem *Dialog_DiskSpaceDelete::getTopParent(QStandardItem *item)
{
    while (item && item->parent())
        item = item->parent();
    return item;
}

// Unlike the item overload, a top-level index gives an invalid index, not itself.
QModelIndex Dialog_DiskSpaceDelete::getTopParent(QModelIndex itemIndex)
{
    QModelIndex top = itemIndex.parent();
    if (!top.isValid())
        return QModelIndex();
    while (top.parent().isValid())
        top = top.parent();
    return top;
}

void Dialog_DiskSpaceDelete::treeItemChanged(QStandardItem *item)
{
    if (!item || !item->isCheckable())
        return;
    // A station passes its state upward, while a project or line passes its state downward. A
    // partial state only ever comes from upward propagation, so it is not pushed down.
    if (!item->isAutoTristate()) {
        treeItem_CheckChildChanged(item);
        return;
    }
    if (item->checkState() == Qt::PartiallyChecked)
        return;
    // Each setCheckState below re-enters treeItemChanged through itemChanged, so every station set
    // here also pushes its state back up its ancestors.
    treeItem_checkAllChild(item, item->checkState() == Qt::Checked);
}

void Dialog_DiskSpaceDelete::treeItem_checkAllChild(QStandardItem *item, bool check)
{
    treeItem_checkAllChild_recursion(item, check);
}

void Dialog_DiskSpaceDelete::treeItem_checkAllChild_recursion(QStandardItem *item, bool check)
{
    if (!item)
        return;
    for (int row = 0; row < item->rowCount(); ++row)
        treeItem_checkAllChild_recursion(item->child(row, 0), check);
    // Children are set before the item itself, and non-checkable children keep no state.
    if (item->isCheckable())
        item->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

Qt::CheckState Dialog_DiskSpaceDelete::checkSibling(QStandardItem *item)
{
    QStandardItem *parent = item->parent();
    if (!parent)
        return item->checkState();
    // A sibling that is not checkable reports Unchecked. Because of this, a line holding an
    // unreadable station can reach only PartiallyChecked by ticking its stations, never Checked.
    int checked = 0;
    int unchecked = 0;
    for (int row = 0; row < parent->rowCount(); ++row) {
        const QStandardItem *sibling = parent->child(row, 0);
        if (!sibling)
            continue;
        const Qt::CheckState state = sibling->checkState();
        if (state == Qt::PartiallyChecked)
            return Qt::PartiallyChecked;
        (state == Qt::Unchecked ? unchecked : checked)++;
        if (checked > 0 && unchecked > 0)
            return Qt::PartiallyChecked;
    }
    return unchecked > 0 ? Qt::Unchecked : Qt::Checked;
}

void Dialog_DiskSpaceDelete::treeItem_CheckChildChanged(QStandardItem *item)
{
    while (item) {
        const Qt::CheckState state = checkSibling(item);
        QStandardItem *parent = item->parent();
        if (!parent)
            return;
        // A partial state is given only to tristate parents, while Checked or Unchecked goes to
        // any checkable parent. The loop then compares that parent with its own siblings to set
        // the next level up.
        if (state == Qt::PartiallyChecked) {
            if (parent->isCheckable() && parent->isAutoTristate())
                parent->setCheckState(state);
        } else if (parent->isCheckable()) {
            parent->setCheckState(state);
        }
        item = parent;
    }
}

void Dialog_DiskSpaceDelete::keyPressEvent(QKeyEvent *event)
{
    // Escape and Back are swallowed, so the dialog cannot be closed from the keyboard.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)
        return;
    QDialog::keyPressEvent(event);
}

void Dialog_DiskSpaceDelete::closeEvent(QCloseEvent *event)
{
    acceptCloseOnlyIfAllowed(mayClose, event);
}
