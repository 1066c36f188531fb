// The C library's file calls, taken over for the whole process: each is counted when its file lies
// under the armed folder, and the one due to fail returns the armed error without being made.
// No system header that declares these functions is included here, so their declarations are
// this file's own (the C library's carry exception specifications and 64-bit aliases).
#include "IoFaultsState.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <dlfcn.h>
#include <sys/types.h>

// Only pointers to these pass through the wrappers, so incomplete declarations are enough.
struct iovec;
struct __dirstream;
struct stat;
struct stat64;
struct statx;

extern "C" {
// Not taken over here, so resolving a descriptor's path through /proc is never itself counted.
ssize_t readlink(const char *path, char *buffer, size_t size) noexcept;
}

namespace {

// The kernel's numbers, as fcntl.h has them on Linux.
constexpr int atCurrentFolder = -100; // AT_FDCWD
constexpr int createFlag = 0100;      // O_CREAT
// O_TMPFILE includes the directory bit, so all of its bits must be set, not just any one of them.
constexpr int tmpFileFlag = 020200000; // O_TMPFILE
constexpr int emptyPathFlag = 0x1000;  // AT_EMPTY_PATH
constexpr int lockCommands[] = {5, 6, 7, 36, 37, 38}; // F_GETLK, F_SETLK, F_SETLKW and the F_OFD_ ones

bool isLockCommand(int command)
{
    for (int lockCommand : lockCommands)
        if (command == lockCommand)
            return true;
    return false;
}

// The mode argument is present only when a file may be created; reading it from the variable
// arguments at any other time would read a value the caller never passed.
bool needsMode(int flags)
{
    return (flags & createFlag) != 0 || (flags & tmpFileFlag) == tmpFileFlag;
}

// RTLD_NEXT finds the next definition after this one, the C library's own; each wrapper looks it
// up once and keeps it in a function-local static.
template<typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// readlink does not end the text with a NUL, so the returned length bounds the string; a failed or
// empty read gives an empty path.
std::string linkTarget(const char *link)
{
    char buffer[4096];
    const ssize_t length = readlink(link, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

// For example, descriptor 7 reads the link "/proc/self/fd/7"; a socket or pipe yields a target
// that is not a path, so it lies under no armed folder.
std::string pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    return linkTarget(link);
}

// A relative path is joined onto the current folder or onto dirfd's folder without resolving "."
// or ".."; dirfd open on "/tmp/a" with path "b/c" gives "/tmp/a/b/c". A null path gives an empty
// string.
std::string absolutePath(int dirfd, const char *path)
{
    if (!path)
        return std::string();
    if (path[0] == '/')
        return path;
    const std::string folder = dirfd == atCurrentFolder ? linkTarget("/proc/self/cwd") : pathOfDescriptor(dirfd);
    return folder + "/" + path;
}

// True when the call must fail (errno is then EIO).
bool failsOnDescriptor(const char *operation, int fd)
{
    // The unlocked atomic check lets an unarmed process skip the /proc lookup on every call.
    if (!IoFaultsState::armed())
        return false;
    return IoFaultsState::count(operation, pathOfDescriptor(fd));
}

bool failsOnPath(const char *operation, int dirfd, const char *path)
{
    if (!IoFaultsState::armed())
        return false;
    return IoFaultsState::count(operation, absolutePath(dirfd, path));
}

// A status read of a path, or of the descriptor itself when the path is empty and the flags say so.
bool statFails(int dirfd, const char *path, int flags)
{
    if (!IoFaultsState::armed())
        return false;
    // With AT_EMPTY_PATH and an empty path the call concerns dirfd itself, so its own path is
    // counted rather than dirfd's folder joined with an empty name.
    if ((flags & emptyPathFlag) && path && !*path)
        return failsOnDescriptor("stat", dirfd);
    return failsOnPath("stat", dirfd, path);
}

// What a read due to fail returns: the armed error, or the file's end when armed without one.
ssize_t failedRead()
{
    // Relies on count() having just set errno to the due arming's error, so endOfFile, which is
    // zero, turns the failed read into an empty one.
    return errno == 0 ? 0 : -1;
}

// open, open64, openat and openat64 are one call on a 64-bit system: openat with the mode read
// only when the flags want one.
int openCounted(int dirfd, const char *path, int flags, va_list arguments)
{
    // open, open64 and openat all end here; the mode is always passed on, and it is zero when the
    // flags need none. An opening is counted under "open", which counts only when named, so by
    // default creating a file does not count as a change.
    static const auto next = real<int (*)(int, const char *, int, ...)>("openat");
    const mode_t mode = needsMode(flags) ? mode_t(va_arg(arguments, int)) : 0;
    // On failure errno already holds the armed error and the file is never opened.
    return failsOnPath("open", dirfd, path) ? -1 : next(dirfd, path, flags, mode);
}

} // namespace

extern "C" {

// Every read of a file under the folder has its path looked up while armed, but it is counted only
// when "read" is named.
ssize_t read(int fd, void *buffer, size_t size)
{
    static const auto next = real<ssize_t (*)(int, void *, size_t)>("read");
    return failsOnDescriptor("read", fd) ? failedRead() : next(fd, buffer, size);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    return failsOnDescriptor("read", fd) ? failedRead() : next(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    return failsOnDescriptor("read", fd) ? failedRead() : next(fd, buffer, size, offset);
}

ssize_t readv(int fd, const struct iovec *vector, int count)
{
    static const auto next = real<ssize_t (*)(int, const struct iovec *, int)>("readv");
    return failsOnDescriptor("read", fd) ? failedRead() : next(fd, vector, count);
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openCounted(atCurrentFolder, path, flags, arguments);
    va_end(arguments);
    return fd;
}

int openat(int dirfd, const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int fd = openCounted(dirfd, path, flags, arguments);
    va_end(arguments);
    return fd;
}

// The aliases share the same code, so an open64 is counted exactly as an open.
int open64(const char *path, int flags, ...) __attribute__((alias("open")));
int openat64(int dirfd, const char *path, int flags, ...) __attribute__((alias("openat")));

// The C library opens a folder for its listing without going through open().
__dirstream *opendir(const char *path)
{
    // A relative folder is resolved against the current folder; on failure the caller gets a null
    // stream with errno set.
    static const auto next = real<__dirstream *(*)(const char *)>("opendir");
    return failsOnPath("open", atCurrentFolder, path) ? nullptr : next(path);
}

int flock(int fd, int operation) noexcept
{
    static const auto next = real<int (*)(int, int)>("flock");
    return failsOnDescriptor("lock", fd) ? -1 : next(fd, operation);
}

// The argument is passed on as the C library's own fcntl reads it, whatever the command.
int fcntl(int fd, int command, ...)
{
    static const auto next = real<int (*)(int, int, ...)>("fcntl");
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    // Commands outside the lock list, such as reading descriptor flags, are never counted, and
    // because of the short-circuit their path is not even looked up.
    return isLockCommand(command) && failsOnDescriptor("lock", fd) ? -1 : next(fd, command, argument);
}

int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

// A relative path is taken against the current folder, as the C library itself does.
int truncate(const char *path, off_t length) noexcept
{
    static const auto next = real<int (*)(const char *, off_t)>("truncate");
    return failsOnPath("truncate", atCurrentFolder, path) ? -1 : next(path, length);
}

int truncate64(const char *path, off64_t length) noexcept
{
    static const auto next = real<int (*)(const char *, off64_t)>("truncate64");
    return failsOnPath("truncate", atCurrentFolder, path) ? -1 : next(path, length);
}

// With failAt 3 in Once mode, the third counted write under the folder returns -1 and the fourth
// goes through; in Persist mode the third and every later one fail.
ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>("write");
    return failsOnDescriptor("write", fd) ? -1 : next(fd, buffer, size);
}

ssize_t pwrite(int fd, const void *buffer, size_t size, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return failsOnDescriptor("write", fd) ? -1 : next(fd, buffer, size, offset);
}

ssize_t pwrite64(int fd, const void *buffer, size_t size, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return failsOnDescriptor("write", fd) ? -1 : next(fd, buffer, size, offset);
}

// Only the destination decides, counted as a write; the source descriptor is not counted.
ssize_t copy_file_range(int in, loff_t *inOffset, int out, loff_t *outOffset, size_t size, unsigned flags)
{
    static const auto next = real<ssize_t (*)(int, loff_t *, int, loff_t *, size_t, unsigned)>("copy_file_range");
    return failsOnDescriptor("write", out) ? -1 : next(in, inOffset, out, outOffset, size, flags);
}

int ftruncate(int fd, off_t length) noexcept
{
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    return failsOnDescriptor("truncate", fd) ? -1 : next(fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept
{
    static const auto next = real<int (*)(int, off64_t)>("ftruncate64");
    return failsOnDescriptor("truncate", fd) ? -1 : next(fd, length);
}

// fsync and fdatasync both count as "flush", sharing one sequence of numbers.
int fsync(int fd)
{
    static const auto next = real<int (*)(int)>("fsync");
    return failsOnDescriptor("flush", fd) ? -1 : next(fd);
}

int fdatasync(int fd)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    return failsOnDescriptor("flush", fd) ? -1 : next(fd);
}

int rename(const char *from, const char *to) noexcept
{
    static const auto next = real<int (*)(const char *, const char *)>("rename");
    // Only the source path decides, so renaming a file from outside into the armed folder is not
    // counted, while renaming one out of it is.
    return failsOnPath("rename", atCurrentFolder, from) ? -1 : next(from, to);
}

int renameat(int fromDir, const char *from, int toDir, const char *to) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *)>("renameat");
    return failsOnPath("rename", fromDir, from) ? -1 : next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, const char *, unsigned)>("renameat2");
    return failsOnPath("rename", fromDir, from) ? -1 : next(fromDir, from, toDir, to, flags);
}

