// The application's user defaults: the store in the configuration folder (inside the QA
// profile's configuration root under a valid profile). A configuration folder that cannot be
// used (unreadable, not the user's, writable by others, read-only) is left alone: the
// application then keeps its settings in a private temporary store for this run, starting from
// the saved ones when the folder can be read, and says so, naming the cause it found.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace Ombry {

class AppDefaults {
  public:
    // The largest saved defaults file copied into the temporary store.
    static constexpr std::uintmax_t maximumCopiedBytes = 1024 * 1024;

    // The store of this process, made once.
    static OmbryDefaults::UserDefaults& shared();
    // The sentence shown to the user when the configuration folder could not be used.
    static const std::optional<std::string>& configurationProblem();

    // The folder's problem, if any: a folder that exists must be a readable, enterable folder
    // owned by the user, writable by the user and by no one else, on a file system that takes
    // writes. A missing folder is no problem. The sentence names the folder and the cause and
    // says which settings Ombry runs with.
    static std::optional<std::string> checkFolder(const std::string& folder);

    // The store for the configuration folder: its own when checkFolder finds nothing, else a
    // store in a private temporary folder (made under temporaryBase), holding a copy of the
    // folder's saved defaults when they can be read; problem is set to checkFolder's sentence.
    static std::shared_ptr<OmbryDefaults::UserDefaults> makeStore(
        const std::filesystem::path& folder, const std::filesystem::path& temporaryBase,
        std::optional<std::string>& problem);
};

}  // namespace Ombry
