// Turns a local model's answer for the line being typed into the ghost text shown after the
// cursor, or refuses it. Small models echo the prompt's labels, a prompt sign, code quotes,
// several lines, ellipses or loops of words: only the first line counts, the labels and quotes
// go, the answer must extend what was typed, and anything with control characters, any paste
// risk or signs of repetition is refused.
//
// Invariants: pure functions over values, callable from any thread. Characters are extended
// grapheme clusters; the repetition analysis runs only on answers within
// maxCompletionCharacters and on runs of at most longestRun characters.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct InlineCompletionGate {
    // The longest completed line: typed text plus completion.
    static constexpr std::size_t maxCompletionCharacters = 200;
    // Stripped from the start of an answer, each tried once, in this order.
    static constexpr std::array<std::string_view, 4> labelPrefixes{
        "Output:", "Current line:", "Command:", "$ "};
    // Repeated runs: texts of at least shortestCheckedText characters, runs of shortestRun to
    // longestRun characters (and at most a third of the text) occurring repeatsThatReject times.
    static constexpr std::size_t shortestCheckedText = 12;
    static constexpr std::size_t shortestRun = 4;
    static constexpr std::size_t longestRun = 16;
    static constexpr std::size_t repeatsThatReject = 3;
    // Repeated words count from this many characters on.
    static constexpr std::size_t shortestCountedWord = 2;

    // What follows the current line in the proposed whole line, or nothing when refused.
    static std::optional<std::string> suggestion(std::string_view answer, std::string_view line);
    // Any scalar below U+0020 (the tab included), DEL or a C1 control.
    static bool containsControlCharacters(std::string_view text);
    // "..." or "…", a run repeated three times, or a word said three times.
    static bool looksRepetitive(std::string_view completion);
};

}  // namespace OmbryLibrary
