// What a word of a shell command line is: the line split into words and separators as a user
// reads it, the simple command a word belongs to (past environment assignments and wrapper
// commands such as "sudo -u root" or "nice -n 5"), whether the word is that command, one of its
// options or an argument, and what the command's manual page says of it.
//
// Invariants: positions and ranges count characters (extended grapheme clusters) of the line.
// Every function is pure apart from the page provider, never fails, and runs in time linear in
// the line; they may run on any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OmbryLibrary/ai/ManPageSource.h"

namespace OmbryLibrary {

class CommandExplainer final {
  public:
    struct Token {
        std::string text;  // after quote removal and backslash escapes
        // Half-open character range in the line, quotes and escapes included.
        std::pair<std::size_t, std::size_t> range;
        friend bool operator==(const Token&, const Token&) = default;
    };

    struct FlagMeaning {
        std::string flag;
        std::optional<std::string> meaning;
        friend bool operator==(const FlagMeaning&, const FlagMeaning&) = default;
    };

    struct Explanation {
        enum class Kind { command, flag, argument };
        std::string command;
        std::optional<std::string> summary;
        Kind kind = Kind::command;
        std::vector<FlagMeaning> flags;  // for a flag only
        std::size_t optionCount = 0;     // entries of the page; not compared
        friend bool operator==(const Explanation& a, const Explanation& b) {
            return a.command == b.command && a.summary == b.summary && a.kind == b.kind &&
                   a.flags == b.flags;
        }
    };

    using Kind = Explanation::Kind;
    // From a command name to its page (null: none).
    using PageProvider = std::function<ManPageSource::Page(const std::string&)>;

    static const std::set<std::string, std::less<>>& separators();
    static const std::set<std::string, std::less<>>& wrappers();
    // The options of a wrapper that take the next word as their value.
    static const std::set<std::string, std::less<>>* wrapperValueOptions(std::string_view wrapper);

    static std::vector<Token> tokenize(std::string_view line);
    // The name of the command the token at index belongs to, and the token's kind.
    static std::optional<std::pair<std::string, Kind>> command(std::size_t index,
                                                               const std::vector<Token>& tokens);
    // The option names a flag word stands for; known: the names the page documents.
    static std::vector<std::string> flags(std::string_view text,
                                          const std::set<std::string, std::less<>>& known);
    // The explanation of the word at a character position; the provider is asked at most once.
    static std::optional<Explanation> explain(std::string_view line, std::size_t position,
                                              const PageProvider& page);

    // The text after the last "/" (trailing slashes aside): "/usr/bin/grep" gives "grep".
    static std::string lastPathComponent(std::string_view path);
    // The page's option names as a set.
    static std::set<std::string, std::less<>> knownFlags(const ManPage& page);
};

}  // namespace OmbryLibrary
