#ifndef IOFAULTS_H
#define IOFAULTS_H

#include <QString>
#include <QStringList>

#include <cerrno>

// Makes the file operations of this process under a folder fail as a failing medium does, the way
// SQLite's own I/O-error tests do: the operations that change the disk there (a write, a flush to
// the disk, a rename, a removal, a truncation, a new folder) are counted, and the one numbered
// failAt fails with the given error (EIO unless told), or that one and every later one. The
// operations are the C library's, so the program's own files, the toolkit's and SQLite's all take
// part. Linked only into the tests that use it; such a test executable exports its symbols
// (ENABLE_EXPORTS) so that the libraries' calls reach them.
namespace IoFaults {

enum class Mode { Once, Persist };

// A read armed with this error ends at once, as at the file's end, without an error: a medium
// that answers a read with nothing.
constexpr int endOfFile = 0;

// Counts from 1 the operations under folder (an absolute path; or on that one file) from now on.
// operation names the kinds counted, comma-separated: "write", "flush", "rename", "remove",
// "truncate", "mkdir", and four that only change nothing and are counted only when named: "read"
// (a read of an open file), "open" (an opening of a file or folder, a folder's listing too),
// "lock" (a file lock taken, released or asked about, flock or fcntl) and "stat" (a status read:
// stat, lstat, fstat, fstatat, statx, with their 64-bit names). None given: every kind that
// changes the disk.
// Replaces every earlier arming.
void arm(const QString &folder, int failAt, Mode mode = Mode::Once, const char *operation = nullptr,
         int error = EIO);
// Arms faults beside those armed already, counted on their own: an operation that two armings
// count fails when either is due, with the error of the one armed first.
void armAlso(const QString &folder, int failAt, Mode mode = Mode::Once, const char *operation = nullptr,
             int error = EIO);
// Stops failing and counting; returns how many operations the first arming counted.
int disarm();
bool armed();
// The operations that were failed, as "<operation> <path>".
QStringList failed();

} // namespace IoFaults

#endif // IOFAULTS_H
