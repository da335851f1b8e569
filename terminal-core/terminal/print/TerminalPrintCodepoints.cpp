// The codepoint side of the bulk print loop: a stretch of the cursor row is written at once, and
// marks without width are appended to the character just written, where the result is certainly
// that of printing one codepoint at a time; everything else goes through Terminal::print.
#include <cstdint>

#include "terminal/Terminal.h"
#include "terminal/print/BulkPrint.h"
#include "unicode/CodepointProperty.h"
#include "unicode/GraphemeBreakState.h"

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

// Where a stretch written onto blank cells ended: the codepoints taken, the column after them
// and the column of the last character.
struct BlankStretch {
    size_t used = 0;
    uint16_t x = 0;
    uint16_t written = 0;
};

// Characters that take cells of their own (narrow, or wide with its spacer tail) onto cells known
// blank, without hyperlink or translation: nothing to read or give back, one store a cell. Stops
// at `limit`, at a codepoint below 16, at one without width and at the placeholder; with
// clustering (where the joins are the caller's to check) at anything above U+00FF. The width
// comes from the property index's set bits, one load less than the property word.
BlankStretch writeOnBlank(const uint32_t* codepoints, size_t count, Cell* cells, uint16_t x,
                          uint16_t limit, Cell word, bool clustering) noexcept {
    constexpr uint64_t wideKind = uint64_t{static_cast<uint8_t>(WidthKind::wide)}
                                  << Cell::widthKindShift;
    constexpr uint64_t tailKind = uint64_t{static_cast<uint8_t>(WidthKind::spacerTail)}
                                  << Cell::widthKindShift;
    const uint64_t tail = word.raw | tailKind;
    unsigned column = x;
    unsigned written = x;
    size_t k = 0;
    for (; k < count && column < limit; ++k) {
        const uint32_t cp = codepoints[k] & codepointMask;
        const uint64_t raw = word.raw | uint64_t{cp} << Cell::codepointShift;
        if (cp <= 0xFF) {
            if (cp < 16) {
                break;
            }
            written = column;
            cells[column++].raw = raw;
            continue;
        }
        if (clustering) {
            break;
        }
        const uint16_t index = codepointPropertyIndex(cp);
        if (indexInSet(kWideIndices, index)) {
            if (column + 2 > limit) {
                break;
            }
            written = column;
            cells[column].raw = raw | wideKind;
            cells[column + 1].raw = tail;
            column += 2;
        } else if (indexInSet(kNarrowIndices, index) && cp != Cell::kittyPlaceholder) {
            written = column;
            cells[column++].raw = raw;
        } else {
            break;
        }
    }
    return {k, static_cast<uint16_t>(column), static_cast<uint16_t>(written)};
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
            const BlankStretch stretch =
                writeOnBlank(codepoints + used, count - used, cells, x, limit, out.word, clustering);
            if (stretch.used != 0) {
                used += stretch.used;
                out.wroteBlank(static_cast<size_t>(stretch.x - x));
                x = stretch.x;
                written = stretch.written;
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
            out.write(static_cast<uint16_t>(x + 1), 0, WidthKind::spacerTail);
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
