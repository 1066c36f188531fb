#ifndef RECORDINGDIGEST_H
#define RECORDINGDIGEST_H

#include <QByteArray>
#include <QList>
#include <QString>

// What tells one recording's samples from another's at little cost: for each channel, a hash of
// its length and its first bytes. Recordings of one instrument, rate, length and start second (a
// clock that does not run stamps every group alike) are told apart by it without reading their
// files whole. Channels are not named: a channel file keeps the bytes of its block whatever a
// rename or a split onto another station calls it.
class RecordingDigest
{
public:
    // The bytes hashed of each channel, from its start.
    static constexpr qint64 headBytes = 64 * 1024;

    // A channel's samples as they arrived.
    void addChannel(const char *data, qint64 length);
    // A channel file's; false, with the path and the system's reason in error, when it cannot be
    // read (missing, unreadable, a read error of the medium).
    bool addFile(const QString &path, QString *error);
    bool isEmpty() const { return channels.isEmpty(); }
    void clear() { channels.clear(); }
    // Every channel of this recording is one of the other's.
    bool isPartOf(const RecordingDigest &other) const;

private:
    static QByteArray channelDigest(qint64 length, const QByteArray &head);
    QList<QByteArray> channels;
};

#endif // RECORDINGDIGEST_H
