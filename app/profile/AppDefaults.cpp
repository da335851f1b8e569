// The application's user-defaults store and the check of its folder.
#include "app/profile/AppDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/profile/AppValidationProfile.h"

namespace Ombry {
namespace {

struct Store {
    std::shared_ptr<OmbryDefaults::UserDefaults> defaults;
    std::optional<std::string> problem;
};

std::filesystem::path privateTemporaryFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base =
        runtime && *runtime ? runtime : std::filesystem::temp_directory_path().c_str();
    std::string pattern = (base / "ombry-defaults-XXXXXX").string();
    if (::mkdtemp(pattern.data())) return pattern;
    return base;
}

// Destroyed with the program's statics, after every reader stopped: the history feed, whose
// threads read it, is made after it and stops when it goes (ApplicationHistoryFeed.h), and the
// shut-down stops the feed before that. Every change is already on disk.
const Store& store() {
    static const Store made = [] {
        Store s;
        std::filesystem::path folder = OmbryDefaults::UserDefaults::configurationFolder();
        if (const auto* profile = AppValidationProfile::active())
            folder = profile->configurationRoot / "ombry";
        s.problem = AppDefaults::checkFolder(folder.string());
        if (s.problem) folder = privateTemporaryFolder();
        s.defaults = std::make_shared<OmbryDefaults::UserDefaults>(
            folder / OmbryDefaults::UserDefaults::kFileName);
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
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        if (errno == ENOENT) return std::nullopt;
        return "The configuration folder “" + folder +
               "” cannot be read. Ombry runs with default settings and keeps changes for this "
               "session only.";
    }
    // The owner's bits are read too: access() answers yes to the superuser whatever they say.
    const bool usable = S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
                        (status.st_mode & 022) == 0 && (status.st_mode & 0700) == 0700 &&
                        ::access(folder.c_str(), R_OK | W_OK | X_OK) == 0;
    if (usable) return std::nullopt;
    return "The configuration folder “" + folder +
           "” has wrong permissions (it must be yours and writable only by you). Ombry runs with "
           "default settings and keeps changes for this session only.";
}

}  // namespace Ombry
