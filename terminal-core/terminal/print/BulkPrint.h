#pragma once

// What the bulk print loops (ASCII bytes and codepoints) share: which cells a run may overwrite
// in place, the style references it gives back and takes, the general writers' cell stores and
// the end of every segment.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/CoreError.h"
#include "page-list/PageNode.h"
#include "page/Cell.h"
#include "page/Page.h"
#include "screen/CharsetTranslation.h"
#include "screen/ScreenCursor.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// Narrow, without hyperlink and without grapheme data (the background tags are fine): writing
// over such a cell needs no repair of neighbours or side tables.
inline bool overwritable(Cell cell) noexcept {
    return (cell.raw & (Cell::widthKindMask | Cell::hasHyperlinkMask)) == 0 &&
           cell.content_tag() != ContentTag::textWithGrapheme;
}

// Style references given back in runs of equal ids.
class StyleReleases {
  public:
    explicit StyleReleases(Page& page) noexcept : page_(page) {}
    ~StyleReleases() { flush(); }
    StyleReleases(const StyleReleases&) = delete;
    StyleReleases& operator=(const StyleReleases&) = delete;

    void add(uint16_t id) noexcept {
        if (id != id_) {
            flush();
            id_ = id;
        }
        ++count_;
    }

  private:
    void flush() noexcept {
        if (id_ != 0 && count_ != 0) {
            page_.releaseStyle(id_, count_);
        }
        count_ = 0;
    }

    Page& page_;
    uint16_t id_ = 0;
    uint32_t count_ = 0;
};

// A run of `length` cells of style `old` replaced by cells of `style`: the run's references are
// given back at once, and `replaced` grows by the cells that had another style.
inline void replaceStyleRun(Page& page, uint16_t style, uint16_t old, size_t length,
                            uint32_t& replaced) noexcept {
    if (old != style) {
        if (old != 0) {
            page.releaseStyle(old, static_cast<uint32_t>(length));
        }
        replaced += static_cast<uint32_t>(length);
    }
}

// Bytes written over cells already written, one style run at a time: `overwrite` (a vector
// kernel of AsciiCells.h) writes while the cells keep the first one's style and the bytes are
// ones it takes, and each run's replaced style references are given back at once. `takes` says
// whether a byte is one of those (so a stop at a byte ends the walk without another call).
// Returns the cells written; `replaced` grows by those that had another style than `style`.
template <typename Overwrite, typename Takes>
size_t overwriteStyleRuns(Page& page, uint16_t style, const uint8_t* bytes, size_t room,
                          uint64_t word, Cell* cells, uint32_t& replaced, Overwrite overwrite,
                          Takes takes) noexcept {
    size_t written = 0;
    while (written < room) {
        const uint16_t old = cells[written].style_id();
        const size_t run = overwrite(bytes + written, room - written, word, cells + written);
        if (run == 0) {
            break;
        }
        replaceStyleRun(page, style, old, run, replaced);
        written += run;
        if (written < room && !takes(bytes[written])) {
            break;
        }
    }
    return written;
}

// What a segment writer returns when its start wrote nothing: no cell, or the failure of the
// pending wrap.
inline Result<size_t> unstartedSegment(const Result<uint16_t>& started) noexcept {
    return started ? Result<size_t>(size_t{0}) : Result<size_t>(started.error());
}

// Takes `uses` references on a run's style for the cells it gave that style, and marks the row
// as holding styles.
inline void useRunStyle(Page& page, Row& row, uint16_t style, uint32_t uses) noexcept {
    if (style != 0) {
        if (uses != 0) {
            page.useStyle(style, uses);
        }
        row.set_has_styles(true);
    }
}

// The general segment writers' stores on the cursor's row: each cell takes the cursor's style
// (references of the replaced ones given back) and its hyperlink while the page has room for
// one more. finish() takes the references of a segment that wrote at least one cell.
class BulkCellWriter {
  public:
    explicit BulkCellWriter(ScreenCursor& cursor) noexcept
        : page(cursor.pin->node->access()),
          row(*cursor.row),
          cells(page.cells(row)),
          blank(row.known_blank()),
          word(cursor.printedCell()),
          style_(cursor.styleId),
          link_(cursor.hyperlinkId),
          releases_(page) {
        if (link_ != 0) {
            const uint64_t live = page.hyperlinkMap.liveCount(page.memory);
            const uint64_t max = page.hyperlinkMap.maxLive();
            linkRoom_ = live < max ? static_cast<size_t>(max - live) : 0;
        }
    }

