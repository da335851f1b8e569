// The alternate screen as plain text for reading: the first rows and columns of the screen (a
// column is one character of the row's text), each row's box-drawing and block characters
// (U+2500 to U+259F) read as spaces, joined with line feeds and cut before the row that would
// pass the byte limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TermEngine {

struct ScreenReading {
    static constexpr std::uint32_t maximumRows = 220;
    static constexpr std::uint32_t maximumColumns = 512;
    static constexpr std::size_t maximumBytes = 65'536;

    // None unless the alternate screen is active.
    std::optional<std::string> text;
    // Rows or columns were left out, or the byte limit cut the text.
    bool truncated = false;

    // The reading of a screen's rows (UTF-8 text, top first).
    static ScreenReading compose(const std::vector<std::string>& rows);
};

}  // namespace TermEngine
