// Printing runs of codepoints and ASCII bytes: stretches of cells of the cursor row are written
// at once where the result is certainly that of printing one codepoint at a time; everything
// else goes through Terminal::print.
#include <cstdint>
#include <limits>
#include <type_traits>

#include "BulkPrint.h"
#include "Terminal.h"

namespace zaririrovi {

bool Terminal::bulkPrintAllowed() const noexcept {
    return activeStatusDisplay == 0 && modes.get(Mode::autowrap) && !modes.get(Mode::insert) &&
           !active_->charsets.singleShift.has_value();
}

// Before a bulk segment: a pending wrap is carried out for the first character. The right limit
// of the cursor's row, or 0 when the region is too narrow for bulk writing.
Result<uint16_t> Terminal::startBulkSegment(uint32_t first) noexcept {
    if (screen().cursor().pendingWrap) {
        previousChar = first;
        if (Status wrapped = printWrap(); !wrapped) {
            return wrapped.error();
        }
    }
    const uint16_t limit = printRightLimit();
    return limit - region.left < 2 ? uint16_t{0} : limit;
}

// After a bulk segment wrote cells of the cursor's row up to column x (exclusive): the row's
// flags, the last character printed, and the cursor after it (wrap pending at the limit).
void Terminal::endBulkSegment(Row& row, uint32_t last, uint16_t x, uint16_t limit) noexcept {
    row.set_dirty(true);
    row.set_known_blank(false);
    previousChar = last;
    if (x == limit) {
        setCursorColumn(static_cast<uint16_t>(limit - 1));
        screen().cursor().pendingWrap = true;
    } else {
        setCursorColumn(x);
    }
}

// Writes as many leading bytes as it can in bulk on the cursor's row segment, hyperlinked or not,
// and returns how many it consumed: 0 when the first one needs Terminal::print. Every byte from
// 0x10 up is a narrow character of its own (a Latin-1 byte never joins the one before it).
Result<size_t> Terminal::printBulkSegment(const uint8_t* bytes, size_t count,
                                          const CharsetTable* table) noexcept {
    const uint32_t first = bytes[0];
    if (first < 0x10) {
        return size_t{0};
    }
    Result<uint16_t> started = startBulkSegment(first);
    if (!started || *started == 0) {
        return started ? Result<size_t>(size_t{0}) : Result<size_t>(started.error());
    }
    const uint16_t limit = *started;
    ScreenCursor& cursor = screen().cursor();

    Page& page = cursor.pin->node->access();
    Row& row = *cursor.row;
    Cell* cells = page.cells(row);
    const bool blank = row.known_blank();
    const uint16_t style = cursor.styleId;
    const uint16_t link = cursor.hyperlinkId;
    size_t linkRoom = std::numeric_limits<size_t>::max();
    if (link != 0) {
        const uint64_t live = page.hyperlinkMap.liveCount(page.memory);
        const uint64_t max = page.hyperlinkMap.maxLive();
        linkRoom = live < max ? static_cast<size_t>(max - live) : 0;
    }
    Cell word;
    word.set_style_id(style);
    word.set_protected(cursor.protectedCells);
    word.set_semantic_content(cursor.semanticContent);

    StyleReleases releases(page);
    uint32_t styleUses = 0;
    uint32_t linked = 0;
    auto write = [&](uint16_t x, uint32_t cp) {
        Cell& cell = cells[x];
        const uint16_t old = cell.style_id();
        if (old != style) {
            releases.add(old);
            ++styleUses;
        }
        Cell fresh = word;
        fresh.set_codepoint(cp);
        cell = fresh;
        if (link != 0 && page.setHyperlink(row, cell, link).ok()) {
            ++linked;
        }
    };

    uint16_t x = cursor.x;
    size_t used = 0;
    uint32_t last = 0;
    while (used < count && x < limit) {
        const uint32_t cp = bytes[used];
        if (cp < 0x10 || linkRoom == 0 || (!blank && !overwritable(cells[x]))) {
            break;
        }
        write(x, table != nullptr ? (*table)[cp] : cp);
        --linkRoom;
        ++x;
        last = cp;
        ++used;
    }
    if (used == 0) {
        return size_t{0};
    }
    if (style != 0 && styleUses != 0) {
        page.useStyle(style, styleUses);
    }
    if (linked != 0) {
        page.useHyperlink(link, linked);
    }
    if (style != 0) {
        row.set_has_styles(true);
    }
    endBulkSegment(row, last, x, limit);
    return used;
}

template <typename Unit>
Status Terminal::printBulk(const Unit* units, size_t count) noexcept {
    const CharsetState& charsets = screen().charsets;
    const CharsetTable* table = charsetTable(charsets.slots[charsets.gl & 3]);
    size_t i = 0;
    while (i < count) {
        Result<size_t> written = [&] {
            if constexpr (std::is_same_v<Unit, uint8_t>) {
                return printAsciiSegment(units + i, count - i, table);
            } else {
                return printBulkSegment(units + i, count - i, table);
            }
        }();
        if (!written) {
            return written.error();
        }
        if (*written != 0) {
            i += *written;
            continue;
        }
        if (Status printed = print(static_cast<uint32_t>(units[i])); !printed) {
            return printed;
        }
        ++i;
    }
    return Status::success();
}

Status Terminal::printRun(const uint32_t* codepoints, size_t count) noexcept {
    if (!bulkPrintAllowed()) {
        for (size_t i = 0; i < count; ++i) {
            if (Status printed = print(codepoints[i]); !printed) {
                return printed;
            }
        }
        return Status::success();
    }
    return printBulk(codepoints, count);
}

Status Terminal::printAsciiRun(const uint8_t* bytes, size_t length) noexcept {
    if (!bulkPrintAllowed()) {
        for (size_t i = 0; i < length; ++i) {
            if (Status printed = print(bytes[i]); !printed) {
                return printed;
            }
        }
        return Status::success();
    }
    if (screen().cursor().hyperlinkId != 0) {
        return printAsciiRunHyperlinked(bytes, length);
    }
    const size_t quick = printShortAsciiRun(bytes, length);
    return quick == length ? Status::success() : printBulk(bytes + quick, length - quick);
}

Status Terminal::printAsciiRunHyperlinked(const uint8_t* bytes, size_t length) noexcept {
    return printBulk(bytes, length);
}

}  // namespace zaririrovi
