// The per-user lock file of item creation.
#include "platform/keychain/CreationLock.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"

namespace OmbryKeychain {
namespace {

constexpr const char* fileName = "keychain.lock";
// Counts only when openat() creates the file; an existing one keeps its mode.
constexpr mode_t fileMode = 0600;

// $XDG_RUNTIME_DIR/ombry, made when missing, when it is the user's own private folder.
OmbryCommon::OwnedDescriptor openPrivateFolder() {
    const auto runtime = OmbryCommon::RuntimeFolder::session();
    if (!runtime) return {};
    return OmbryCommon::openPrivateFolder(*runtime, OmbryCommon::RuntimeFolder::ownName);
}

}  // namespace

std::optional<CreationLock> CreationLock::acquire() {
    const OmbryCommon::OwnedDescriptor folder = openPrivateFolder();
    if (!folder) return std::nullopt;
    // O_NOFOLLOW makes the open fail when the name is a symbolic link, and O_CLOEXEC keeps a
    // program started later from inheriting the descriptor and, with it, the lock.
    OmbryCommon::OwnedDescriptor descriptor(
        ::openat(folder.get(), fileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, fileMode));
    if (!descriptor) return std::nullopt;
    struct stat status {};
    // Checked on the open descriptor, not the path, so the file examined is the file locked. A
    // link count other than 1 means it has another name or none.
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_uid != ::geteuid() || status.st_nlink != 1) {
        return std::nullopt;
    }
    int locked;
    do {
        // Blocks until the holder lets go; a signal handler can interrupt the wait, which then
        // starts again.
        locked = ::flock(descriptor.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return std::nullopt;
    return CreationLock(std::move(descriptor));
}

}  // namespace OmbryKeychain