int unlink(const char *path) noexcept
{
    static const auto next = real<int (*)(const char *)>("unlink");
    return failsOnPath("remove", atCurrentFolder, path) ? -1 : next(path);
}

// A folder removed through unlinkat counts as "remove", the same as a file.
int unlinkat(int dirfd, const char *path, int flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, int)>("unlinkat");
    return failsOnPath("remove", dirfd, path) ? -1 : next(dirfd, path, flags);
}

int rmdir(const char *path) noexcept
{
    static const auto next = real<int (*)(const char *)>("rmdir");
    return failsOnPath("remove", atCurrentFolder, path) ? -1 : next(path);
}

// The flags are zero, so the path is always joined onto the current folder when it is relative.
int stat(const char *path, struct stat *buffer) noexcept
{
    static const auto next = real<int (*)(const char *, struct stat *)>("stat");
    return statFails(atCurrentFolder, path, 0) ? -1 : next(path, buffer);
}

int stat64(const char *path, struct stat64 *buffer) noexcept
{
    static const auto next = real<int (*)(const char *, struct stat64 *)>("stat64");
    return statFails(atCurrentFolder, path, 0) ? -1 : next(path, buffer);
}

int lstat(const char *path, struct stat *buffer) noexcept
{
    static const auto next = real<int (*)(const char *, struct stat *)>("lstat");
    return statFails(atCurrentFolder, path, 0) ? -1 : next(path, buffer);
}

