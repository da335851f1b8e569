// Printable ASCII handed over before its end is known: on a written row the cells are checked,
// the bytes checked and the cells written in one vector pass that stops at the first byte outside
// 0x20-0x7E, so the text is read once instead of being scanned first and written after.
#include <algorithm>

#include "parser/SimdScan.h"
#include "terminal/Terminal.h"
#include "terminal/print/AsciiCells.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi {

Status Terminal::printAsciiText(const uint8_t* bytes, size_t length, size_t& printed) noexcept {
    const size_t done = printAsciiTextInPlace(bytes, length);
    if (done < length && bytes[done] >= 0x20 && bytes[done] < 0x7F) {
        // Stopped by the row (margin, another style, a cell that needs care): the rest of the
        // text goes the general way.
        const size_t rest = simd::findPrintableRunEnd(bytes + done, length - done);
        printed = done + rest;
        return printAsciiRun(bytes + done, rest);
    }
    printed = done;
    return Status::success();
}

// The leading text written at the cursor in one step when nothing special applies (as for short
// runs: no pending wrap, hyperlink or translating character set; the last column is left to the
// general path, which sets the pending wrap). Returns the count written, 0 when the general
// path must take the text.
size_t Terminal::printAsciiTextInPlace(const uint8_t* bytes, size_t length) noexcept {
    const uint16_t limit = bulkPrintAllowed() ? inPlaceTextLimit() : 0;
    if (limit == 0) {
        return 0;
    }
    ScreenCursor& cursor = screen().cursor();
    const size_t room = std::min<size_t>(length, limit - 1 - cursor.x);
    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row) + cursor.x;
    const uint16_t style = cursor.styleId;
    const uint64_t word = cursor.printedCell().raw;
    size_t written = 0;
    uint32_t replaced = 0;  // cells of another style than the cursor's
    if (row.known_blank()) {
        written = simd::writeAsciiCells(bytes, simd::findPrintableRunEnd(bytes, room), word, cells);
        replaced = static_cast<uint32_t>(written);  // all zero cells, of the default style
    } else {
        written = overwriteStyleRuns(page, style, bytes, room, word, cells, replaced,
                                     simd::overwritePrintableCells,
                                     [](uint8_t b) { return b >= 0x20 && b < 0x7F; });
    }
    if (written == 0) {
        return 0;
    }
    useRunStyle(page, row, style, replaced);
    endBulkSegment(row, cells - cursor.x, bytes[written - 1],
                   static_cast<uint16_t>(cursor.x + written), limit);
    return written;
}

}  // namespace zaririrovi