    // Whether `width` more cells still get their hyperlink.
    bool hasLinkRoom(unsigned width) const noexcept { return linkRoom_ >= width; }
    bool linked() const noexcept { return link_ != 0; }

    void write(uint16_t x, uint32_t codepoint, WidthKind kind) noexcept {
        Cell& cell = cells[x];
        const uint16_t old = cell.style_id();
        if (old != style_) {
            releases_.add(old);
            ++styleUses_;
        }
        Cell fresh = word;
        fresh.set_codepoint(codepoint);
        fresh.set_width_kind(kind);
        cell = fresh;
        if (link_ != 0) {
            --linkRoom_;
            if (page.setHyperlink(row, cell, link_).ok()) {
                ++linkUses_;
            }
        }
    }

    // `count` cells written directly over blank (zero, default-styled) cells.
    void wroteBlank(size_t count) noexcept {
        styleUses_ += style_ != 0 ? static_cast<uint32_t>(count) : 0;
    }

    void finish() noexcept {
        useRunStyle(page, row, style_, styleUses_);
        if (linkUses_ != 0) {
            page.useHyperlink(link_, linkUses_);
        }
    }

    Page& page;
    Row& row;
    Cell* const cells;
    const bool blank;
    const Cell word;

  private:
    const uint16_t style_;
    const uint16_t link_;
    size_t linkRoom_ = std::numeric_limits<size_t>::max();
    StyleReleases releases_;
    uint32_t styleUses_ = 0;
    uint32_t linkUses_ = 0;
};

// Whether runs may be written in bulk at all: not on the status line, with autowrap, without
// insert mode or a single shift. Inline: every run starts here.
inline bool Terminal::bulkPrintAllowed() const noexcept {
    return activeStatusDisplay == 0 && modes.get(Mode::autowrap) && !modes.get(Mode::insert) &&
           !active_->charsets.singleShift.has_value();
}

// The right limit for text written at the cursor in one step, without the general segment
// set-up: 0 when that does not apply (no bulk writing at all, a pending wrap, a hyperlink, a
// translating character set, or no column before the limit: the last column is left to the
// general path, where writing it sets the pending wrap). Inline: short runs of a few cells start
// here.
inline uint16_t Terminal::inPlaceTextLimit() const noexcept {
    if (!bulkPrintAllowed()) {
        return 0;
    }
    const ScreenCursor& cursor = active_->cursor();
    const CharsetState& charsets = active_->charsets;
    if (cursor.pendingWrap || cursor.hyperlinkId != 0 ||
        charsetTable(charsets.slots[charsets.gl & 3]) != nullptr) {
        return 0;
    }
    // printRightLimit, without the call.
    const uint16_t limit =
        cursor.x > region.right ? cols_ : static_cast<uint16_t>(region.right + 1);
    return limit - region.left < 2 || cursor.x + 1 >= limit ? 0 : limit;
}

// After a bulk segment wrote cells of the cursor's row (whose cells start at rowCells) up to
// column x (exclusive): the row's flags, the last character printed, and the cursor after it
// (wrap pending at the limit). Inline: short runs of a few cells end here.
inline void Terminal::endBulkSegment(Row& row, Cell* rowCells, uint32_t last, uint16_t x,
                                     uint16_t limit) noexcept {
    row.set_dirty(true);
    row.set_known_blank(false);
    previousChar = last;
    ScreenCursor& cursor = screen().cursor();
    const uint16_t column = x == limit ? static_cast<uint16_t>(limit - 1) : x;
    cursor.x = column;
    cursor.pin->x = column;
    cursor.cell = rowCells + column;
    if (x == limit) {
        cursor.pendingWrap = true;
    }
}

}  // namespace zaririrovi
