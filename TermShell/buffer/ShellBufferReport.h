// What one complete buffer report payload says, judged against the stream's identifier and the
// last accepted (prompt, revision) pair. Pure: the stream applies the verdict to its state.
//
// Payload: version;id;prompt;revision;kind;continuation;cursor;text, split at the first seven
// ";". Kinds "A" (the buffer, percent-encoded), "I" (editor inactive), "U" (cannot report).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace TermShell {

struct ShellBufferReport {
    enum class Verdict {
        dropped,      // another identifier, or not newer than the last accepted report
        invalid,      // malformed
        inactive,     // kind "I"
        unsupported,  // kind "U"
        active,       // kind "A" with a valid buffer
    };

    // The longest decimal field, in digits.
    static constexpr std::size_t maximumDecimalDigits = 19;

    Verdict verdict = Verdict::invalid;
    std::uint64_t prompt = 0;
    std::uint64_t revision = 0;
    std::string text;  // decoded, for active reports
    std::int64_t continuationUTF8Count = 0;
    std::int64_t cursorUTF8Offset = 0;

    static ShellBufferReport read(std::span<const std::uint8_t> payload, std::string_view id,
                                  std::uint64_t lastPrompt, std::uint64_t lastRevision);
};

}  // namespace TermShell
