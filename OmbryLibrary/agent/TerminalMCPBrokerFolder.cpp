/*
 * Creates the folder that holds the broker's socket and clears away those of processes that have
 * ended. Both paths open and check the runtime folder first, then work relative to that
 * descriptor. The process id written into each name by randomName() is what ownerOf() reads back
 * during the sweep, so the two must keep the same format.
 */
#include "OmbryLibrary/agent/TerminalMCPBrokerFolder.h"

#include <acl/libacl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "OmbryLibrary/agent/TerminalMCPBroker.h"
#include "OmbryLibrary/files/AbandonedSocket.h"
#include "common/PrivateFolder.h"
#include "common/RuntimeFolder.h"
#include "platform/crypto/SystemRandom.h"

namespace OmbryLibrary {
namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr std::string_view namePrefix = "ombry-mcp-";
constexpr const char* socketEntry = TerminalMCPBroker::socketName;
constexpr std::string_view nameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Random bytes at or above this are drawn again, so every character is equally likely.
constexpr unsigned unbiasedLimit = 256 - 256 % nameCharacters.size();

// Owned by the real user, mode exactly 0700, a folder, no extended ACL.
bool isPrivateFolder(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 07777) == privateFolderMode && ::acl_extended_fd(descriptor) == 0;
}

// A symbolic link or anything other than a folder under this name fails to open instead of being
// followed.
int openFolder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// $XDG_RUNTIME_DIR/ombry, open, when it passes the checks (mode exactly 0700, no extended ACL
// too); -1 otherwise.
int openRuntimeFolder() {
    const auto runtime = OmbryCommon::RuntimeFolder::session();
    if (!runtime) return -1;
    OmbryCommon::OwnedDescriptor folder =
        OmbryCommon::openPrivateFolder(*runtime, OmbryCommon::RuntimeFolder::ownName);
    if (!folder || !isPrivateFolder(folder.get())) return -1;
    // The caller now owns the descriptor and has to close it.
    return folder.release();
}

// For process 4321 the fixed part "ombry-mcp-4321-" has 15 characters and the finished name 23. No
// name is given when the random source fails.
std::optional<std::string> randomName() {
    std::string name = std::string(namePrefix) + std::to_string(::getpid()) + "-";
    const std::size_t length = name.size() + TerminalMCPBrokerFolder::randomCharacters;
    std::array<std::uint8_t, 32> bytes{};
    while (name.size() < length) {
        if (OmbryCrypto::SystemRandom::fill(bytes) != 0) return std::nullopt;
        // With 62 characters the limit is 248: byte 250 is skipped, byte 64 gives index 2, "C". If
        // skipped bytes leave the name short, the outer loop draws 32 more.
        for (std::uint8_t byte : bytes)
            if (byte < unbiasedLimit && name.size() < length)
                name.push_back(nameCharacters[byte % nameCharacters.size()]);
    }
    return name;
}

// Strips any access entries beyond the owner, group and other bits of 0700.
bool setMinimalAccess(int descriptor) {
    // The umask may have cut bits from the mode given to mkdirat(), so the mode is set again
    // before the access list is replaced.
    if (::fchmod(descriptor, privateFolderMode) != 0) return false;
    acl_t minimal = ::acl_from_mode(privateFolderMode);
    if (minimal == nullptr) return false;
    const bool set = ::acl_set_fd(descriptor, minimal) == 0;
    ::acl_free(minimal);
    return set;
}

// The process id of a name make() would give ("ombry-mcp-" pid "-" random characters).
std::optional<pid_t> ownerOf(std::string_view name) {
    // In "ombry-mcp-4321-aB3dE6gH" the suffix is 9 long, so the dash must be at 23 - 9 = 14. The
    // length test leaves room for at least one character of process id.
    const std::size_t suffix = 1 + TerminalMCPBrokerFolder::randomCharacters;
    if (name.size() <= namePrefix.size() + suffix || name[name.size() - suffix] != '-') {
        return std::nullopt;
    }
    const auto random = name.substr(name.size() - suffix + 1);
    if (random.find_first_not_of(nameCharacters) != std::string_view::npos) return std::nullopt;
    return AbandonedSocket::ownerInName(name, namePrefix, name.substr(name.size() - suffix));
}

// The name, type, owner and ended process are all required before the socket is looked at; a
// failure in any of them keeps the folder.
bool isAbandonedFolder(int runtime, const std::string& runtimePath, const std::string& name) {
    const auto owner = ownerOf(name);
    struct stat status {};
    if (!owner || ::fstatat(runtime, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(status.st_mode) || status.st_uid != ::getuid() ||
        !AbandonedSocket::processEnded(*owner)) {
        return false;
    }
    const std::string socket = runtimePath + "/" + name + "/" + socketEntry;
    struct stat socketStatus {};
    // A folder whose socket cannot be found counts as abandoned, as its process is already known
    // to have ended.
    return ::lstat(socket.c_str(), &socketStatus) != 0 || AbandonedSocket::isAbandoned(socket, *owner);
}

}  // namespace

void TerminalMCPBrokerFolder::sweepAbandoned() {
    const int runtime = openRuntimeFolder();
    if (runtime < 0) return;
    std::error_code error;
    // Resolves the open descriptor back to a real path, because the socket checks take a path and
    // not a descriptor.
    const std::string runtimePath =
        std::filesystem::canonical("/proc/self/fd/" + std::to_string(runtime), error).string();
    // fdopendir() takes over the descriptor it is given and closedir() closes it, so a duplicate
    // is listed and the original stays usable for the calls below.
    const int listing = ::dup(runtime);
    DIR* entries = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (entries == nullptr || error) {
        if (entries != nullptr) ::closedir(entries);
        else if (listing >= 0) ::close(listing);
        ::close(runtime);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        if (!isAbandonedFolder(runtime, runtimePath, name)) continue;
        const int folder = openFolder(runtime, name.c_str());
        if (folder < 0) continue;
        ::unlinkat(folder, socketEntry, 0);
        ::close(folder);
        ::unlinkat(runtime, name.c_str(), AT_REMOVEDIR);  // only when nothing else is inside
    }
    ::closedir(entries);
    ::close(runtime);
}

std::optional<TerminalMCPBrokerFolder> TerminalMCPBrokerFolder::make() {
    const int runtime = openRuntimeFolder();
    if (runtime < 0) return std::nullopt;
    std::error_code error;
    const std::string runtimePath =
        std::filesystem::canonical("/proc/self/fd/" + std::to_string(runtime), error).string();
    // When the path could not be resolved the loop is not entered, and the function ends with
    // nothing made.
    for (int attempt = 0; !error && attempt < maximumNameAttempts; ++attempt) {
        const auto name = randomName();
        if (!name) break;
        if (::mkdirat(runtime, name->c_str(), privateFolderMode) != 0) {
            // Only a taken name is worth another try; other errors would not change with a new
            // name.
            if (errno == EEXIST) continue;
            break;
        }
        const int folder = openFolder(runtime, name->c_str());
        // The access is set and then read back from the same descriptor, which on success passes
        // to the returned object.
        if (folder >= 0 && setMinimalAccess(folder) && isPrivateFolder(folder)) {
            ::close(runtime);
            return TerminalMCPBrokerFolder(runtimePath + "/" + *name, folder);
        }
        if (folder >= 0) ::close(folder);
        ::unlinkat(runtime, name->c_str(), AT_REMOVEDIR);
        break;
    }
    ::close(runtime);
    return std::nullopt;
}

}  // namespace OmbryLibrary
