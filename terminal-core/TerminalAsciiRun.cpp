// The byte path of bulk printing: runs of ASCII written into a blank row with vector stores.
#include <algorithm>

#include "AsciiCells.h"
#include "Terminal.h"

namespace zaririrovi {

namespace {

// The translating character sets, one table load per byte; stops at the first byte below 0x10
// as the vector kernel does.
size_t writeTranslatedCells(const uint8_t* bytes, size_t count, uint64_t word,
                            const CharsetTable& table, Cell* out) noexcept {
    size_t i = 0;
    for (; i < count && bytes[i] >= 0x10; ++i) {
        out[i].raw = word | (uint64_t{table[bytes[i]]} << Cell::codepointShift);
    }
    return i;
}

}  // namespace

// A row known to be blank holds only zero cells, so nothing needs to be read before it is
// overwritten and no style reference is given back; every other case (a hyperlink, cells that
// may be wide or styled) goes through the general segment.
Result<size_t> Terminal::printAsciiSegment(const uint8_t* bytes, size_t count,
                                           const CharsetTable* table) noexcept {
    ScreenCursor& cursor = screen().cursor();
    if (bytes[0] < 0x10 || cursor.hyperlinkId != 0) {
        return printBulkSegment(bytes, count, table);
    }
    if (cursor.pendingWrap) {
        previousChar = bytes[0];
        if (Status wrapped = printWrap(); !wrapped) {
            return wrapped.error();
        }
    }
    if (!cursor.row->known_blank()) {
        return printBulkSegment(bytes, count, table);
    }
    const uint16_t limit = printRightLimit();
    if (limit - region.left < 2) {
        return size_t{0};
    }
    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row) + cursor.x;
    const size_t room = std::min<size_t>(limit - cursor.x, count);
    const uint16_t style = cursor.styleId;
    Cell word;
    word.set_style_id(style);
    word.set_protected(cursor.protectedCells);
    word.set_semantic_content(cursor.semanticContent);
    const size_t written = table == nullptr
                               ? simd::writeAsciiCells(bytes, room, word.raw, cells)
                               : writeTranslatedCells(bytes, room, word.raw, *table, cells);
    if (style != 0) {
        page.useStyle(style, static_cast<uint32_t>(written));
        row.set_has_styles(true);
    }
    row.set_dirty(true);
    row.set_known_blank(false);
    previousChar = bytes[written - 1];
    const auto x = static_cast<uint16_t>(cursor.x + written);
    if (x == limit) {
        setCursorColumn(static_cast<uint16_t>(limit - 1));
        cursor.pendingWrap = true;
    } else {
        setCursorColumn(x);
    }
    return written;
}

}  // namespace zaririrovi
