// Lists the hosts that the user's ssh configuration names (the ssh_config(5) format, starting at
// ~/.ssh/config): concrete aliases of Host lines with the first HostName, User, Port and
// ProxyJump of their block and the comment written directly above the Host line, following
// Include directives through glob patterns. A lister, not an evaluator: Match blocks are counted
// and skipped; the effective options of a destination come from ssh -G. Never writes a file and
// never fails: problems become warnings.
//
// Invariants: includes go at most maximumIncludeDepth levels below the starting file, and one
// load reads at most maximumFilesRead files, so includes of themselves or of everything end. A
// file larger than maximumFileBytes is not read, and a load stops once its files held more
// than maximumTotalBytes, so memory and time stay bounded whatever an include matches.
// Texts that differ only in Unicode normalisation are equal (entries, alias uniqueness).
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct SSHConfigHosts {
    static constexpr int maximumIncludeDepth = 16;
    static constexpr std::size_t maximumFilesRead = 1024;
    static constexpr std::size_t maximumFileBytes = 8 * 1024 * 1024;
    static constexpr std::size_t maximumTotalBytes = 32 * 1024 * 1024;

    struct Entry {
        std::string alias;  // as written, quotes removed; no "*" or "?", not starting with "!"
        std::string file;   // the path as it was opened
        int line = 0;       // the Host line's number, from 1
        std::optional<std::string> hostName;
        std::optional<std::string> user;
        std::optional<std::string> port;  // as written, unchecked
        std::optional<std::string> proxyJump;
        std::optional<std::string> comment;

        friend bool operator==(const Entry& left, const Entry& right);
    };

    struct Result {
        std::vector<Entry> entries;      // one per distinct alias, in the order met
        std::vector<std::string> files;  // every file read, in the order reading began
        int matchBlocks = 0;
        std::vector<std::string> warnings;

        friend bool operator==(const Result&, const Result&) = default;
    };

    using Read = std::function<std::optional<std::string>(const std::string& path)>;
    using Glob = std::function<std::vector<std::string>(const std::string& pattern)>;

    // path absent: home + "/.ssh/config".
    static Result load(const std::optional<std::string>& path, const std::string& home,
                       const Read& read = readFile, const Glob& glob = systemGlob);
    static Result load(const std::string& home) { return load(std::nullopt, home); }

    // The whole file as UTF-8 text; nothing when it is missing, unreadable, not a regular file
    // (a folder, or a pipe that could hold the reader for ever) or not valid UTF-8. Throws
    // TooLarge, without reading it, for a file of more than maximumFileBytes.
    struct TooLarge : std::exception {
        const char* what() const noexcept override { return "ssh configuration file too large"; }
    };
    static std::optional<std::string> readFile(const std::string& path);
    // glob(3) without flags; the matches in glob's order (invalid UTF-8 repaired), or none.
    static std::vector<std::string> systemGlob(const std::string& pattern);

    struct Directive {
        std::string keyword;  // lower-cased
        std::vector<std::string> arguments;
        friend bool operator==(const Directive&, const Directive&) = default;
    };
    // Splits a trimmed line that does not start with "#"; nothing for a line without tokens.
    static std::optional<Directive> splitDirective(std::string_view line);
};

std::size_t hashValue(const SSHConfigHosts::Entry& entry);

}  // namespace OmbryLibrary

template <>
struct std::hash<OmbryLibrary::SSHConfigHosts::Entry> {
    std::size_t operator()(const OmbryLibrary::SSHConfigHosts::Entry& entry) const noexcept {
        return OmbryLibrary::hashValue(entry);
    }
};
