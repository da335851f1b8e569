// The codepoint side of the bulk print loop: a stretch of the cursor row is written at once, and
// marks without width are appended to the character just written, where the result is certainly
// that of printing one codepoint at a time; everything else goes through Terminal::print.
#include <cstdint>

#include "BulkPrint.h"
#include "CodepointProperty.h"
#include "GraphemeBreakState.h"
#include "Terminal.h"

namespace zaririrovi {

namespace {

constexpr uint32_t codepointMask = 0x1FFFFF;

// Whether cp certainly begins a cell of its own at the start of a stretch (where the character
// before it is not known): no control below 16, no placeholder, a width, and no clustering that
// could join it to what stands before the cursor.
bool startsOwnCell(uint32_t cp, bool clustering) noexcept {
    if (cp < 16 || cp == Cell::kittyPlaceholder) {
        return false;
    }
    return cp <= 0xFF || (!clustering && codepointProperty(cp).width() != 0);
}

bool isVariationSelector(uint32_t cp) noexcept {
    return cp == kTextPresentationSelector || cp == kEmojiPresentationSelector;
}

// Latin-1 codepoints onto cells known blank, without hyperlink or translation: nothing to read
// or give back, one store a cell. Returns how many it wrote: it stops at `room` cells or at a
// codepoint below 16 or above U+00FF.
size_t writeLatin1OnBlank(const uint32_t* codepoints, size_t count, Cell* cells, size_t room,
                          Cell word) noexcept {
    const size_t n = count < room ? count : room;
    size_t k = 0;
    for (; k < n; ++k) {
        const uint32_t cp = codepoints[k] & codepointMask;
        if (cp < 16 || cp > 0xFF) {
            break;
        }
        cells[k].raw = word.raw | uint64_t{cp} << Cell::codepointShift;
    }
    return k;
}

}  // namespace

Result<size_t> Terminal::printBulkSegment(const uint32_t* codepoints, size_t count,
                                          const CharsetTable* table) noexcept {
    const bool clustering = modes.get(Mode::graphemeClustering);
    const uint32_t first = codepoints[0] & codepointMask;
    if (!startsOwnCell(first, clustering)) {
        return size_t{0};
    }
    Result<uint16_t> started = startBulkSegment(first);
    if (!started || *started == 0) {
        return unstartedSegment(started);
    }
    const uint16_t limit = *started;
    ScreenCursor& cursor = screen().cursor();
    BulkCellWriter out(cursor);
    Page& page = out.page;
    Row& row = out.row;
    Cell* cells = out.cells;
    const bool blank = out.blank;

    uint16_t x = cursor.x;
    uint16_t written = x;  // the cell written last: marks without width join it
    uint32_t before = 0;   // the codepoint stored in that cell
    uint32_t last = 0;     // and the codepoint printed there, untranslated
    size_t used = 0;
    const bool plainCells = blank && !out.linked() && table == nullptr;
    for (; used < count; ++used) {
        if (plainCells) {
            const size_t n =
                writeLatin1OnBlank(codepoints + used, count - used, cells + x, limit - x, out.word);
            if (n != 0) {
                used += n;
                x = static_cast<uint16_t>(x + n);
                out.wroteBlank(n);
                written = static_cast<uint16_t>(x - 1);
                before = last = codepoints[used - 1] & codepointMask;
                if (used == count) {
                    break;
                }
            }
        }
        const uint32_t cp = codepoints[used] & codepointMask;
        unsigned width = 1;
        uint32_t stored = cp;
        if (cp <= 0xFF) {
            if (cp < 16) {
                break;
            }
            if (table != nullptr) {
                stored = (*table)[cp];
            }
        } else {
            if (cp == Cell::kittyPlaceholder) {
                break;
            }
            width = codepointProperty(cp).width();
            if (width == 0) {
                // Clustering decides about marks itself; without it a mark joins the character
                // before it, and a selector after one that takes none is dropped.
                if (clustering) {
                    break;
                }
                if (isVariationSelector(cp) && codepointProperty(before).breakClass() !=
                                                   GraphemeBreakClass::extendedPictographic) {
                    continue;
                }
                // Full grapheme storage: print grows the page.
                if (!page.appendGrapheme(row, cells[written], cp).ok()) {
                    break;
                }
                continue;
            }
            if (clustering && graphemeJoins(&before, 1, cp)) {
                break;
            }
        }
        if (x + width > limit || !out.hasLinkRoom(width) ||
            (!blank && (!overwritable(cells[x]) || (width == 2 && !overwritable(cells[x + 1]))))) {
            break;
        }
        if (width == 1) {
            out.write(x, stored, WidthKind::narrow);
        } else {
            out.write(x, cp, WidthKind::wide);
            out.write(static_cast<uint16_t>(x + 1), 0, WidthKind::spacer_tail);
        }
        written = x;
        before = stored;
        last = cp;
        x = static_cast<uint16_t>(x + width);
    }
    if (used == 0) {
        return size_t{0};
    }
    out.finish();
    endBulkSegment(row, cells, last, x, limit);
    return used;
}

}  // namespace zaririrovi
