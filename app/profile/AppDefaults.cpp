// The application's user-defaults store and the check of its folder.
#include "app/profile/AppDefaults.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "OmbryLibrary/config/UserFile.h"
#include "app/profile/AppValidationProfile.h"
#include "common/RuntimeFolder.h"

namespace Ombry {
namespace {

struct Store {
    std::shared_ptr<OmbryDefaults::UserDefaults> defaults;
    std::optional<std::string> problem;
};

std::filesystem::path temporaryBase() {
    return OmbryCommon::RuntimeFolder::session().value_or(std::filesystem::temp_directory_path());
}

std::filesystem::path privateTemporaryFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "ombry-defaults-XXXXXX").string();
    if (::mkdtemp(pattern.data())) return pattern;
    return base;
}

std::string modeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

// Destroyed with the program's statics, after every reader stopped: the history feed, whose
// threads read it, is made after it and stops when it goes (ApplicationHistoryFeed.h), and the
// shut-down stops the feed before that. Every change is already on disk, or could not be.
const Store& store() {
    static const Store made = [] {
        Store s;
        std::filesystem::path folder = OmbryDefaults::UserDefaults::configurationFolder();
        if (const auto* profile = AppValidationProfile::active())
            folder = profile->configurationRoot / "ombry";
        s.defaults = AppDefaults::makeStore(folder, temporaryBase(), s.problem);
        return s;
    }();
    return made;
}

}  // namespace

OmbryDefaults::UserDefaults& AppDefaults::shared() {
    return *store().defaults;
}

const std::optional<std::string>& AppDefaults::configurationProblem() {
    return store().problem;
}

std::optional<std::string> AppDefaults::checkFolder(const std::string& folder) {
    const std::string named = "The configuration folder \u201C" + folder + "\u201D ";
    const std::string withDefaults =
        " Ombry runs with default settings and keeps changes for this session only.";
    const std::string withSaved =
        " Ombry applies the saved settings and keeps changes for this session only.";
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return named + "cannot be read: " + std::strerror(errno) + "." + withDefaults;
    }
    if (!S_ISDIR(status.st_mode)) return named + "is not a folder." + withDefaults;
    // The owner's bits are read too: access() answers yes to the superuser whatever they say.
    if ((status.st_mode & 0500) != 0500 || ::access(folder.c_str(), R_OK | X_OK) != 0)
        return named + "cannot be read (its mode is " + modeText(status.st_mode) + ")." +
               withDefaults;
    if (status.st_uid != ::getuid()) return named + "belongs to another user." + withSaved;
    if ((status.st_mode & 022) != 0)
        return named + "can be written by other users (its mode is " + modeText(status.st_mode) +
               ")." + withSaved;
    struct statvfs volume {};
    const bool writable = ::access(folder.c_str(), W_OK) == 0;
    if ((!writable && errno == EROFS) ||
        (::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0))
        return named + "is on a read-only file system." + withSaved;
    if ((status.st_mode & 0200) == 0 || !writable)
        return named + "is not writable (its mode is " + modeText(status.st_mode) + ")." +
               withSaved;
    return std::nullopt;
}

std::shared_ptr<OmbryDefaults::UserDefaults> AppDefaults::makeStore(
    const std::filesystem::path& folder, const std::filesystem::path& temporaryBase,
    std::optional<std::string>& problem) {
    problem = checkFolder(folder.string());
    if (!problem)
        return std::make_shared<OmbryDefaults::UserDefaults>(
            folder / OmbryDefaults::UserDefaults::kFileName);
    const auto temporary = privateTemporaryFolder(temporaryBase);
    const auto file = temporary / OmbryDefaults::UserDefaults::kFileName;
    // The saved defaults, when the folder lets them be read: this run starts from them.
    try {
        const auto saved = OmbryLibrary::UserFile::readBounded(
            folder / OmbryDefaults::UserDefaults::kFileName, maximumCopiedBytes);
        int error = 0;
        (void)OmbryLibrary::UserFile::createIfMissing(file, saved, error);
    } catch (const std::exception&) {
        // Nothing saved to start from.
    }
    return std::make_shared<OmbryDefaults::UserDefaults>(file);
}

}  // namespace Ombry
