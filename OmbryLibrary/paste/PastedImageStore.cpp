// Writing and pruning pasted images through one descriptor of their folder.
#include "OmbryLibrary/paste/PastedImageStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "ai-core/base/UUID.h"
#include "common/OwnedDescriptor.h"
#include "common/PrivateFolder.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
// Given to openat when the file is created, so there is no moment at which others could read the
// image.
constexpr mode_t privateFileMode = 0600;
constexpr std::size_t randomPartLength = 8;

// Refuses anything but a directory, and refuses a symbolic link in the last part of the path;
// links in earlier parts are still followed. Close-on-exec keeps the descriptor out of programs
// started later.
OmbryCommon::OwnedDescriptor openFolder(const fs::path& folder) {
    return OmbryCommon::OwnedDescriptor(
        ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool isPrivate(int folder) {
    struct stat info {};
    // Asks about the open descriptor and not the path, so the answer concerns the very folder that
    // the later calls write to, even if the path is changed meanwhile.
    return ::fstat(folder, &info) == 0 && OmbryCommon::isPrivateFolder(info);
}

// Adds the seconds and nanoseconds first and then converts, so the fraction is kept as far as the
// system clock's own unit can hold it.
std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Both ends of the name must fit. pruneFolder deletes nothing that fails this test, so other files
// in the folder are left alone.
bool isImageName(std::string_view name) {
    return name.starts_with(PastedImageStore::namePrefix) &&
           name.ends_with(PastedImageStore::nameSuffix);
}

void pruneFolder(int folder, std::chrono::system_clock::time_point now) {
    // closedir closes the descriptor given to fdopendir, so the listing works on a duplicate and
    // the caller's folder stays open for the calls that follow.
    OmbryCommon::OwnedDescriptor listed(::dup(folder));
    if (!listed) return;
    DIR* entries = ::fdopendir(listed.get());
    if (!entries) return;
    // The directory stream owns the descriptor from here on; without the release it would be
    // closed twice. On the failure path above, listed still owns it and closes it.
    listed.release();
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!isImageName(name)) continue;
        struct stat info {};
        // Without following links, so a link is judged by its own age and not by that of its
        // target. An entry that cannot be examined is skipped.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A file of exactly maximumAge stays, and so does one dated in the future, since its age
        // is negative.
        if (now - modificationTime(info) > PastedImageStore::maximumAge)
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

std::string fileName(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Eight digits, a hyphen, six digits and the final null fill the 16 characters exactly; a
    // longer format needs a larger buffer.
    char stamp[16] = {};
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // Tells apart images pasted within the same second, for which the time stamp is equal.
    std::string random = VarekAICore::UUID::random().text().substr(0, randomPartLength);
    // The unsigned parameter matters: tolower is undefined for negative values other than EOF.
    std::transform(random.begin(), random.end(), random.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The prefix and suffix must be the ones isImageName tests, or pruneFolder would never find
    // these files again.
    return std::string(PastedImageStore::namePrefix) + stamp + "-" + random +
           std::string(PastedImageStore::nameSuffix);
}

// write may take fewer bytes than offered, so the loop carries on with the rest: if 60 of 100
// bytes are taken, 40 remain. A call interrupted by a signal is repeated. Empty data succeeds
// without a write.
bool writeAll(int fd, std::span<const std::byte> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

const char* PastedImageStore::Failure::what() const noexcept {
    switch (failureCase()) {
        case FailureCase::tooLarge:
            return "The image is larger than 50 MB. Nothing was pasted.";
        case FailureCase::unsafeDirectory:
            return "The pasted-images folder is not private. Nothing was pasted.";
        case FailureCase::writeFailed:
            return "The image could not be saved. Nothing was pasted.";
    }
    return "The image could not be saved. Nothing was pasted.";
}

fs::path PastedImageStore::defaultDirectory(std::string_view applicationId) {
    fs::path caches;
    // A variable that is unset, empty or relative is passed over, first for XDG_CACHE_HOME and
    // then for HOME, so that the cache never depends on the current directory. The temporary
    // folder is the last resort.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && fs::path(xdg).is_absolute())
        caches = xdg;
    else if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        caches = fs::path(home) / ".cache";
    else
        caches = fs::temp_directory_path();
    return caches / applicationId / "Pasted Images";
}

fs::path PastedImageStore::write(std::span<const std::byte> data, Clock::time_point now) const {
    // Tested before the disk is touched; an image of exactly maximumBytes is accepted.
    if (data.size() > maximumBytes) throw Failure(FailureCase::tooLarge);
    // A step that fails shows in the check below.
    OmbryCommon::makePrivateFolders(directory_);
    const OmbryCommon::OwnedDescriptor folder = openFolder(directory_);
    if (!folder || !isPrivate(folder.get())) throw Failure(FailureCase::unsafeDirectory);
    // Runs only after the folder has passed the privacy check, and before the new file exists.
    // Pruning reports no errors, so it cannot stop the paste.
    pruneFolder(folder.get(), now);

    const std::string name = fileName(now);
    // Created relative to the checked descriptor. O_EXCL makes an existing name fail instead of
    // being overwritten.
    OmbryCommon::OwnedDescriptor file(::openat(folder.get(), name.c_str(),
                                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                               privateFileMode));
    if (!file) throw Failure(FailureCase::writeFailed);
    const bool written = writeAll(file.get(), data);
    // Closed even after a failed write, and before the result is judged, because close can be the
    // first call to report a write error. The release keeps the destructor from closing the
    // descriptor again.
    const bool closed = ::close(file.release()) == 0;
    // Removes the incomplete file before throwing, so a caller never finds a partial image under a
    // valid name.
    if (!written || !closed) {
        ::unlinkat(folder.get(), name.c_str(), 0);
        throw Failure(FailureCase::writeFailed);
    }
    return directory_ / name;
}

void PastedImageStore::prune(Clock::time_point now) const {
    const OmbryCommon::OwnedDescriptor folder = openFolder(directory_);
    // A folder that is missing or cannot be opened means there is nothing to prune; unlike
    // write(), this neither creates the folder nor throws a Failure.
    if (folder) pruneFolder(folder.get(), now);
}

}  // namespace OmbryLibrary
