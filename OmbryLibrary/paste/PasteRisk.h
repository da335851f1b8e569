// Signs of a harmful command in text about to reach a shell: a script fetched from the network
// and run, decoded hidden text run as a command, quarantine removal, AppleScript, administrator
// privileges, destructive commands. Found with a fixed table of case-insensitive, multi-line
// regular expressions, compiled once per process, over the first scanLimit UTF-16 units only.
// Used by the paste review and by whatever inserts or runs a command on the user's behalf.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct PasteRisk {
    // Declared in rank order: the four before privileges are signs of malware.
    enum class Kind {
        remoteScript,
        obfuscatedScript,
        quarantineRemoval,
        appleScript,
        privileges,
        destructive
    };

    // Text past this many UTF-16 units is not searched.
    static constexpr std::size_t scanLimit = 65536;

    struct Pattern {
        Kind risk;
        std::u16string_view expression;
    };

    // The thirteen rows, in the order they are tried.
    static std::span<const Pattern> patterns();

    // The case's own name ("remoteScript").
    static std::string_view name(Kind risk);
    // The sentence that tells the user what the command does.
    static std::string_view explanation(Kind risk);
    static bool isMalwareSign(Kind risk) { return risk < Kind::privileges; }

    // The risks found in the first scanLimit UTF-16 units, ascending, each once. UTF-8 text is
    // read with invalid bytes as U+FFFD.
    static std::vector<Kind> detect(std::string_view text);
    static std::vector<Kind> detect(std::u16string_view text);
};

}  // namespace OmbryLibrary
