// The per-user lock file of item creation.
#include "platform/keychain/CreationLock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace OmbryKeychain {
namespace {

constexpr const char* folderName = "ombry";
constexpr const char* fileName = "keychain.lock";
constexpr mode_t folderMode = 0700;
constexpr mode_t fileMode = 0600;

// The descriptor of $XDG_RUNTIME_DIR/ombry, made when missing, when it is the user's own
// folder with no access for others; -1 otherwise.
int openPrivateFolder() {
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return -1;
    const int base = ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return -1;
    if (::mkdirat(base, folderName, folderMode) != 0 && errno != EEXIST) {
        ::close(base);
        return -1;
    }
    const int folder = ::openat(base, folderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(base);
    if (folder < 0) return -1;
    struct stat status {};
    if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & 077) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

}  // namespace

std::optional<CreationLock> CreationLock::acquire() {
    const int folder = openPrivateFolder();
    if (folder < 0) return std::nullopt;
    const int descriptor =
        ::openat(folder, fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode);
    ::close(folder);
    if (descriptor < 0) return std::nullopt;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || status.st_nlink != 1) {
        ::close(descriptor);
        return std::nullopt;
    }
    int locked;
    do {
        locked = ::flock(descriptor, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return CreationLock(descriptor);
}

CreationLock::CreationLock(CreationLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

CreationLock::~CreationLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace OmbryKeychain
