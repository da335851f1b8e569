// Row maps from the Unicode Bidirectional Algorithm (ICU ubidi): the frame's rows as one
// paragraph with a left-to-right base direction, each row a line whose runs, in display order,
// place the row's cells.
#include "TermText/bidi/BidiLayout.h"

#include <unicode/ubidi.h>

#include <algorithm>
#include <memory>

namespace TermEngine {

namespace BidiLayout {
namespace {

// One drawn span of a row: its logical start column, width and first UTF-16 unit in the text.
struct Slot {
    int col = 0;
    int width = 1;
    int32_t u16 = 0;
};

// The half-open range from start to limit is the row's part of the text shared by the whole frame.
// Slot offsets count from the start of that shared text, not from the row.
struct RowText {
    std::vector<Slot> slots;
    int32_t start = 0;
    int32_t limit = 0;
};

// Expects a scalar below 0x110000 that is no surrogate; layRow filters for that. U+1F600 less
// 0x10000 is 0xF600, which splits into 0x3D and 0x200 and gives D83D DE00.
void appendUtf16(std::vector<UChar>& text, std::uint32_t c) {
    if (c < 0x10000) {
        text.push_back(static_cast<UChar>(c));
    } else {
        c -= 0x10000;
        text.push_back(static_cast<UChar>(0xD800 + (c >> 10)));
        text.push_back(static_cast<UChar>(0xDC00 + (c & 0x3FF)));
    }
}

RowText layRow(const std::vector<Cell>& cells, int columns, std::vector<UChar>& text) {
    // Index of the cell that starts at each column, or -1. When two cells name the same column the
    // later one wins, and cells outside the row are dropped.
    std::vector<int> startingAt(static_cast<std::size_t>(columns), -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].col >= 0 && cells[i].col < columns) startingAt[static_cast<std::size_t>(cells[i].col)] = static_cast<int>(i);
    }
    RowText row;
    row.start = static_cast<int32_t>(text.size());
    for (int f = 0; f < columns;) {
        const int index = startingAt[static_cast<std::size_t>(f)];
        const auto offset = static_cast<int32_t>(text.size());
        if (index < 0) {
            text.push_back(u' ');
            row.slots.push_back({f, 1, offset});
            ++f;
            continue;
        }
        const Cell& cell = cells[static_cast<std::size_t>(index)];
        // At least 1, so the loop moves on even for a zero-width cell, and never past the row's
        // end: a cell of width 2 at column 79 of 80 gets width 1.
        const int width = std::max(1, std::min(cell.width, columns - f));
        for (const std::uint32_t c : cell.text) {
            if (c < 0x110000 && (c < 0xD800 || c > 0xDFFF)) appendUtf16(text, c);
        }
        // A slot without text still needs one unit, or it would share its offset with the next
        // slot and mapRow could not tell which run holds it.
        if (static_cast<int32_t>(text.size()) == offset) text.push_back(u' ');
        row.slots.push_back({f, width, offset});
        f += width;
    }
    row.limit = static_cast<int32_t>(text.size());
    return row;
}

// Lets rowMaps leave early at its error checks without leaking an ICU object.
struct BidiCloser {
    void operator()(UBiDi* bidi) const { ubidi_close(bidi); }
};
using BidiHandle = std::unique_ptr<UBiDi, BidiCloser>;

// Asks ICU for the row's runs in display order, lists the slots in that order, then hands out
// visual columns from left to right. The line object is scratch space that each call overwrites.
// An ICU error gives no map, the same answer as for a row in logical order.
std::optional<BidiRowMap> mapRow(const RowText& row, UBiDi* paragraph, UBiDi* line, int columns) {
    if (row.slots.empty()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    ubidi_setLine(paragraph, row.start, row.limit, line, &status);
    if (U_FAILURE(status)) return std::nullopt;
    const int32_t runs = ubidi_countRuns(line, &status);
    if (U_FAILURE(status)) return std::nullopt;

    std::vector<bool> taken(row.slots.size(), false);
    std::vector<std::size_t> order;
    order.reserve(row.slots.size());
    std::vector<bool> rtl(static_cast<std::size_t>(columns), false);
    std::vector<std::size_t> collected;
    for (int32_t run = 0; run < runs; ++run) {
        int32_t logicalStart = 0;
        int32_t length = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(line, run, &logicalStart, &length);
        // ICU counts a run's start from the line, while slot offsets count from the paragraph.
        const int32_t from = row.start + logicalStart;
        const int32_t to = from + length;
        collected.clear();
        for (std::size_t s = 0; s < row.slots.size(); ++s) {
            // The first unit decides which run a slot belongs to, so a cell is placed whole even
            // if its later units fall in another run.
            if (!taken[s] && row.slots[s].u16 >= from && row.slots[s].u16 < to) collected.push_back(s);
        }
        const bool rightToLeft = direction == UBIDI_RTL;
        // Whole slots are reversed, not columns, so the halves of a wide cell keep their order.
        if (rightToLeft && collected.size() > 1) std::reverse(collected.begin(), collected.end());
        for (const std::size_t s : collected) {
            taken[s] = true;
            order.push_back(s);
            if (!rightToLeft) continue;
            for (int k = 0; k < row.slots[s].width; ++k) {
                const int c = row.slots[s].col + k;
                if (c < columns) rtl[static_cast<std::size_t>(c)] = true;
            }
        }
    }
    for (std::size_t s = 0; s < row.slots.size(); ++s) {
        // Slots that no run claimed go last, so each slot is still placed exactly once.
        if (!taken[s]) order.push_back(s);
    }

    BidiRowMap map;
    map.visualOfLogical.assign(static_cast<std::size_t>(columns), 0);
    map.logicalOfVisual.assign(static_cast<std::size_t>(columns), 0);
    map.rtl = std::move(rtl);
    bool inLogicalOrder = true;
    int visual = 0;
    for (const std::size_t s : order) {
        const Slot& slot = row.slots[s];
        // One slot away from its own column is enough to need a map. A lone Hebrew letter among
        // spaces stays put, so its row gets none although its rtl flag was set.
        if (visual != slot.col) inLogicalOrder = false;
        for (int k = 0; k < slot.width; ++k) {
            if (visual + k >= columns || slot.col + k >= columns) continue;
            map.visualOfLogical[static_cast<std::size_t>(slot.col + k)] = static_cast<std::uint16_t>(visual + k);
            // The two directions differ for wide cells: visualOfLogical gives each column its own
            // place, logicalOfVisual gives the cell's first column for all of them. A cell of
            // width 2 at column 1 that is shown at 1 stores 1 and 2 one way, 1 and 1 the other.
            map.logicalOfVisual[static_cast<std::size_t>(visual + k)] = static_cast<std::uint16_t>(slot.col);
        }
        visual += slot.width;
    }
    if (inLogicalOrder) return std::nullopt;
    return map;
}

}  // namespace

std::vector<std::optional<BidiRowMap>> rowMaps(const std::vector<std::vector<Cell>>& rows, int columns) {
    std::vector<std::optional<BidiRowMap>> maps(rows.size());
    if (columns <= 0) return maps;
    const bool anyTrigger = std::any_of(rows.begin(), rows.end(), [](const std::vector<Cell>& row) {
        return std::any_of(row.begin(), row.end(), [](const Cell& cell) {
            return std::any_of(cell.text.begin(), cell.text.end(), requiresReordering);
        });
    });
    // A trigger in one row causes all rows to be laid out, because right-to-left text can also
    // reorder digits in a row that has no trigger itself.
    if (!anyTrigger) return maps;

    std::vector<UChar> text;
    text.reserve(rows.size() * static_cast<std::size_t>(columns));
    std::vector<RowText> laid;
    laid.reserve(rows.size());
    // All rows must be in the text before ubidi_setPara, since ICU keeps a pointer to the buffer
    // and appending later could move it.
    for (const auto& row : rows) laid.push_back(layRow(row, columns, text));

    UErrorCode status = U_ZERO_ERROR;
    BidiHandle paragraph(ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status));
    BidiHandle line(ubidi_open());
    if (U_FAILURE(status) || !paragraph || !line) return maps;
    ubidi_setPara(paragraph.get(), text.data(), static_cast<int32_t>(text.size()), UBIDI_LTR, nullptr, &status);
    if (U_FAILURE(status)) return maps;
    for (std::size_t r = 0; r < laid.size(); ++r) maps[r] = mapRow(laid[r], paragraph.get(), line.get(), columns);
    return maps;
}

std::optional<std::uint32_t> mirrored(std::uint32_t c) {
    static constexpr std::pair<std::uint32_t, std::uint32_t> kPairs[] = {
        {'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}, {0xAB, 0xBB},
        {0x2039, 0x203A}, {0x2045, 0x2046}, {0x2264, 0x2265}, {0xFF08, 0xFF09},
    };
    for (const auto& [a, b] : kPairs) {
        if (c == a) return b;
        if (c == b) return a;
    }
    // Both ranges begin with an even opening bracket and end with an odd closing one, so the
    // partner differs by one and stays in range: 0x3010 pairs with 0x3011.
    if ((c >= 0x27E6 && c <= 0x27EF) || (c >= 0x3008 && c <= 0x3011)) return c % 2 == 0 ? c + 1 : c - 1;
    return std::nullopt;
}

}  // namespace BidiLayout
}  // namespace TermEngine
