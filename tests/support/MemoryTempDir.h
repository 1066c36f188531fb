#ifndef MEMORYTEMPDIR_H
#define MEMORYTEMPDIR_H

#include <QString>

// The template of a temporary folder in a memory file system where the machine has one (/dev/shm
// as tmpfs), else in the system's temporary folder. For tests of the disk-error layer whose many
// saves would otherwise spend their time waiting for the disk's flushes, which they do not test.
QString memoryTempDirTemplate();

#endif // MEMORYTEMPDIR_H
