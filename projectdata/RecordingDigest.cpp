/*
 * Fingerprints a recording as a list of SHA-1 hashes, one per channel, each taken over the
 * channel's byte length and at most its first headBytes bytes. Channels enter from memory through
 * addChannel or from disk through addFile. isPartOf compares two such lists as sets of hashes, in
 * any order.
 */
#include "projectdata/RecordingDigest.h"

#include "common/FileStatus.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

QByteArray RecordingDigest::channelDigest(qint64 length, const QByteArray &head)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The decimal length and a space go in before the bytes, so two channels that share their
    // first 64 KiB but differ in length still hash apart.
    hash.addData(QByteArray::number(length) + ' ');
    hash.addData(head);
    return hash.result();
}

void RecordingDigest::addChannel(const char *data, qint64 length)
{
    // Clamped to 0..headBytes: a 100000-byte channel hashes 65536 bytes, and a negative length
    // hashes none. The unclamped length still goes into the digest.
    const qint64 hashed = qBound<qint64>(0, length, headBytes);
    channels.append(channelDigest(length, QByteArray::fromRawData(data, int(hashed))));
}

bool RecordingDigest::addFile(const QString &path, QString *error)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    // The length from a status read that worked: the toolkit's size is 0 when it failed.
    const FileStatus status = opened ? FileStatus::ofOpen(file) : FileStatus();
    if (opened && !status.failed()) {
        const qint64 length = status.size();
        const QByteArray head = file.read(qMin(length, headBytes));
        // A short read, from a file that shrank or a medium error, is a failure, so no digest is
        // ever made from a partial head.
        if (head.size() == qMin(length, headBytes) && file.error() == QFileDevice::NoError) {
            channels.append(channelDigest(length, head));
            return true;
        }
    }
    // The status error when the status read failed, otherwise the file's own error from the open
    // or the read.
    const QString why = status.failed() ? qt_error_string(status.error()) : file.errorString();
    *error = QCoreApplication::translate("DataModel_Index", "%1：%2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

bool RecordingDigest::isPartOf(const RecordingDigest &other) const
{
    for (const QByteArray &channel : channels) {
        if (!other.channels.contains(channel))
            return false;
    }
    // An empty digest is never part of anything. Duplicates are not counted, so two equal channels
    // here both match one channel there.
    return !channels.isEmpty();
}
