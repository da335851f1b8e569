// How a local shell is started so that it loads Ombry's integration scripts: the recognised
// shell, the argument vector and the complete environment of the child, as one immutable plan.
// Also turns the shell's working-directory reports into plain paths.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace TermShell::ShellIntegration {

using Environment = std::map<std::string, std::string>;

enum class Shell { zsh, bash, fish, nushell, other };

// "zsh", "bash", "fish", "nushell", "other".
std::string_view rawValue(Shell shell);
// Exactly one of the five raw values, else none.
std::optional<Shell> shellFromRawValue(std::string_view raw);

struct LaunchPlan {
    std::string executable;              // the path the caller passed, unchanged
    std::vector<std::string> arguments;  // the whole argument vector, argv[0] included
    Environment environment;             // the complete environment of the child
    Shell shell = Shell::other;
    bool integrated = false;  // the plan loads the integration scripts

    friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
};

// The name of the folder of scripts inside Ombry's data folder (share/ombry).
inline constexpr std::string_view resourceFolderName = "shell-integration";

// Environment variables the plans and scripts share.
inline constexpr std::string_view reportIDVariable = "OMBRY_BUFFER_REPORT_ID";
inline constexpr std::string_view editSocketVariable = "OMBRY_BUFFER_EDIT_SOCKET";
inline constexpr std::string_view switchVariable = "OMBRY_SHELL_INTEGRATION";
inline constexpr std::string_view directoryVariable = "OMBRY_SHELL_INTEGRATION_DIR";
inline constexpr std::string_view originalZdotdirVariable = "OMBRY_ORIG_ZDOTDIR";
inline constexpr std::string_view bashLoginVariable = "OMBRY_BASH_LOGIN";
inline constexpr std::string_view defaultDataDirs = "/usr/local/share:/usr/share";

// Working-directory reports longer than this are not parsed by the command log.
inline constexpr std::size_t maximumReportBytes = 16384;

// The shell named by the last path component, compared exactly: "zsh", "bash", "fish", "nu".
Shell shell(std::string_view executable);

// The folder "shell-integration" of the first data folder that has one, looked up once per
// process in <program folder>/../share/ombry and then <program folder>/share/ombry. None when no
// folder is found: launches then go without integration.
const std::optional<std::filesystem::path>& resourceDirectory();

// The script folder inside one candidate data folder, when it exists.
std::optional<std::filesystem::path> resourceDirectory(const std::filesystem::path& candidate);

// The plan for the executable; never fails. Integration is wanted when enabled and the given
// environment does not set OMBRY_SHELL_INTEGRATION to exactly "0"; the report identifier is
// exported to zsh only, and only when it is a valid reporting identifier.
LaunchPlan launchPlan(const std::string& executable, const Environment& environment, bool enabled,
                      const std::optional<std::string>& reportingID);
// The same with the script folder given (none: the non-integrated plan).
LaunchPlan launchPlan(const std::string& executable, const Environment& environment, bool enabled,
                      const std::optional<std::string>& reportingID,
                      const std::optional<std::filesystem::path>& resourceDirectory);

// The path of a working-directory report: a "file" or "kitty-shell-cwd" URL gives its decoded
// path (none when empty); otherwise an absolute path gives itself, anything else none.
std::optional<std::string> workingDirectory(std::string_view report);

}  // namespace TermShell::ShellIntegration
