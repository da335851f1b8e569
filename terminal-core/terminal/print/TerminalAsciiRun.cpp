// The byte path of bulk printing: runs of ASCII written into the cursor's row with vector stores.
#include <algorithm>

#include "page/CellScan.h"
#include "terminal/Terminal.h"
#include "terminal/print/AsciiCells.h"
#include "terminal/print/BulkPrint.h"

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

// Cells are written whole with vector stores. A row known to be blank holds only zero cells, so
// nothing is read before it is overwritten; in other rows only narrow cells without hyperlink or
// grapheme data are overwritten, in runs of one style whose references are given back a run at a
// time (ASCII is checked and written in one pass, translated characters checked first). A
// hyperlink goes through the general segment; a first cell that cannot be overwritten is left to
// print().
Result<size_t> Terminal::printAsciiSegment(const uint8_t* bytes, size_t count,
                                           const CharsetTable* table) noexcept {
    if (bytes[0] < 0x10 || screen().cursor().hyperlinkId != 0) {
        return printBulkSegment(bytes, count, table);
    }
    Result<uint16_t> started = startBulkSegment(bytes[0]);
    if (!started || *started == 0) {
        return unstartedSegment(started);
    }
    const uint16_t limit = *started;
    ScreenCursor& cursor = screen().cursor();
    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row) + cursor.x;
    const uint16_t style = cursor.styleId;
    const size_t room = std::min<size_t>(limit - cursor.x, count);
    const Cell word = cursor.printedCell();

    uint32_t replaced = 0;  // cells of another style than the cursor's
    size_t written = 0;
    if (row.known_blank()) {
        written = table == nullptr ? simd::writeAsciiCells(bytes, room, word.raw, cells)
                                   : writeTranslatedCells(bytes, room, word.raw, *table, cells);
        replaced = static_cast<uint32_t>(written);  // all zero cells, of the default style
    } else if (table == nullptr) {
        written = overwriteStyleRuns(page, style, bytes, room, word.raw, cells, replaced,
                                     simd::overwriteAsciiCells,
                                     [](uint8_t b) { return b >= 0x10; });
    } else {
        const size_t end = simd::countCellBytes(bytes, room);
        size_t n = 0;
        while (n < end) {
            const size_t run = simd::uniformOverwritableRun(cells + n, end - n);
            if (run == 0) {
                break;
            }
            replaceStyleRun(page, style, cells[n].style_id(), run, replaced);
            n += run;
        }
        written = writeTranslatedCells(bytes, n, word.raw, *table, cells);
    }
    if (written == 0) {
        return size_t{0};
    }
    useRunStyle(page, row, style, replaced);
    endBulkSegment(row, cells - cursor.x, bytes[written - 1],
                   static_cast<uint16_t>(cursor.x + written), limit);
    return written;
}

}  // namespace zaririrovi
