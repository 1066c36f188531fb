#include "mainwindow/TempFolder.h"

#include "common/FileStatus.h"
#include "mainwindow/UnsavedRunRecord.h"

#include <QDir>
#include <QLockFile>

namespace {

// Copies of one program folder running at once; far more than one laptop runs.
constexpr int maxCopies = 32;

} // namespace

TempFolder::TempFolder(const QString &appDir)
    : appDir(appDir)
{
    for (int slot = 1; slot <= maxCopies && !lock; ++slot) {
        auto candidate = std::make_unique<QLockFile>(slotLock(slot));
        if (candidate->tryLock(0)) {
            lock = std::move(candidate);
            ownSlot = slot;
        }
    }
    // An application folder that takes no lock file takes no temporary file either: the first
    // folder, as a single copy uses it.
    folder = slotFolder(ownSlot ? ownSlot : 1);
}

TempFolder::~TempFolder() = default;

QString TempFolder::slotFolder(int slot) const
{
    return appDir + (slot == 1 ? QStringLiteral("/TempFile") : QStringLiteral("/TempFile-%1").arg(slot));
}

QString TempFolder::slotLock(int slot) const
{
    return slotFolder(slot) + QStringLiteral(".lock");
}

void TempFolder::emptyOwnAndAbandoned()
{
    visitOwnAndAbandoned([this](const QString &path) {
        if (UnsavedRunRecord::isIn(path))
            return;
        empty(path);
        if (path != folder && path != slotFolder(1))
            QDir().rmdir(path);
    });
}

void TempFolder::visitOwnAndAbandoned(const std::function<void(const QString &)> &visit) const
{
    visit(folder);
    for (int slot = 1; slot <= maxCopies; ++slot) {
        const QString other = slotFolder(slot);
        if (slot == ownSlot || !FileStatus::of(other).isFolder())
            continue;
        QLockFile otherLock(slotLock(slot));
        if (otherLock.tryLock(0))
            visit(other);
    }
}

// Only what a status read shows a folder (no link) is walked.
void TempFolder::empty(const QString &path)
{
    if (!FileStatus::of(path, false).isFolder())
        return;
    const QDir dir(path);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        // A link inside goes as a link; what it points to is never walked.
        if (QFile::remove(entry.filePath()) || !FileStatus::of(entry.filePath(), false).isFolder())
            continue;
        QDir(entry.filePath()).removeRecursively();
    }
}