int lstat64(const char *path, struct stat64 *buffer) noexcept
{
    static const auto next = real<int (*)(const char *, struct stat64 *)>("lstat64");
    return statFails(atCurrentFolder, path, 0) ? -1 : next(path, buffer);
}

// The descriptor's own path is counted, so a status read of an open file under the folder counts
// even when its name has changed since it was opened.
int fstat(int fd, struct stat *buffer) noexcept
{
    static const auto next = real<int (*)(int, struct stat *)>("fstat");
    return failsOnDescriptor("stat", fd) ? -1 : next(fd, buffer);
}

int fstat64(int fd, struct stat64 *buffer) noexcept
{
    static const auto next = real<int (*)(int, struct stat64 *)>("fstat64");
    return failsOnDescriptor("stat", fd) ? -1 : next(fd, buffer);
}

// The caller's flags are passed to statFails so that an empty path with AT_EMPTY_PATH counts
// against the descriptor.
int fstatat(int dirfd, const char *path, struct stat *buffer, int flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, struct stat *, int)>("fstatat");
    return statFails(dirfd, path, flags) ? -1 : next(dirfd, path, buffer, flags);
}

int fstatat64(int dirfd, const char *path, struct stat64 *buffer, int flags) noexcept
{
    static const auto next = real<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    return statFails(dirfd, path, flags) ? -1 : next(dirfd, path, buffer, flags);
}

int statx(int dirfd, const char *path, int flags, unsigned int mask, struct statx *buffer) noexcept
{
    static const auto next = real<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    return statFails(dirfd, path, flags) ? -1 : next(dirfd, path, flags, mask, buffer);
}

// Each folder made under the armed one counts once, so a call that makes several nested folders
// counts once for each of them.
int mkdir(const char *path, mode_t mode) noexcept
{
    static const auto next = real<int (*)(const char *, mode_t)>("mkdir");
    return failsOnPath("mkdir", atCurrentFolder, path) ? -1 : next(path, mode);
}

} // extern "C"
