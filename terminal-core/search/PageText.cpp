// Plain text of one page with its cell map (what the search window matches against).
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

// Writes the text of one page; every step checks room it reserved beforehand.
class PageTextWriter final {
  public:
    PageTextWriter(const Page& page, SearchArray<uint8_t>& text, SearchArray<CellCoordinate>& map)
        : page_(page), text_(text), map_(map) {}

    Status write() noexcept {
        // Most cells are one byte: a row's worth is reserved as it starts, so the per-cell
        // checks rarely grow the lists.
        for (uint32_t y = 0; y < page_.rows; ++y) {
            const Row& row = page_.row(static_cast<uint16_t>(y));
            if (Status s = reserve(static_cast<size_t>(page_.cols) + 1); !s) return s;
            const Cell* cells = page_.cells(row);
            for (uint16_t x = 0; x < page_.cols; ++x) {
                const Cell cell = cells[x];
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
            if (!row.soft_wrapped()) {
                pending_ = false;
                if (y + 1 < page_.rows) {
                    if (Status s = reserve(1); !s) return s;
                    emit('\n', lastX_, y);
                }
            }
        }
        // A line that runs on into the next page keeps its blanks: text follows there.
        if (pending_) return flushBlanks(page_.cols, page_.rows - 1);
        return Status::success();
    }

  private:
    Status reserve(size_t bytes) noexcept {
        if (Status s = text_.reserveMore(bytes); !s) return s;
        return map_.reserveMore(bytes);
    }
    void emit(uint8_t byte, uint16_t x, uint32_t y) noexcept {
        text_.pushReserved(byte);
        map_.pushReserved(CellCoordinate{x, y});
    }
    Status writeCell(Cell cell, uint16_t x, uint32_t y) noexcept {
        lastX_ = x;
        const uint32_t cp = cell.codepoint();
        if (cp < 0x80 && cell.content_tag() != ContentTag::textWithGrapheme) {
            if (Status s = reserve(1); !s) return s;
            emit(static_cast<uint8_t>(cp), x, y);
            return Status::success();
        }
        if (Status s = writeCodepoint(cp, x, y); !s) return s;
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
        if (Status s = reserve(n); !s) return s;
        for (unsigned i = 0; i < n; ++i) emit(bytes[i], x, y);
        return Status::success();
    }
    // Spaces for the blank cells from the pending start up to (x, y), which holds text.
    Status flushBlanks(uint16_t x, uint32_t y) noexcept {
        pending_ = false;
        for (uint32_t row = pendingY_; row <= y; ++row) {
            const Cell* cells = page_.cells(page_.row(static_cast<uint16_t>(row)));
            const uint16_t from = row == pendingY_ ? pendingX_ : 0;
            const uint16_t to = row == y ? x : page_.cols;
            if (Status s = reserve(static_cast<size_t>(to - from)); !s) return s;
            for (uint16_t col = from; col < to; ++col) {
                if (!isSpacer(cells[col])) emit(' ', col, row);
            }
        }
        return Status::success();
    }

    const Page& page_;
    SearchArray<uint8_t>& text_;
    SearchArray<CellCoordinate>& map_;
    bool pending_ = false;
    uint16_t pendingX_ = 0;
    uint32_t pendingY_ = 0;
    uint16_t lastX_ = 0;
};

}  // namespace

Status appendPageText(const Page& page, SearchArray<uint8_t>& text,
                      SearchArray<CellCoordinate>& map) noexcept {
    const size_t textSize = text.size();
    const size_t mapSize = map.size();
    PageTextWriter writer(page, text, map);
    Status written = writer.write();
    if (!written) {
        text.truncate(textSize);
        map.truncate(mapSize);
    }
    return written;
}

}  // namespace zaririrovi
