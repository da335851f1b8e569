// The lexing half of the shell highlighter: one left-to-right pass over a command line's UTF-16
// units that yields ordered, non-overlapping spans of six kinds (commands, flags, strings,
// variables, operators, comments). It reads no shell grammar and accepts any text; plain
// arguments get no span. The painting half lives with the views that show the text.
//
// Invariants: spans are in increasing location order, never overlap, never reach past the text,
// and every location and length counts UTF-16 units (a character outside the Basic Multilingual
// Plane counts two).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct ShellHighlighter {
    enum class Kind : std::uint8_t { command, flag, string, variable, op, comment };

    struct Span {
        std::int64_t location = 0;
        std::int64_t length = 0;
        Kind kind = Kind::command;
        bool operator==(const Span&) const = default;
    };

    // Words after which a command is still expected ("sudo ls": both are commands).
    static constexpr std::string_view prefixCommands[] = {"sudo", "time",    "env",     "nohup",
                                                          "exec", "command", "builtin", "!"};

    static std::vector<Span> spans(std::u16string_view text);

    // What one line leaves open for the next, so a long text can be coloured line by line.
    struct LineState {
        enum class Open : std::uint8_t { none, singleQuote, doubleQuote, braceVariable, word };
        bool expectCommand = true;
        Open open = Open::none;
        // The kind of a word broken by a backslash-newline, decided by its first line.
        bool wordIsCommand = false;
        bool wordIsFlag = false;

        int encoded() const;
        // A negative value (no state recorded yet) is the start of a text.
        static LineState decoded(int value);
        bool operator==(const LineState&) const = default;
    };

    // The spans of one line (its terminator excluded), lexed from the state the lines before it
    // left; the state is updated for the next line. Equal to `spans` of the whole text cut at
    // line breaks, except that a word broken by a backslash-newline takes its kind from its
    // first line.
    static std::vector<Span> lineSpans(std::u16string_view line, LineState& state);
};

}  // namespace OmbryLibrary
