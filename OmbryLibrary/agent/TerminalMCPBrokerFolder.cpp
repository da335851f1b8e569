#include "OmbryLibrary/agent/TerminalMCPBrokerFolder.h"

#include <acl/libacl.h>
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "platform/crypto/SystemRandom.h"

namespace OmbryLibrary {
namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr const char* runtimeSubfolder = "ombry";
constexpr std::string_view namePrefix = "ombry-mcp-";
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

int openFolder(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// $XDG_RUNTIME_DIR/ombry, open, when it passes the checks; -1 otherwise.
int openRuntimeFolder() {
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return -1;
    const int base = ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return -1;
    if (::mkdirat(base, runtimeSubfolder, privateFolderMode) != 0 && errno != EEXIST) {
        ::close(base);
        return -1;
    }
    const int folder = openFolder(base, runtimeSubfolder);
    ::close(base);
    if (folder >= 0 && !isPrivateFolder(folder)) {
        ::close(folder);
        return -1;
    }
    return folder;
}

std::optional<std::string> randomName() {
    std::string name = std::string(namePrefix) + std::to_string(::getpid()) + "-";
    const std::size_t length = name.size() + TerminalMCPBrokerFolder::randomCharacters;
    std::array<std::uint8_t, 32> bytes{};
    while (name.size() < length) {
        if (OmbryCrypto::SystemRandom::fill(bytes) != 0) return std::nullopt;
        for (std::uint8_t byte : bytes)
            if (byte < unbiasedLimit && name.size() < length)
                name.push_back(nameCharacters[byte % nameCharacters.size()]);
    }
    return name;
}

// Strips any access entries beyond the owner, group and other bits of 0700.
bool setMinimalAccess(int descriptor) {
    if (::fchmod(descriptor, privateFolderMode) != 0) return false;
    acl_t minimal = ::acl_from_mode(privateFolderMode);
    if (minimal == nullptr) return false;
    const bool set = ::acl_set_fd(descriptor, minimal) == 0;
    ::acl_free(minimal);
    return set;
}

}  // namespace

std::optional<TerminalMCPBrokerFolder> TerminalMCPBrokerFolder::make() {
    const int runtime = openRuntimeFolder();
    if (runtime < 0) return std::nullopt;
    std::error_code error;
    const std::string runtimePath =
        std::filesystem::canonical("/proc/self/fd/" + std::to_string(runtime), error).string();
    for (int attempt = 0; !error && attempt < maximumNameAttempts; ++attempt) {
        const auto name = randomName();
        if (!name) break;
        if (::mkdirat(runtime, name->c_str(), privateFolderMode) != 0) {
            if (errno == EEXIST) continue;
            break;
        }
        const int folder = openFolder(runtime, name->c_str());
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

TerminalMCPBrokerFolder::TerminalMCPBrokerFolder(TerminalMCPBrokerFolder&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

TerminalMCPBrokerFolder::~TerminalMCPBrokerFolder() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace OmbryLibrary
