// What a local terminal session runs: the program, its whole argument vector and environment,
// the working directory, and whether the launch carries shell integration.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace TermSession {

struct TerminalLaunch {
    using Environment = std::map<std::string, std::string>;

    std::string executable;
    std::vector<std::string> arguments;  // argv[0] included
    Environment environment;             // the complete environment of the child
    std::string directory;
    // Handed to the pseudo-terminal spawn: the child must get into the directory or fail.
    bool requiresWorkingDirectory = false;
    bool integrated = false;

    // The executable with its shell-integration launch plan (none of the scripts when integration
    // is off or the environment sets OMBRY_SHELL_INTEGRATION to "0"); the reporting identifier
    // goes to zsh only. No directory.
    static TerminalLaunch shell(const std::string& executable, const Environment& environment, bool integration,
                                const std::optional<std::string>& reportingID);
    // The user's login shell with its integration launch plan built from the environment.
    static TerminalLaunch shellIn(const std::string& directory, const Environment& environment,
                                  bool integration);
    // The passwd entry's shell, else SHELL (even when empty), else the system's fallback shell.
    static std::string loginShellPath();

    friend bool operator==(const TerminalLaunch&, const TerminalLaunch&) = default;
};

}  // namespace TermSession
