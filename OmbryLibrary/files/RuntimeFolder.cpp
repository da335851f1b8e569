// The per-user runtime folder and its privacy check.
#include "OmbryLibrary/files/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace OmbryLibrary::RuntimeFolder {
namespace {

constexpr mode_t privateMode = 0700;

}  // namespace

std::filesystem::path path() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty or relative value is passed over as if unset, so the result does not depend on the
    // working directory.
    if (runtime && runtime[0] == '/') return std::filesystem::path(runtime) / "ombry";
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) temporary = "/tmp";
    // The effective user id keeps users apart in a shared folder and is the same id
    // isPrivateFolder() compares with the owner.
    return temporary / ("ombry-" + std::to_string(::geteuid()));
}

bool make(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    struct stat status {};
    // lstat() does not follow links, so even a dangling link counts as existing.
    if (::lstat(folder.c_str(), &status) == 0) return true;  // isPrivateFolder() judges it
    // Parents are made first; the comparison ends the recursion at "/", which is its own parent.
    if (folder.has_parent_path() && folder.parent_path() != folder && !make(folder.parent_path()))
        return false;
    // EEXIST means that someone made the folder after the lstat() above.
    return ::mkdir(folder.c_str(), privateMode) == 0 || errno == EEXIST;
}

bool isPrivateFolder(const std::filesystem::path& folder) {
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace OmbryLibrary::RuntimeFolder
