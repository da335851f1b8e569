// Plain text of one page with its runs back to cells (what the search window matches against).
#include "search/PageText.h"

#include "page/Cell.h"
#include "page/Page.h"
#include "page/Row.h"

namespace zaririrovi {

unsigned encodeUtf8(uint32_t cp, uint8_t out[4]) noexcept {
    if (cp >= 0x110000 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = Cell::replacementCharacter;
    if (cp < 0x80) {
        out[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        out[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        out[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

namespace {

bool isBlank(Cell cell) noexcept {
    const uint32_t cp = cell.codepoint();
    return cp == 0 || cp == ' ' || cp == '\t';
}

bool isSpacer(Cell cell) noexcept {
    const WidthKind kind = cell.width_kind();
    return kind == WidthKind::spacerTail || kind == WidthKind::spacerHead;
}

constexpr uint8_t foldByte(uint8_t byte) noexcept {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<uint8_t>(byte | 0x20) : byte;
}

// A narrow text cell that was never written: no codepoint, no colour.
bool isEmpty(Cell cell) noexcept {
    return (cell.raw & (Cell::contentTagMask | Cell::codepointMask | Cell::widthKindMask)) == 0;
}

// A plain narrow cell holding printable ASCII other than space: one byte, one column.
bool isPlainAscii(Cell cell) noexcept {
    if ((cell.raw & (Cell::contentTagMask | Cell::widthKindMask)) != 0) return false;
    const uint32_t cp = cell.codepoint();
    return cp > ' ' && cp < 0x80;
}

// Writes the text of one page; every step checks room it reserved beforehand.
class PageTextWriter final {
  public:
    PageTextWriter(const Page& page, SearchArray<uint8_t>& text, SearchArray<TextRun>& runs)
        : page_(page), text_(text), runs_(runs), base_(text.size()) {}

    Status write() noexcept {
        for (uint32_t y = 0; y < page_.rows; ++y) {
            const Row& row = page_.row(static_cast<uint16_t>(y));
            // Most cells are one byte in one advancing run: a row's worth is reserved as it
            // starts, so only other characters check for room again.
            if (Status s = reserve(static_cast<size_t>(page_.cols) + 1, page_.cols + size_t{2}); !s) {
                return s;
            }
            const Cell* cells = page_.cells(row);
            // Rows mostly end in never-written cells: find where they start with one cheap test
            // per cell, and treat them as the blanks they are in one go.
            uint16_t end = page_.cols;
            while (end > 0 && isEmpty(cells[end - 1])) --end;
            for (uint16_t x = 0; x < end; ++x) {
                const Cell cell = cells[x];
                if (isPlainAscii(cell)) {
                    if (pending_) {
                        if (Status s = flushBlanks(x, y); !s) return s;
                    }
                    lastX_ = x;
                    emitAdvancing(foldByte(static_cast<uint8_t>(cell.codepoint())), x, y);
                    continue;
                }
                if (isSpacer(cell)) continue;
                if (isBlank(cell)) {
                    if (!pending_) pending_ = true, pendingX_ = x, pendingY_ = y;
                    continue;
                }
                if (pending_) {
                    if (Status s = flushBlanks(x, y); !s) return s;
                }
                if (Status s = writeCell(cell, x, y); !s) return s;
            }
            if (end < page_.cols && !pending_) pending_ = true, pendingX_ = end, pendingY_ = y;
            if (!row.soft_wrapped()) {
                pending_ = false;
                if (y + 1 < page_.rows) {
                    if (Status s = reserve(1, 1); !s) return s;
                    emitInCell('\n', lastX_, y);
                }
            }
        }
        // A line that runs on into the next page keeps its blanks: text follows there.
        if (pending_) return flushBlanks(page_.cols, page_.rows - 1);
        return Status::success();
    }

  private:
    Status reserve(size_t bytes, size_t runs) noexcept {
        if (Status s = text_.reserveMore(bytes); !s) return s;
        return runs_.reserveMore(runs);
    }
    uint32_t offset() const noexcept { return static_cast<uint32_t>(text_.size() - base_); }
    // One byte from column x: continues the open advancing run when x follows it.
    void emitAdvancing(uint8_t byte, uint16_t x, uint32_t y) noexcept {
        if (!(advancing_ && x == nextX_ && y == runY_)) {
            runs_.pushReserved(TextRun{offset(), x, static_cast<uint16_t>(y), true});
            advancing_ = true;
            inCell_ = false;
            runY_ = y;
        }
        nextX_ = static_cast<uint16_t>(x + 1);
        text_.pushReserved(byte);
    }
    // One more byte from cell (x, y), in the run of that cell.
    void emitInCell(uint8_t byte, uint16_t x, uint32_t y) noexcept {
        if (!(inCell_ && x == cellX_ && y == runY_)) {
            runs_.pushReserved(TextRun{offset(), x, static_cast<uint16_t>(y), false});
            inCell_ = true;
            advancing_ = false;
            cellX_ = x;
            runY_ = y;
        }
        text_.pushReserved(byte);
    }
    Status writeCell(Cell cell, uint16_t x, uint32_t y) noexcept {
        lastX_ = x;
        if (Status s = writeCodepoint(cell.codepoint(), x, y); !s) return s;
        if (cell.content_tag() == ContentTag::textWithGrapheme) {
            for (uint32_t extra : page_.grapheme(cell)) {
                if (Status s = writeCodepoint(extra, x, y); !s) return s;
            }
        }
        return Status::success();
    }
    Status writeCodepoint(uint32_t cp, uint16_t x, uint32_t y) noexcept {
        uint8_t bytes[4];
        const unsigned n = encodeUtf8(cp, bytes);
        if (Status s = reserve(n, 1); !s) return s;
        for (unsigned i = 0; i < n; ++i) emitInCell(foldByte(bytes[i]), x, y);
        return Status::success();
    }
    // Spaces for the blank cells from the pending start up to (x, y), which holds text.
    Status flushBlanks(uint16_t x, uint32_t y) noexcept {
        pending_ = false;
        for (uint32_t row = pendingY_; row <= y; ++row) {
            const Cell* cells = page_.cells(page_.row(static_cast<uint16_t>(row)));
            const uint16_t from = row == pendingY_ ? pendingX_ : 0;
            const uint16_t to = row == y ? x : page_.cols;
            const size_t count = static_cast<size_t>(to - from);
            if (Status s = reserve(count, count); !s) return s;
            for (uint16_t col = from; col < to; ++col) {
                if (!isSpacer(cells[col])) emitAdvancing(' ', col, row);
            }
        }
        return Status::success();
    }

    const Page& page_;
    SearchArray<uint8_t>& text_;
    SearchArray<TextRun>& runs_;
    const size_t base_;
    bool pending_ = false;
    uint16_t pendingX_ = 0;
    uint32_t pendingY_ = 0;
    uint16_t lastX_ = 0;
    // The open run: advancing (its next column is nextX_) or in one cell (cellX_), on row runY_.
    bool advancing_ = false;
    bool inCell_ = false;
    uint16_t nextX_ = 0;
    uint16_t cellX_ = 0;
    uint32_t runY_ = 0;
};

}  // namespace

Status appendPageText(const Page& page, SearchArray<uint8_t>& text,
                      SearchArray<TextRun>& runs) noexcept {
    const size_t textSize = text.size();
    const size_t runsSize = runs.size();
    PageTextWriter writer(page, text, runs);
    Status written = writer.write();
    if (!written) {
        text.truncate(textSize);
        runs.truncate(runsSize);
    }
    return written;
}

CellCoordinate cellOfByte(const TextRun* runs, size_t count, size_t offset) noexcept {
    size_t low = 0;
    size_t high = count;  // the run holding offset is the last one starting at or before it
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (runs[middle].offset <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    const TextRun& run = runs[low];
    const size_t step = run.advancing ? offset - run.offset : 0;
    return CellCoordinate{static_cast<uint16_t>(run.x + step), run.y};
}

}  // namespace zaririrovi
