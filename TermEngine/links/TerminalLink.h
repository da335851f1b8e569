#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TermEngine {

// A link under a cell: an explicit hyperlink a program attached to cells, or a URL found in the
// text of the row. Columns are inclusive and on the view row that was asked for.
struct TerminalLink {
    std::string url;
    std::int64_t row = 0;
    std::int64_t startCol = 0;
    std::int64_t endCol = 0;
    bool isExplicit = false;
    friend bool operator==(const TerminalLink&, const TerminalLink&) = default;
};

// One view row read as UTF-16 text, with the screen column of each code unit.
// Invariant: columns.size() == text.size(); a wide character's tail column has no entry, and a
// character outside the Basic Multilingual Plane has two equal entries.
struct RowTextColumns {
    std::u16string text;
    std::vector<std::int64_t> columns;
    friend bool operator==(const RowTextColumns&, const RowTextColumns&) = default;
};

}  // namespace TermEngine
