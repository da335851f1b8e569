// Short runs of ASCII, the text between colour changes: in the common case (no pending wrap,
// no translating character set, cells that can be overwritten in place, the run ending before
// the right limit) one pass reads, checks and writes each cell, without the set-up of the
// general segment writers.
#include <algorithm>

#include "terminal/Terminal.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi {

namespace {

// Longer runs go to the vector writers.
constexpr size_t shortRun = 16;

}  // namespace

size_t Terminal::printShortAsciiRun(const uint8_t* bytes, size_t count) noexcept {
    if (count > shortRun) {
        return 0;
    }
    const uint16_t limit = inPlaceTextLimit();
    if (limit == 0) {
        return 0;
    }
    ScreenCursor& cursor = screen().cursor();
    const size_t room = std::min<size_t>(count, limit - 1 - cursor.x);

    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row) + cursor.x;
    const uint16_t style = cursor.styleId;
    const Cell word = cursor.printedCell();

    uint32_t replaced = 0;  // cells of another style than the cursor's
    size_t n = 0;
    if (row.known_blank()) {
        // All zero cells, of the default style.
        for (; n < room && bytes[n] >= 0x10; ++n) {
            cells[n].raw = word.raw | (uint64_t{bytes[n]} << Cell::codepointShift);
        }
        replaced = static_cast<uint32_t>(n);
    } else {
        StyleReleases releases(page);
        const uint32_t styledCursor = style != 0 ? 1 : 0;
        for (; n < room && bytes[n] >= 0x10; ++n) {
            const Cell old = cells[n];
            if (old.raw == 0) {
                // A blank of the default style: nothing to release.
                replaced += styledCursor;
            } else {
                if (!overwritable(old)) {
                    break;
                }
                if (old.style_id() != style) {
                    releases.add(old.style_id());
                    ++replaced;
                }
            }
            cells[n].raw = word.raw | (uint64_t{bytes[n]} << Cell::codepointShift);
        }
    }
    if (n == 0) {
        return 0;
    }
    useRunStyle(page, row, style, replaced);
    endBulkSegment(row, cells - cursor.x, bytes[n - 1], static_cast<uint16_t>(cursor.x + n), limit);
    return n;
}

}  // namespace zaririrovi
