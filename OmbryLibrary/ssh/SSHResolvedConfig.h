// The effective ssh options of a destination, as `ssh -G` prints them: one "key value" line per
// option after every Host and Match block, Include and default has been applied.
//
// Invariants: `all` holds every key of the output (lower-cased) with all its values in output
// order; the named fields are taken from it by the first-value rule (the first value, unless it
// is empty or "none" in any case) or keep every value, as each field says.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct SSHResolvedConfig {
    static constexpr std::int64_t defaultPort = 22;

    std::string hostName;                     // first value, or empty
    std::optional<std::string> user;
    std::int64_t port = defaultPort;          // first value as a decimal integer, else 22
    std::optional<std::string> proxyJump;
    std::optional<std::string> proxyCommand;
    std::vector<std::string> identityFiles;   // every value
    std::optional<std::string> identityAgent; // first value when not empty, "none" kept
    std::string controlMaster = "false";      // first value, or "false"
    std::optional<std::string> controlPath;
    std::optional<std::string> controlPersist;
    std::vector<std::string> localForwards;
    std::vector<std::string> remoteForwards;
    std::vector<std::string> dynamicForwards;
    std::optional<std::string> remoteCommand;
    std::optional<std::string> requestTTY;
    std::map<std::string, std::vector<std::string>> all;

    // Parses what ssh -G printed (any text: lines at every Unicode line end, blank lines dropped).
    static SSHResolvedConfig parsing(std::string_view text);

    // The first value recorded for key, unless it is empty or "none" in any letter case.
    static std::optional<std::string> firstValue(const std::string& key,
                                                 const std::map<std::string, std::vector<std::string>>& all);

    // proxyJump split at ",", each piece trimmed of blanks and tabs, empty pieces dropped.
    std::vector<std::string> proxyJumps() const;
    // controlMaster is neither "false" nor "no" (letter case ignored).
    bool sharesConnections() const;

    friend bool operator==(const SSHResolvedConfig&, const SSHResolvedConfig&) = default;
};

}  // namespace OmbryLibrary
