// Printing runs of codepoints and ASCII bytes: stretches of cells of the cursor row are written
// at once where the result is certainly that of printing one codepoint at a time; everything
// else goes through Terminal::print.
#include <cstdint>
#include <type_traits>

#include "terminal/Terminal.h"
#include "terminal/print/BulkPrint.h"

namespace zaririrovi {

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
        return unstartedSegment(started);
    }
    const uint16_t limit = *started;
    ScreenCursor& cursor = screen().cursor();
    BulkCellWriter out(cursor);

    uint16_t x = cursor.x;
    size_t used = 0;
    uint32_t last = 0;
    while (used < count && x < limit) {
        const uint32_t cp = bytes[used];
        if (cp < 0x10 || !out.hasLinkRoom(1) || (!out.blank && !overwritable(out.cells[x]))) {
            break;
        }
        out.write(x, table != nullptr ? (*table)[cp] : cp, WidthKind::narrow);
        ++x;
        last = cp;
        ++used;
    }
    if (used == 0) {
        return size_t{0};
    }
    out.finish();
    endBulkSegment(out.row, out.cells, last, x, limit);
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

Status Terminal::printAsciiRunGeneral(const uint8_t* bytes, size_t length) noexcept {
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
    return printBulk(bytes, length);
}

Status Terminal::printAsciiRunHyperlinked(const uint8_t* bytes, size_t length) noexcept {
    return printBulk(bytes, length);
}

}  // namespace zaririrovi
