#ifndef CHECKEDFILECOPY_H
#define CHECKEDFILECOPY_H

#include <QString>

// Why a copy failed: the file it failed on and the reason, in the system's words or as the bytes
// copied against the source's length.
struct CopyFailure
{
    QString path;
    QString reason;
};

// Copies a file byte for byte into a new file and checks every step: the source's length taken
// from a status read of the open file that worked, exactly that many bytes copied, each block
// written whole, flushed and closed without error, and the copy, by a status read of it that
// worked, as long as the source. An existing destination is never opened: the copy fails and
// leaves it as it was. False, with failure set, on the first failure.
bool copyFileChecked(const QString &source, const QString &destination, CopyFailure *failure);

#endif // CHECKEDFILECOPY_H
