// Plain text of one page with its runs back to cells (what the search window matches against).
#include "search/PageText.h"

#include <array>
#include <bit>
#include <cstring>

#include "page-list/CellPlanes.h"
#include "page-list/CompressedPageLayout.h"
#include "page/Cell.h"
#include "page/Page.h"
#include "page/Row.h"
#include "search/CellText.h"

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

// The cells of a page whose cell words are in place, a row at a time.
class CellWords final {
  public:
    explicit CellWords(const Page& page) noexcept : page_(page) {}
    void selectRow(const Row& row) noexcept { cells_ = page_.cells(row); }
    Cell cell(uint16_t x) const noexcept { return cells_[x]; }
    size_t writtenEnd(size_t count) const noexcept {
        return simd::writtenCellsEnd(cells_, count);
    }
    size_t asciiBytes(uint16_t x, size_t count, uint8_t* out) const noexcept {
        return simd::writeCodepointBytes(cells_ + x, count, out);
    }
    std::span<const uint32_t> grapheme(uint16_t x) const noexcept {
        return page_.grapheme(cells_[x]);
    }

  private:
    const Page& page_;
    const Cell* cells_ = nullptr;
};

// The cells of a text view, a row at a time: each cell's text bytes from the planes, put back
// into a cell word with every other field zero (the text needs none of them). A row is scanned
// once, on first use: its written end and a bit per cell that is not narrow ASCII.
class CellPlaneBytes final {
  public:
    CellPlaneBytes(const Page& page, const CellTextPlanes& planes) noexcept
        : page_(page), planes_(planes) {}
    void selectRow(const Row& row) noexcept {
        offset_ = row.cells_offset();
        const uint64_t relative = uint64_t{offset_} - planes_.cellsStart;
        valid_ = offset_ >= planes_.cellsStart && relative % sizeof(Cell) == 0 &&
                 relative / sizeof(Cell) + page_.cols <= planes_.cellCount;
        scanned_ = false;
        writtenEnd_ = 0;
        if (!valid_) return;
        const size_t first = relative / sizeof(Cell);
        for (size_t k = 0; k < CellTextPlanes::count; ++k) row_[k] = planes_.plane[k] + first;
    }
    Cell cell(uint16_t x) const noexcept {
        if (!valid_) return Cell{};
        const uint64_t rotated = uint64_t{row_[0][x]} | uint64_t{row_[1][x]} << 8 |
                                 uint64_t{row_[2][x]} << 16 | uint64_t{row_[3][x]} << 40 |
                                 uint64_t{row_[4][x]} << 56;
        return Cell{std::rotl(rotated, simd::cellPlaneRotation)};
    }
    size_t writtenEnd(size_t count) noexcept {
        scan(count);
        return writtenEnd_;
    }
    // The ASCII cells from x on (at most count), written as one byte each.
    size_t asciiBytes(uint16_t x, size_t count, uint8_t* out) noexcept {
        scan(page_.cols);
        const size_t end = x + count;
        size_t stop = x;
        while (stop < end) {
            uint64_t word;
            std::memcpy(&word, notAscii_.data() + stop / 8, sizeof word);
            word >>= stop % 8;
            if (word != 0) {
                stop += static_cast<size_t>(std::countr_zero(word));
                break;
            }
            stop += 64 - stop % 8;
        }
        if (stop > end) stop = end;
        std::memcpy(out, row_[0] + x, stop - x);
        return stop - x;
    }
    std::span<const uint32_t> grapheme(uint16_t x) const noexcept {
        if (cell(x).content_tag() != ContentTag::textWithGrapheme) return {};
        const uint32_t key = offset_ + static_cast<uint32_t>(x * sizeof(Cell));
        const GraphemeEntry* entry = page_.graphemeMap.get(page_.memory, key);
        // A view decoded from damaged bytes may point anywhere: only entries inside the block.
        if (entry == nullptr || entry->count > Page::maxGraphemeCodepoints ||
            entry->offset % alignof(uint32_t) != 0 ||
            entry->offset + uint64_t{entry->count} * sizeof(uint32_t) > page_.memorySize) {
            return {};
        }
        return {reinterpret_cast<const uint32_t*>(page_.memory + entry->offset),
                static_cast<size_t>(entry->count)};
    }

