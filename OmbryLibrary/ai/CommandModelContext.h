// A pane's shell situation described to a model: working directory, git branch, recent commands
// with their outcomes, the last error output and the current command line, rendered as one
// bounded block of prompt text.
//
// Invariants: a plain value. The rendering drops control characters, skips commands typed with a
// leading space and whatever the caller's exclusion test rejects, asks that test about at most
// the branch, recentShown commands, errorLinesShown error lines and the current line, and keeps
// at most maxPromptCharacters characters (grapheme clusters), the end kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct CommandModelContext {
    struct Recent {
        std::string command;
        std::optional<std::int32_t> exitCode;
        friend bool operator==(const Recent&, const Recent&) = default;
    };

    // True means the text must not be sent.
    using Exclusion = std::function<bool(std::string_view)>;

    static constexpr std::size_t maxPromptCharacters = 1200;
    // The last this many recent commands are considered (before any is skipped).
    static constexpr std::size_t recentShown = 5;
    // The first this many non-empty error lines are considered (before any is rejected).
    static constexpr std::size_t errorLinesShown = 8;

    std::string directoryName;
    std::optional<std::string> gitBranch;
    std::vector<Recent> recent;  // oldest first
    std::optional<std::string> errorOutput;
    std::string line;

    // The exclusion test sees raw values, never the directory name.
    std::string promptText(const Exclusion& excluding) const;

    // Of the last count recent entries, those not typed with a leading space and not rejected,
    // in order (the count is taken before skipping).
    std::vector<const Recent*> recentToShow(std::size_t count, const Exclusion& excluding) const;

    // Every scalar below U+0020 removed but the line feed (DEL and C1 controls stay).
    static std::string printable(std::string_view text);

    friend bool operator==(const CommandModelContext&, const CommandModelContext&) = default;
};

}  // namespace OmbryLibrary
