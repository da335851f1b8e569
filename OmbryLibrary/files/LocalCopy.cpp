// Exclusive copies of files, links and folders into a local folder.
#include "OmbryLibrary/files/LocalCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <vector>

#include "OmbryLibrary/sftp/TransferItem.h"
#include "OmbryLibrary/sftp/TransferNames.h"
#include "common/OwnedDescriptor.h"

namespace OmbryLibrary::LocalCopy {
namespace {

constexpr std::size_t copyBlock = 1 << 20;

[[noreturn]] void fail(int error) {
    throw std::system_error(error, std::generic_category());
}

std::string sentence(FailureCase failureCase, const std::string& name) {
    switch (failureCase) {
        case FailureCase::intoItself:
            return name + " cannot be copied into itself or one of its own folders.";
        case FailureCase::tooDeep:
            return name + " holds too many nested folders to copy.";
        case FailureCase::namesTaken:
            return "No free name was found for a copy of " + name + ".";
    }
    return name;
}

struct stat lstatOf(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) fail(errno);
    return status;
}

void copyFile(const std::filesystem::path& source, const std::filesystem::path& destination,
              mode_t mode, bool& created) {
    const OmbryCommon::OwnedDescriptor from(
        ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!from) fail(errno);
    const OmbryCommon::OwnedDescriptor to(::open(
        destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!to) fail(errno);
    created = true;
    std::vector<char> block(copyBlock);
    while (true) {
        const ssize_t count = ::read(from.get(), block.data(), block.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) fail(errno);
        if (count == 0) return;
        ssize_t written = 0;
        while (written < count) {
            const ssize_t step = ::write(to.get(), block.data() + written,
                                         static_cast<std::size_t>(count - written));
            if (step < 0 && errno == EINTR) continue;
            if (step <= 0) fail(step < 0 ? errno : EIO);
            written += step;
        }
    }
}

std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) fail(errno);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// created: set once the top item exists, so only a taken top name is retried under another.
void copyTree(const std::filesystem::path& source, const std::filesystem::path& destination,
              std::size_t depth, const std::string& topName, bool& created) {
    const struct stat status = lstatOf(source);
    if (S_ISDIR(status.st_mode)) {
        if (depth >= maximumDepth) throw Failure(FailureCase::tooDeep, topName);
        if (::mkdir(destination.c_str(), (status.st_mode & 0777) | 0700) != 0) fail(errno);
        created = true;
        for (const auto& name : entriesOf(source))
            copyTree(source / name, destination / name, depth + 1, topName, created);
        ::chmod(destination.c_str(), status.st_mode & 0777);
    } else if (S_ISREG(status.st_mode)) {
        copyFile(source, destination, status.st_mode, created);
    } else if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(source, error);
        if (error) throw std::system_error(error);
        if (::symlink(target.c_str(), destination.c_str()) != 0) fail(errno);
        created = true;
    } else if (depth == 0) {
        fail(EINVAL);  // a device, pipe or socket is no file to copy
    }
}

}  // namespace

Failure::Failure(FailureCase failureCase, std::string name)
    : CaseFailure(failureCase), text_(sentence(failureCase, name)) {}

bool isInside(const std::filesystem::path& destinationFolder, const std::filesystem::path& source) {
    std::error_code error;
    const auto resolvedSource = std::filesystem::canonical(source, error);
    if (error) return false;
    const auto resolvedFolder = std::filesystem::weakly_canonical(destinationFolder, error);
    if (error) return false;
    const auto [sourceEnd, folderAt] = std::mismatch(resolvedSource.begin(), resolvedSource.end(),
                                                     resolvedFolder.begin(), resolvedFolder.end());
    return sourceEnd == resolvedSource.end();
}

std::filesystem::path copyItem(const std::filesystem::path& source,
                               const std::filesystem::path& folder) {
    const std::string name = lastPathComponent(source.string());
    const struct stat status = lstatOf(source);
    if (S_ISDIR(status.st_mode) && isInside(folder, source))
        throw Failure(FailureCase::intoItself, name);
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        std::filesystem::path destination = folder / name;
        struct stat existing {};
        if (::lstat(destination.c_str(), &existing) == 0)
            destination = TransferNames::uniqueLocalURL(destination.string());
        bool created = false;
        try {
            copyTree(source, destination, 0, name, created);
            return destination;
        } catch (const std::system_error& error) {
            if (created || error.code() != std::errc::file_exists) throw;
        }
    }
    throw Failure(FailureCase::namesTaken, name);
}

}  // namespace OmbryLibrary::LocalCopy
