#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TermRender/overlay/ViewportHighlight.h"
#include "TermRender/records/Vectors.h"
#include "TermRender/text/TextRange.h"

namespace TermRender {

// The text of one rendered frame: the rows joined with "\n" (UTF-16), one range per row, one
// entry per cell tying a column to its characters, the insertion point at the cursor and the
// caret cell. Invariants: immutable once built; `lines` are in row order and ascending; every
// cell range lies inside `text`; `cells` are in text order.
struct TerminalTextSnapshot {
    struct Cell {
        int row = 0;
        int column = 0;  // display column, after the row's bidirectional map
        int width = 1;
        int logicalColumn = 0;
        TextRange range;  // length 0 for the caret
        bool operator==(const Cell&) const = default;
    };

    // A match of a text matcher: a range relative to the line it was given, and a colour.
    struct TextMatch {
        TextRange range;
        Float4 color;
    };
    using Matcher = std::function<std::vector<TextMatch>(const std::u16string& line)>;

    std::u16string text;
    std::vector<TextRange> lines;
    std::vector<Cell> cells;
    std::int64_t insertionPoint = 0;
    std::optional<Cell> caret;
    bool truncated = false;

    static const TerminalTextSnapshot& empty();

    // The end of the last line; 0 without lines.
    std::int64_t length() const;
    bool validRange(std::int64_t location, std::int64_t length) const;
    // The substring, or none when the range is invalid or cuts a composed character sequence.
    std::optional<std::u16string> string(TextRange range) const;
    TextRange lineRange(std::int64_t line) const;
    std::int64_t line(std::int64_t index) const;  // TextRange::notFound outside the text
    TextRange characterRange(std::int64_t index) const;
    std::optional<Cell> cell(std::int64_t index) const;
    // Highlights for the matcher's matches in every line, at most `limit` of them.
    std::vector<ViewportHighlight> highlights(std::size_t limit, const Matcher& matcher) const;

    bool operator==(const TerminalTextSnapshot&) const = default;
};

}  // namespace TermRender
