// Reading, writing and moving aside the SSH hosts file.
#include "OmbryLibrary/ssh/HostProfileFile.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "OmbryLibrary/ssh/HostProfileCoding.h"
#include "OmbryLibrary/ssh/PrettyJSON.h"
#include "OmbryLibrary/ssh/WholeSecondDate.h"
#include "common/OwnedDescriptor.h"
#include "common/PrivateFile.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace {

using Failure = HostProfileStoreFailure;

HostProfileFile::Stamp stampOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::string reason(int error) { return std::strerror(error); }

// Makes the missing folders above the file, each 0700; existing folders keep their bits.
void createFolders(const std::filesystem::path& folder) {
    std::filesystem::path failedAt;
    if (const int error = OmbryCommon::makePrivateFolders(folder, &failedAt))
        throw Failure(Failure::Case::folderNotCreated,
                      fmt::format("The folder {} could not be created: {}.", failedAt.string(),
                                  reason(error)));
}

// Renames without replacing: false with EEXIST when the new name is taken.
bool renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL) return false;
    // A file system without exclusive renames: look first.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

HostProfileFile::Contents HostProfileFile::read() const {
    Contents contents;
    const auto unreadable = [&](int error) {
        return Failure(Failure::Case::unreadable,
                       fmt::format("The SSH hosts file {} could not be read: {}.", path_.string(), reason(error)));
    };
    const auto tooLarge = [&] {
        return Failure(Failure::Case::tooLarge,
                       fmt::format("The SSH hosts file {} is larger than {} MiB.", path_.string(), maximumSize >> 20));
    };
    // Non-blocking, so a FIFO put in the file's place opens at once and is refused below.
    OmbryCommon::OwnedDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int error = errno;
        // Nothing there, or a file where a folder of the path should be: no file.
        if (error == ENOENT || error == ENOTDIR) return contents;
        contents.stamp = stamp();
        contents.problem = unreadable(error);
        return contents;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        contents.problem = unreadable(errno);
        return contents;
    }
    contents.stamp = stampOf(info);
    if (!S_ISREG(info.st_mode)) {
        contents.problem = Failure(Failure::Case::notARegularFile,
                                   fmt::format("The SSH hosts file {} is not a regular file.", path_.string()));
        return contents;
    }
    if (static_cast<std::uint64_t>(info.st_size) > maximumSize) {
        contents.problem = tooLarge();
        return contents;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            contents.problem = unreadable(errno);
            return contents;
        }
        if (n == 0) break;
        if (bytes.size() + static_cast<std::size_t>(n) > maximumSize) {
            contents.problem = tooLarge();
            return contents;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    std::optional<std::vector<HostProfile>> hosts;
    if (json.is_object() && json.contains("version") && wholeNumber(json["version"]) && json.contains("hosts"))
        hosts = decodeHostProfiles(json["hosts"]);
    if (!hosts) {
        contents.problem = Failure(Failure::Case::undecodable,
                                   fmt::format("The SSH hosts file {} is not a valid list of hosts.", path_.string()));
        return contents;
    }
    contents.hosts = std::move(*hosts);
    return contents;
}

std::optional<HostProfileFile::Stamp> HostProfileFile::stamp() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) return std::nullopt;
    return stampOf(info);
}

HostProfileFile::Stamp HostProfileFile::write(std::string_view bytes) const {
    const auto notWritten = [&](int error) {
        return Failure(Failure::Case::notWritten,
                       fmt::format("The SSH hosts could not be saved to {}: {}.", path_.string(), reason(error)));
    };
    createFolders(path_.parent_path());
    struct stat info {};
    if (const int error = OmbryCommon::writePrivateFile(path_, bytes, {}, &info))
        throw notWritten(error);
    return stampOf(info);
}

std::filesystem::path HostProfileFile::moveAside(std::chrono::system_clock::time_point now) const {
    const std::string base = path_.string() + ".unreadable-" + compactWholeSecondDate(now);
    for (int attempt = 1; attempt <= maximumAsideNames; ++attempt) {
        const std::filesystem::path aside = attempt == 1 ? base : fmt::format("{}-{}", base, attempt);
        if (!renameNoReplace(path_, aside)) {
            if (errno == EEXIST) continue;
            throw Failure(Failure::Case::notMovedAside,
                          fmt::format("The unreadable SSH hosts file {} could not be moved aside: {}.", path_.string(),
                                      reason(errno)));
        }
        struct stat info {};
        if (::lstat(aside.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)))
            ::chmod(aside.c_str(), 0600);
        return aside;
    }
    throw Failure(Failure::Case::notMovedAside,
                  fmt::format("The unreadable SSH hosts file {} could not be moved aside: every name for it is taken.",
                              path_.string()));
}

std::string HostProfileFile::encode(const std::vector<HostProfile>& sortedHosts) {
    nlohmann::json file = nlohmann::json::object();
    file["hosts"] = nlohmann::json::array();
    for (const auto& host : sortedHosts) file["hosts"].push_back(encodeHostProfile(host));
    file["version"] = fileVersion;
    return prettyJSON(file);
}

}  // namespace OmbryLibrary
