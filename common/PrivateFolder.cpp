// Making, judging and opening private folders.
#include "common/PrivateFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace OmbryCommon {

int makePrivateFolders(const std::filesystem::path& folder, std::filesystem::path* failedAt) {
    if (folder.empty()) return 0;  // the start of a relative path
    struct stat status {};
    // stat follows links, so a link to an existing folder counts as there.
    if (::stat(folder.c_str(), &status) == 0) return 0;
    const auto failed = [&](int error) {
        if (failedAt) *failedAt = folder;
        return error;
    };
    if (errno != ENOENT) return failed(errno);
    // The root is its own parent, which ends the recursion. With only /a present, /a/b/c makes b,
    // then c. A failure further up has already filled failedAt.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        if (const int error = makePrivateFolders(folder.parent_path(), failedAt)) return error;
    }
    // The umask trims mkdir's mode but not chmod's. EEXIST means someone else made the folder
    // since the stat, which counts as success.
    if (::mkdir(folder.c_str(), privateFolderMode) == 0) {
        if (::chmod(folder.c_str(), privateFolderMode) != 0) return failed(errno);
    } else if (errno != EEXIST) {
        return failed(errno);
    }
    return 0;
}

bool isPrivateFolder(const struct stat& status) {
    // Mode 0750 leaves 050 under the mask and is refused; 0700 leaves 0.
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && isPrivateFolder(status);
}

OwnedDescriptor openPrivateFolder(const std::filesystem::path& parent, const char* name) {
    const OwnedDescriptor base(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base) return {};
    if (::mkdirat(base.get(), name, privateFolderMode) != 0 && errno != EEXIST) return {};
    OwnedDescriptor folder(
        ::openat(base.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    // Judges the opened descriptor, not the name, so the folder checked is the one returned even
    // if the name is replaced meanwhile.
    if (!folder || ::fstat(folder.get(), &status) != 0 || !isPrivateFolder(status)) return {};
    return folder;
}

}  // namespace OmbryCommon
