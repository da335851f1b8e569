#include "platform/codesign/StaticCode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <map>

#include "common/Locked.h"
#include "common/OwnedDescriptor.h"

namespace OmbryCodeSign {

namespace {

// What tells that a file's bytes may have changed since it was read.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::int64_t changed = 0;   // nanoseconds

    static FileStamp of(const struct stat& status) {
        const auto nanoseconds = [](const timespec& time) {
            return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
        };
        return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                static_cast<std::int64_t>(status.st_size), nanoseconds(status.st_mtim),
                nanoseconds(status.st_ctim)};
    }
    bool operator==(const FileStamp&) const = default;
};

// Files found valid, by path: their stamp when they were read and the anchor they matched.
struct VerifiedFile {
    FileStamp stamp;
    CodeDigest anchor;
};
using VerifiedFiles = OmbryCommon::Locked<std::map<std::string, VerifiedFile>>;

VerifiedFiles& verifiedFiles() {
    static auto* files = new VerifiedFiles();  // never destroyed: checks may run at exit
    return *files;
}

}  // namespace

StaticCode::Validity StaticCode::checkValidity(const std::string& path, const CodeDigest& anchor,
                                               KnownProgram* verified) {
    if (path.empty() || path.find('\0') != std::string::npos) return Validity::unreadable;
    const OmbryCommon::OwnedDescriptor file(
        ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) return Validity::unreadable;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return Validity::unreadable;
    if (!S_ISREG(status.st_mode)) return Validity::notRegularFile;
    if (status.st_uid != ::geteuid() && status.st_uid != 0) return Validity::wrongOwner;
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Validity::writableByOthers;
    if ((status.st_mode & S_IXUSR) == 0) return Validity::notExecutable;
    const FileStamp stamp = FileStamp::of(status);
    const bool known = verifiedFiles().withLock([&](auto& files) {
        const auto found = files.find(path);
        return found != files.end() && found->second.stamp == stamp &&
               found->second.anchor == anchor;
    });
    if (!known) {
        const auto digest = CodeDigest::ofDescriptor(file.get());
        if (!digest) return Validity::unreadable;
        if (*digest != anchor) return Validity::digestMismatch;
        // Stamped as it was before the read: a write during the read changes the stamp.
        verifiedFiles().withLock([&](auto& files) { files[path] = {stamp, anchor}; });
    }
    if (verified != nullptr) *verified = {stamp.device, stamp.inode, anchor};
    return Validity::valid;
}

}  // namespace OmbryCodeSign
