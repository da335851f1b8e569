// The application's user defaults: the store in the configuration folder (inside the QA
// profile's configuration root under a valid profile). A configuration folder that cannot be
// used (unreadable, not the user's, writable by others) is left alone: the application then
// keeps its settings in a private temporary store for this run and says so.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/defaults/UserDefaults.h"

namespace Ombry {

class AppDefaults {
  public:
    // The store of this process, made once.
    static OmbryDefaults::UserDefaults& shared();
    // The sentence shown to the user when the configuration folder could not be used.
    static const std::optional<std::string>& configurationProblem();

    // The folder's problem, if any: a folder that exists must be a readable, enterable folder
    // owned by the user and writable by no one else. A missing folder is no problem.
    static std::optional<std::string> checkFolder(const std::string& folder);
};

}  // namespace Ombry
