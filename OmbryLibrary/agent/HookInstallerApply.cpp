// Reading a settings file safely and applying a reviewed plan: the before-text check, the
// private backup, and the atomic write that keeps the file's mode.
#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "OmbryLibrary/agent/AgentFiles.h"
#include "OmbryLibrary/agent/HookInstaller.h"
#include "OmbryLibrary/config/UserFile.h"
#include "ai-core/base/UnicodeText.h"
#include "common/PrivateFile.h"

namespace OmbryLibrary {
namespace {

namespace fs = std::filesystem;
using Failure = HookInstaller::Failure;

[[noreturn]] void throwSystem(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// The file a settings path stands for: a symbolic link is followed to its target, so the link
// stays a link. A link to nothing is refused.
fs::path writtenFile(const fs::path& file) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
    const auto target = fs::canonical(file, error);
    if (error) throw Failure::unsafeFile("a symbolic link to nothing");
    return target;
}

// Every byte, retrying short writes.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

constexpr std::string_view backupInfix = ".ombry-backup-";

// Made new with O_EXCL and mode 0600 before a byte goes in: a backup can hold API keys and is
// never readable by others, not even for a moment. An existing backup is never replaced: a name
// taken within the same second gets "-2" up to "-100". When no backup can be made the apply fails
// before the settings file is touched. The backup is named after the file the user named and
// sits beside it, so a linked settings file leaves no copy in the folder the link points into.
fs::path backUp(const fs::path& named, std::string_view bytes,
                std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const std::string stamped = named.filename().string() + std::string(backupInfix) +
                                fmt::format("{:%Y%m%d-%H%M%S}", local);
    fs::path backup;
    int descriptor = -1;
    for (int attempt = 1; attempt <= HookInstaller::maximumBackupsPerSecond; ++attempt) {
        backup = named.parent_path() /
                 (attempt == 1 ? stamped : stamped + "-" + std::to_string(attempt));
        descriptor =
            ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0 || errno != EEXIST) break;
    }
    if (descriptor < 0) throwSystem("cannot create the backup", backup);
    if (::fchmod(descriptor, 0600) != 0 || !writeAll(descriptor, bytes) ||
        ::fsync(descriptor) != 0) {
        const int failure = errno;
        ::close(descriptor);
        (void)::unlink(backup.c_str());
        errno = failure;
        throwSystem("cannot write the backup", backup);
    }
    ::close(descriptor);
    return backup;
}

// A backup's place in time from its name: the stamp "yyyyMMdd-HHmmss" and the number of the
// second ("-2" and on; 1 for none). None for a name that is not a backup of the file.
std::optional<std::pair<std::string, int>> backupOrder(std::string_view name,
                                                       std::string_view fileName) {
    constexpr std::size_t stampLength = 15;
    const std::string prefix = std::string(fileName) + std::string(backupInfix);
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.size() < stampLength || name[8] != '-') return std::nullopt;
    const std::string_view stamp = name.substr(0, stampLength);
    for (std::size_t index = 0; index < stampLength; ++index)
        if (index != 8 && (stamp[index] < '0' || stamp[index] > '9')) return std::nullopt;
    name.remove_prefix(stampLength);
    if (name.empty()) return std::pair(std::string(stamp), 1);
    if (name.size() < 2 || name.size() > 4 || name[0] != '-' || name[1] == '0') return std::nullopt;
    int number = 0;
    for (const char digit : name.substr(1)) {
        if (digit < '0' || digit > '9') return std::nullopt;
        number = number * 10 + (digit - '0');
    }
    if (number < 2 || number > HookInstaller::maximumBackupsPerSecond) return std::nullopt;
    return std::pair(std::string(stamp), number);
}

// Keeps the oldest backup of the file (the person's own settings before the first change) and
// the newest ones up to keptBackupsPerFile in all; removes the others. Only regular files named
// as this file's backups are touched, and a backup that cannot be removed stays.
void pruneBackups(const fs::path& named) {
    std::vector<std::pair<std::pair<std::string, int>, fs::path>> backups;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(named.parent_path(), error)) {
        const auto order = backupOrder(entry.path().filename().string(),
                                       named.filename().string());
        std::error_code kind;
        if (order && entry.is_regular_file(kind) && !entry.is_symlink(kind))
            backups.emplace_back(*order, entry.path());
    }
    if (error || backups.size() <= HookInstaller::keptBackupsPerFile) return;
    std::sort(backups.begin(), backups.end());
    const std::size_t newestKept = HookInstaller::keptBackupsPerFile - 1;
    for (std::size_t index = 1; index + newestKept < backups.size(); ++index)
        fs::remove(backups[index].second, error);
}

// A private temporary sibling, given the file's mode, synced and renamed over the file.
void writeAtomically(const fs::path& file, std::string_view bytes, mode_t mode) {
    if (const int error = OmbryCommon::writePrivateFile(file, bytes, {.mode = mode})) {
        errno = error;
        throwSystem("cannot write", file);
    }
}

}  // namespace

std::optional<std::string> HookInstaller::readSettings(const fs::path& file) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throwSystem("cannot read", file);
    }
    std::string text;
    try {
        text = UserFile::readBounded(file, maximumSettingsBytes);
    } catch (const UserFile::ReadFailure& failure) {
        switch (failure.failureCase()) {
            case UserFile::ReadFailureCase::notRegular:
                throw Failure::unsafeFile("not a regular file");
            case UserFile::ReadFailureCase::tooLarge:
                throw Failure::unsafeFile("too large");
            case UserFile::ReadFailureCase::unreadable:
                throwSystem("cannot read", file);
        }
    }
    if (!VarekAICore::isValidUTF8(text)) throw Failure::unsafeFile("not UTF-8 text");
    return text;
}

std::optional<fs::path> HookInstaller::apply(const Plan& plan, const fs::path& file,
                                             std::chrono::system_clock::time_point now) {
    const fs::path target = writtenFile(file);
    const auto current = readSettings(target);
    if (current.value_or("") != plan.before) throw Failure::changedSinceReview();
    if (plan.before == plan.after) return std::nullopt;
    if (!AgentFiles::makePrivateFolders(target.parent_path()))
        throwSystem("cannot create the folder", target.parent_path());

    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    std::optional<fs::path> backup;
    if (current) backup = backUp(file, *current, now);
    const mode_t mode = exists ? (status.st_mode & 07777) : 0600;
    writeAtomically(target, plan.after, mode);
    if (backup) pruneBackups(file);
    return backup;
}

}  // namespace OmbryLibrary
