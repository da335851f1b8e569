/* A full disk where the system lets a test mount no file system of its own: preloaded into the
 * program under test, it makes every write into a file opened for writing below one of the
 * folders of OMBRY_FULL_DISK_FOLDERS (absolute, separated by ':') fail with ENOSPC while the disk
 * is "full"; ombryFullDisk(1) fills it and ombryFullDisk(0) frees it (the program finds the
 * switch with dlsym). Reading, renaming and removing go on as on a real full disk. Only the
 * calls a store makes through the C library's entry points are caught: open, openat, creat and
 * the mkstemp family mark the descriptor, write, pwrite, writev, pwritev, fallocate and a
 * growing ftruncate on a marked descriptor fail, close unmarks it. */
#define _GNU_SOURCE
/* Its own definitions of open and the others, never the fortified inline wrappers. */
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum { markedDescriptors = 65536, folderListBytes = 4096 };

static atomic_char marked[markedDescriptors];
static atomic_int full;

void ombryFullDisk(int on) {
    atomic_store(&full, on != 0);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Whether the open descriptor names a file below one of the folders. */
static int belowTheFolders(int fd) {
    const char* folders = getenv("OMBRY_FULL_DISK_FOLDERS");
    if (!folders || fd < 0) return 0;
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    char list[folderListBytes];
    snprintf(list, sizeof list, "%s", folders);
    char* rest = list;
    for (char* folder = strsep(&rest, ":"); folder; folder = strsep(&rest, ":")) {
        const size_t size = strlen(folder);
        if (size > 0 && strncmp(path, folder, size) == 0 && path[size] == '/') return 1;
    }
    return 0;
}

static int opened(int fd, int flags) {
    if (fd >= 0 && fd < markedDescriptors)
        atomic_store(&marked[fd], (flags & (O_WRONLY | O_RDWR)) && belowTheFolders(fd));
    return fd;
}

static int refused(int fd) {
    if (fd < 0 || fd >= markedDescriptors || !atomic_load(&full) || !atomic_load(&marked[fd]))
        return 0;
    errno = ENOSPC;
    return 1;
}

static mode_t modeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? va_arg(arguments, mode_t)
                                                                      : 0;
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(REAL(open)(path, flags, mode), flags);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(REAL(open64)(path, flags, mode), flags);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(REAL(openat)(folder, path, flags, mode), flags);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return opened(REAL(openat64)(folder, path, flags, mode), flags);
}

int creat(const char* path, mode_t mode) {
    return opened(REAL(creat)(path, mode), O_WRONLY);
}

int creat64(const char* path, mode_t mode) {
    return opened(REAL(creat64)(path, mode), O_WRONLY);
}

int mkstemp(char* pattern) {
    return opened(REAL(mkstemp)(pattern), O_RDWR);
}

int mkstemp64(char* pattern) {
    return opened(REAL(mkstemp64)(pattern), O_RDWR);
}

int mkostemp(char* pattern, int flags) {
    return opened(REAL(mkostemp)(pattern, flags), O_RDWR);
}

int mkostemp64(char* pattern, int flags) {
    return opened(REAL(mkostemp64)(pattern, flags), O_RDWR);
}

int mkstemps(char* pattern, int suffix) {
    return opened(REAL(mkstemps)(pattern, suffix), O_RDWR);
}

int mkostemps(char* pattern, int suffix, int flags) {
    return opened(REAL(mkostemps)(pattern, suffix, flags), O_RDWR);
}

int close(int fd) {
    if (fd >= 0 && fd < markedDescriptors) atomic_store(&marked[fd], 0);
    return REAL(close)(fd);
}

ssize_t write(int fd, const void* bytes, size_t count) {
    if (count > 0 && refused(fd)) return -1;
    return REAL(write)(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    if (count > 0 && refused(fd)) return -1;
    return REAL(pwrite)(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
    if (count > 0 && refused(fd)) return -1;
    return REAL(pwrite64)(fd, bytes, count, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
    if (count > 0 && refused(fd)) return -1;
    return REAL(writev)(fd, pieces, count);
}

ssize_t pwritev(int fd, const struct iovec* pieces, int count, off_t offset) {
    if (count > 0 && refused(fd)) return -1;
    return REAL(pwritev)(fd, pieces, count, offset);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (refused(fd)) return -1;
    return REAL(fallocate)(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    if (fd >= 0 && fd < markedDescriptors && atomic_load(&full) && atomic_load(&marked[fd]))
        return ENOSPC;
    return REAL(posix_fallocate)(fd, offset, length);
}

static int growing(int fd, off64_t length) {
    struct stat status;
    return fstat(fd, &status) == 0 && length > status.st_size;
}

int ftruncate(int fd, off_t length) {
    if (growing(fd, length) && refused(fd)) return -1;
    return REAL(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    if (growing(fd, length) && refused(fd)) return -1;
    return REAL(ftruncate64)(fd, length);
}
