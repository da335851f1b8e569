// The git status of what lies beneath each entry of a listed folder: the local git's repository
// root and porcelain status of a folder, the same question as one command line for a remote
// host and the reading of its output, the porcelain v2 parser and the reduction of a
// repository-wide status to one badge per direct child. Stateless; every failure gives nothing.
// git runs with core.fsmonitor off: a repository's own configuration must not make a listing
// run a command of its choosing.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/git/GitBadge.h"

namespace OmbryLibrary::GitStatusBadges {

// Path relative to the repository root, "/" between components, as git prints it.
using StatusMap = std::map<std::string, GitBadge>;
// Name of a direct child of the listed folder to its badge.
using BadgeMap = std::map<std::string, GitBadge>;

struct Repository {
    std::string root;
    StatusMap statuses;
    friend bool operator==(const Repository&, const Repository&) = default;
};

inline constexpr const char* gitExecutable = "/usr/bin/git";
inline constexpr double rootTimeoutSeconds = 5;
inline constexpr double statusTimeoutSeconds = 10;
// Output kept of the root query and of the status; a git that writes more is stopped and
// gives no result.
inline constexpr std::size_t maximumRootBytes = 64 * 1024;
inline constexpr std::size_t maximumStatusBytes = 64 * 1024 * 1024;

struct LocalRun {
    std::string executable = gitExecutable;
    double rootTimeout = rootTimeoutSeconds;
    double statusTimeout = statusTimeoutSeconds;
    std::size_t statusLimit = maximumStatusBytes;
};

// The two git runs, one after the other, blocking the calling thread (never the main thread):
// nothing when git cannot start, fails, times out or writes past its limit.
std::optional<Repository> local(const std::string& directory, const LocalRun& run = {});

// sh -c with the quoted script and the quoted folder: joined with spaces it is one command
// line for a remote shell.
std::vector<std::string> remoteCommand(const std::string& directory);
std::optional<Repository> parseRemoteOutput(std::span<const std::uint8_t> output);
// git status --porcelain=v2 -z output; malformed records are skipped one by one.
StatusMap parsePorcelain(std::span<const std::uint8_t> output);
GitBadge badge(std::string_view statusCodes);
BadgeMap badges(std::string_view directory, std::string_view repoRoot, const StatusMap& statuses);

}  // namespace OmbryLibrary::GitStatusBadges
