// The latest state of an integrated shell's command-line editor, as the shell reported it.
// Invariants: 0 <= continuationUTF8Count <= cursorUTF8Offset <= text.size() <= maximumUTF8Count;
// text and its first continuationUTF8Count and cursorUTF8Offset bytes are valid UTF-8; text holds
// no control character but TAB and LF; prompt and revision are non-zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TermShell {

struct ShellBufferSnapshot {
    // The largest text, and the largest continuation plus new buffer of an edit.
    static constexpr std::size_t maximumUTF8Count = 65536;

    std::string reportingID;                 // the stream's identifier
    std::string text;                        // the whole command line, continuation lines included
    std::int64_t continuationUTF8Count = 0;  // bytes of lines already entered
    std::int64_t cursorUTF8Offset = 0;
    std::uint64_t prompt = 0;
    std::uint64_t revision = 0;
    std::uint64_t inputGeneration = 0;  // the stream's input generation when the report began

    bool cursorAtEnd() const { return cursorUTF8Offset == static_cast<std::int64_t>(text.size()); }

    friend bool operator==(const ShellBufferSnapshot&, const ShellBufferSnapshot&) = default;
};

}  // namespace TermShell