  private:
    void scan(size_t count) noexcept {
        if (scanned_ || !valid_) return;
        scanned_ = true;
        writtenEnd_ = simd::planeRowScan(row_, count, notAscii_.data());
    }

    const Page& page_;
    const CellTextPlanes& planes_;
    const uint8_t* row_[CellTextPlanes::count] = {};
    uint32_t offset_ = 0;
    bool valid_ = false;
    bool scanned_ = false;
    size_t writtenEnd_ = 0;
    // A bit per column (up to 65,535) and room for word reads past the last.
    std::array<uint8_t, 65536 / 8 + 16> notAscii_{};
};

// Writes the text of one page; every step checks room it reserved beforehand.
template <typename Cells>
class PageTextWriter final {
  public:
    PageTextWriter(const Page& page, Cells& cells, SearchArray<uint8_t>& text,
                   SearchArray<TextRun>& runs)
        : page_(page), cells_(cells), text_(text), runs_(runs), base_(text.size()) {}

    Status write() noexcept {
        for (uint32_t y = 0; y < page_.rows; ++y) {
            const Row& row = page_.row(static_cast<uint16_t>(y));
            cells_.selectRow(row);
            const uint16_t textEnd = lineTextEnd();
            if (textEnd > 0) {
                // Blanks left open above are followed by text now: they become spaces.
                if (pending_) {
                    if (Status s = flushBlanks(0, y); !s) return s;
                    cells_.selectRow(row);
                }
                if (Status s = writeSpan(textEnd, y); !s) return s;
                lastX_ = static_cast<uint16_t>(textEnd - 1);
            }
            if (textEnd < page_.cols && !pending_) {
                pending_ = true, pendingX_ = textEnd, pendingY_ = y;
            }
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
    // One past the row's last cell holding text (not blank, not a spacer); 0 for none.
    uint16_t lineTextEnd() noexcept {
        size_t end = cells_.writtenEnd(page_.cols);
        while (end > 0) {
            const Cell last = cells_.cell(static_cast<uint16_t>(end - 1));
            if (!isBlank(last) && !isSpacer(last)) break;
            --end;
        }
        return static_cast<uint16_t>(end);
    }
    // Columns [0, end) of row y, whose blanks all have text after them: ASCII stretches a
    // vector at a time, every other cell on its own.
    Status writeSpan(uint16_t end, uint32_t y) noexcept {
        const size_t rowStart = text_.size();
        uint16_t x = 0;
        while (x < end) {
            // Room for the stretch and a run for it and for the cell after it.
            if (Status s = reserve(static_cast<size_t>(end - x), 2); !s) return s;
            const size_t ascii = cells_.asciiBytes(x, end - x, text_.end());
            if (ascii > 0) {
                openAdvancing(x, y);
                text_.extendReserved(ascii);
                x = static_cast<uint16_t>(x + ascii);
                nextX_ = x;
                if (x == end) break;
            }
            // Spacer cells add nothing: their wide character was written once.
            const Cell cell = cells_.cell(x);
            if (isBlank(cell) && !isSpacer(cell)) {
                emitAdvancing(' ', x, y);
            } else if (!isSpacer(cell)) {
                if (Status s = writeCell(cell, x, y); !s) return s;
            }
            ++x;
        }
        // ASCII stretches are written as codepoints and read as text here, the row at once. The
        // other cells' bytes are text already and stay so (their letters are folded); only a 0
        // or a tab among a cell's grapheme codepoints, which printing never stores, would read
        // as a space as well.
        simd::mapTextBytes(text_.data() + rowStart, text_.size() - rowStart);
        return Status::success();
    }
    Status reserve(size_t bytes, size_t runs) noexcept {
        if (Status s = text_.reserveMore(bytes); !s) return s;
        return runs_.reserveMore(runs);
    }
    uint32_t offset() const noexcept { return static_cast<uint32_t>(text_.size() - base_); }
    // Bytes from column x on: continues the open advancing run when x follows it.
    void openAdvancing(uint16_t x, uint32_t y) noexcept {
        if (advancing_ && x == nextX_ && y == runY_) return;
        runs_.pushReserved(TextRun{offset(), x, static_cast<uint16_t>(y), true});
        advancing_ = true;
        inCell_ = false;
        runY_ = y;
    }
    // One byte from column x.
    void emitAdvancing(uint8_t byte, uint16_t x, uint32_t y) noexcept {
        openAdvancing(x, y);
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
            for (uint32_t extra : cells_.grapheme(x)) {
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
            cells_.selectRow(page_.row(static_cast<uint16_t>(row)));
            const uint16_t from = row == pendingY_ ? pendingX_ : 0;
            const uint16_t to = row == y ? x : page_.cols;
            const size_t count = static_cast<size_t>(to - from);
            if (Status s = reserve(count, count); !s) return s;
            for (uint16_t col = from; col < to; ++col) {
                if (!isSpacer(cells_.cell(col))) emitAdvancing(' ', col, row);
            }
        }
        return Status::success();
    }

    const Page& page_;
    Cells& cells_;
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

namespace {

template <typename Cells>
Status writePageText(const Page& page, Cells& cells, SearchArray<uint8_t>& text,
                     SearchArray<TextRun>& runs) noexcept {
    const size_t textSize = text.size();
    const size_t runsSize = runs.size();
    PageTextWriter<Cells> writer(page, cells, text, runs);
    Status written = writer.write();
    if (!written) {
        text.truncate(textSize);
        runs.truncate(runsSize);
    }
    return written;
}

}  // namespace

Status appendPageText(const Page& page, SearchArray<uint8_t>& text,
                      SearchArray<TextRun>& runs) noexcept {
    CellWords cells(page);
    return writePageText(page, cells, text, runs);
}

Status appendPageText(const Page& page, const CellTextPlanes& planes, SearchArray<uint8_t>& text,
                      SearchArray<TextRun>& runs) noexcept {
    CellPlaneBytes cells(page, planes);
    return writePageText(page, cells, text, runs);
}

namespace {

// The run holding offset is the last one starting at or before it; it lies in [low, high).
size_t runOfByte(const TextRun* runs, size_t low, size_t high, size_t offset) noexcept {
    while (high - low > 1) {
        const size_t middle = low + (high - low) / 2;
        if (runs[middle].offset <= offset) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

CellCoordinate cellInRun(const TextRun& run, size_t offset) noexcept {
    const size_t step = run.advancing ? offset - run.offset : 0;
    return CellCoordinate{static_cast<uint16_t>(run.x + step), run.y};
}

// Runs walked from the hint before a lookup falls back to searching.
constexpr size_t hintWalk = 8;

}  // namespace

CellCoordinate cellOfByte(const TextRun* runs, size_t count, size_t offset) noexcept {
    return cellInRun(runs[runOfByte(runs, 0, count, offset)], offset);
}

CellCoordinate cellOfByte(const TextRun* runs, size_t count, size_t offset, size_t& hint) noexcept {
    size_t run = hint < count ? hint : 0;
    if (runs[run].offset <= offset) {
        for (size_t k = 0; k < hintWalk && run + 1 < count && runs[run + 1].offset <= offset; ++k) {
            ++run;
        }
        if (run + 1 < count && runs[run + 1].offset <= offset) {
            run = runOfByte(runs, run + 1, count, offset);
        }
    } else {
        for (size_t k = 0; k < hintWalk && run > 0 && runs[run].offset > offset; ++k) --run;
        if (runs[run].offset > offset) run = runOfByte(runs, 0, run, offset);
    }
    hint = run;
    return cellInRun(runs[run], offset);
}

}  // namespace zaririrovi
