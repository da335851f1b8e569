// What a pane's launch reads of the isolated QA profile the application runs under: the exact
// environment of the profile's shells and the folder a shell may start in.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace TermMux {

class LaunchProfile {
  public:
    using Environment = std::map<std::string, std::string>;
    virtual ~LaunchProfile() = default;

    // Exactly the variables of the profile's shells.
    virtual Environment shellEnvironment() const = 0;
    // The folder a shell may start in (the given one, else the profile's home); throws the
    // profile's refusal for a folder outside the profile.
    virtual std::string workingDirectory(const std::optional<std::string>& path) const = 0;
};

}  // namespace TermMux
