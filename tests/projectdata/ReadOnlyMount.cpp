/*
 * Makes a folder read-only at the mount level. The folder is bind-mounted over itself, and that
 * bind is remounted read-only. This needs an effective user id of 0. On failure, why holds the
 * step that failed. The bind is taken down again on failure and in the destructor, and setReadOnly
 * switches that same bind in place.
 */
#include "ReadOnlyMount.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

ReadOnlyMount::ReadOnlyMount(const QString &folder)
    : folder(folder)
{
    if (geteuid() != 0) {
        why = QStringLiteral("mounting a folder read-only needs root");
        return;
    }
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
        why = QStringLiteral("mount --bind failed: ") + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    bound = true;
    if (!setReadOnly(true))
        why = QStringLiteral("mount -o remount,bind,ro failed: ") + QString::fromLocal8Bit(std::strerror(errno));
    // Only reached once the bind succeeded, so the detach undoes it when the read-only remount
    // failed. With bound false, the destructor and setReadOnly leave the folder alone.
    if (!why.isEmpty()) {
        ::umount2(path.constData(), MNT_DETACH);
        bound = false;
    }
}

ReadOnlyMount::~ReadOnlyMount()
{
    if (!bound)
        return;
    const QByteArray path = QFile::encodeName(folder);
    // A connection still open on it keeps it busy: then it goes once that closes.
    if (::umount2(path.constData(), 0) != 0)
        ::umount2(path.constData(), MNT_DETACH);
}

bool ReadOnlyMount::setReadOnly(bool readOnly)
{
    const unsigned long flags = MS_REMOUNT | MS_BIND | (readOnly ? MS_RDONLY : 0);
    // Returns false without calling mount when no bind is held.
    return bound && ::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, flags, nullptr) == 0;
}
