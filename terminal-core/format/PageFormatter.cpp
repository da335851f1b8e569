// The traversal of one page shared by the three formats, and what each format writes for line
// breaks, pending blanks, styles, links and cell content.
#include "format/PageFormatter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "HtmlEscape.h"
#include "format/FormatText.h"
#include "page/Page.h"

namespace zaririrovi {
namespace {

// Writes one page as plain text, VT sequences or HTML in a single pass over its rows. run() walks
// the selected cells and keeps two pending counts, line breaks and blanks, which are written only
// once later content needs them; what is left over is returned so that the next page can start
// with it. writeCell() branches by format, and the output passes through a staging array to the
// sink, with one cell-map entry per byte when a map is given. The first failure sets failed_,
// after which nothing more reaches the sink.
constexpr std::string_view htmlWrapperOpen =
    "<div style=\"font-family: monospace; white-space: pre;\">";
constexpr std::string_view sgrReset = "\x1b[0m";
constexpr std::string_view oscLinkClose = "\x1b]8;;\x1b\\";

// The style a run of cells is written in: a style of the page's set (by id), or the style of a
// colour cell (the default style with only its background), which is compared by value.
struct RunStyle {
    Style value;
    uint16_t id = 0;
    bool colourCell = false;

    bool isDefault() const noexcept { return value.isDefault(); }
    // Two styles from the page's set are compared by id. Once a colour cell is involved the id is
    // no help, since styleOf() leaves it 0, so the values decide: a colour cell with a red
    // background matches a set style that has just that background.
    bool sameAs(const RunStyle& other) const noexcept {
        if (!colourCell && !other.colourCell) return id == other.id;
        return value == other.value;
    }
};

bool isSpacer(Cell cell) noexcept {
    const WidthKind kind = cell.width_kind();
    return kind == WidthKind::spacerTail || kind == WidthKind::spacerHead;
}
bool isColourCell(Cell cell) noexcept { return !cell.hasTextTag(); }

// Holds the state of one traversal: pending counts, open style and link, staged bytes. Nothing
// resets that state, so an object serves a single run(), and the options and sink it refers to
// must outlive it.
class PageWriter final {
  public:
    PageWriter(const PageFormatterOptions& options, FormatSink& sink) noexcept
        : options_(options), page_(*options.page), sink_(sink), map_(options.cellMap),
          format_(options.head.format),
          pageHasLinks_(page_.hyperlinkSet.liveCount != 0) {}

    Result<TrailingState> run() noexcept;

  private:
    // --- output with cell-map entries
    void flush() noexcept {
        if (staged_ != 0 && !failed_ && !sink_.write(stage_.data(), staged_)) failed_ = true;
        staged_ = 0;
    }
    void mapBytes(size_t count, CellCoordinate at) noexcept {
        if (map_ == nullptr || failed_) return;
        if (!map_->reserveMore(count)) {
            failed_ = true;
            return;
        }
        for (size_t i = 0; i < count; ++i) map_->pushReserved(at);
    }
    void emit(std::string_view bytes, CellCoordinate at) noexcept {
        if (failed_) return;
        mapBytes(bytes.size(), at);
        if (bytes.size() > stage_.size() - staged_) {
            flush();
            if (bytes.size() > stage_.size()) {
                if (!failed_ && !sink_.write(reinterpret_cast<const uint8_t*>(bytes.data()),
                                             bytes.size())) {
                    failed_ = true;
                }
                return;
            }
        }
        std::memcpy(stage_.data() + staged_, bytes.data(), bytes.size());
        staged_ += bytes.size();
        if (staged_ > flushAt) flush();
    }
    void emitByte(uint8_t byte, CellCoordinate at) noexcept {
        // Shortcut for single bytes: staged_ never exceeds flushAt between calls, and below that
        // limit there is room for one more. At the limit emit() takes over and flushes; with a map
        // it has to run each time, to add the entry.
        if (map_ == nullptr && staged_ < flushAt) {
            stage_[staged_++] = byte;
            return;
        }
        const char c = static_cast<char>(byte);
        emit(std::string_view(&c, 1), at);
    }
    // Closing sequences belong to no cell of their own, so they are mapped to the cell of the last
    // entry, or to a default coordinate when there is none.
    CellCoordinate lastEntry() const noexcept {
        return map_ != nullptr && map_->size() != 0 ? map_->back() : CellCoordinate{};
    }
    void emitAtLast(std::string_view bytes) noexcept { emit(bytes, lastEntry()); }

    // --- shared steps
    bool isBlank(Cell cell) const noexcept;
    bool rowHasContent(const Cell* cells, uint16_t from, uint16_t to) const noexcept;
    void writeLineBreaks() noexcept;
    void writeBlankSpaces(uint16_t x, uint16_t y) noexcept;
    void writeCellText(const Cell& cell, CellCoordinate at) noexcept;
    void writeCodepoint(uint32_t cp, CellCoordinate at) noexcept;
    RunStyle styleOf(Cell cell) const noexcept;
    std::optional<uint16_t> linkOf(const Cell& cell) const noexcept;
    uint16_t writeCell(const Cell* cells, uint16_t x, uint16_t y, uint16_t segStart,
                       uint16_t segEnd) noexcept;

    // --- VT
    void vtEndStyle() noexcept;
    void vtCloseLink() noexcept;
    uint16_t vtCell(const Cell* cells, uint16_t x, uint16_t y, uint16_t segStart,
                    uint16_t segEnd) noexcept;

    // --- HTML (an anchor and a style span are kept properly nested: closing the outer one
    // closes the inner one first)
    void htmlCloseSpan() noexcept;
    void htmlCloseLink() noexcept;
    void htmlOpenSpan(const RunStyle& style, CellCoordinate at) noexcept;
    void htmlOpenLink(uint16_t id, CellCoordinate at) noexcept;
    void htmlCell(const Cell& cell, uint16_t x, uint16_t y) noexcept;

    static constexpr size_t flushAt = 496;

    const PageFormatterOptions& options_;
    const Page& page_;
    FormatSink& sink_;
    CellMap* map_;
    FormatKind format_;
    bool pageHasLinks_;
    bool failed_ = false;
    uint64_t lineBreaks_ = 0;  // L
    uint64_t blanks_ = 0;      // B
    RunStyle style_;
    std::optional<uint16_t> link_;
    bool linkInsideSpan_ = false;  // HTML: the anchor was opened inside the open span
    size_t staged_ = 0;
    std::array<uint8_t, 512> stage_;
};

// Decides which cells are held back as pending blanks. Plain text looks only at the character, and
// counts a space as blank under trim. VT and HTML also ask what would show: a space, a colour
// cell, a styled empty cell and a wide cell all count as content there.
bool PageWriter::isBlank(Cell cell) const noexcept {
    if (format_ == FormatKind::plain) {
        const uint32_t cp = cell.codepoint();
        return cp == 0 || (options_.head.trim && cp == ' ');
    }
    return cell.codepoint() == 0 && !isColourCell(cell) && cell.style_id() == 0 &&
           cell.width_kind() != WidthKind::wide;
}

// A row that fails this test adds just a line break. Colour cells alone make a row worth writing
// in VT but not in HTML or plain text, and textless cells that only carry a style do not count in
// any format.
bool PageWriter::rowHasContent(const Cell* cells, uint16_t from, uint16_t to) const noexcept {
    if (from >= to) return false;
    if (Cell::anyHasText(cells + from, to - from)) return true;
    if (format_ != FormatKind::vt) return false;
    for (uint16_t x = from; x < to; ++x) {
        if (isColourCell(cells[x])) return true;
    }
    return false;
}

void PageWriter::writeLineBreaks() noexcept {
    const std::string_view lineBreak = format_ == FormatKind::vt ? "\r\n" : "\n";
    // The first break ends the line of the last mapped cell, and each further one stands for a row
    // below it. After a last entry of (7, 3), three breaks map to (7, 3), (0, 4) and (0, 5). With
    // no entry past cellMapBase, the count starts from a default coordinate.
    const CellCoordinate first =
        map_ != nullptr && map_->size() > options_.cellMapBase ? map_->back() : CellCoordinate{};
    for (uint64_t k = 0; k < lineBreaks_ && !failed_; ++k) {
        const CellCoordinate at =
            k == 0 ? first : CellCoordinate{0, static_cast<uint32_t>(first.y + k)};
        emit(lineBreak, at);
    }
}

// B spaces standing for the B blank cells before (x, y), counted back along the rows.
void PageWriter::writeBlankSpaces(uint16_t x, uint16_t y) noexcept {
    const int64_t here = int64_t{y} * page_.cols + x;
    for (uint64_t i = 0; i < blanks_ && !failed_; ++i) {
        CellCoordinate at;
        if (map_ != nullptr) {
            // Works on one running cell number, so counting back crosses row ends. With 80
            // columns, 4 blanks before (2, 5) start at 402 - 4 = 398, which is (78, 4). A negative
            // p lies before this page, carried in through trailingIn, and keeps the default
            // coordinate.
            const int64_t p = here - static_cast<int64_t>(blanks_ - i);
            if (p >= 0) {
                at = CellCoordinate{static_cast<uint16_t>(p % page_.cols),
                                    static_cast<uint32_t>(p / page_.cols)};
            }
        }
        emitByte(' ', at);
    }
    blanks_ = 0;
}

void PageWriter::writeCodepoint(uint32_t cp, CellCoordinate at) noexcept {
    if (format_ == FormatKind::html) {
        // An entity wins over the raw character. Other ASCII goes out as it is, and the rest
        // becomes a decimal reference, so U+00E9 is written as reference number 233 and not as
        // UTF-8 bytes.
        if (const std::string_view entity = OmbryCommon::htmlEntity(cp); !entity.empty()) {
            emit(entity, at);
            return;
        }
        if (cp < 0x80) {
            emitByte(static_cast<uint8_t>(cp), at);
            return;
        }
        char reference[16] = "&#";
        char* end = appendDecimal(reference + 2, cp);
        *end++ = ';';
        emit(std::string_view(reference, static_cast<size_t>(end - reference)), at);
        return;
    }
    if (cp < 0x80) {
        emitByte(static_cast<uint8_t>(cp), at);
        return;
    }
    uint8_t bytes[4];
    const unsigned n = encodeUtf8(cp, bytes);
    emit(std::string_view(reinterpret_cast<const char*>(bytes), n), at);
}

void PageWriter::writeCellText(const Cell& cell, CellCoordinate at) noexcept {
    writeCodepoint(cell.codepoint(), at);
    if (cell.content_tag() == ContentTag::textWithGrapheme) {
        for (uint32_t extra : page_.grapheme(cell)) writeCodepoint(extra, at);
    }
}

// A colour cell carries its colour in the cell itself, so a style with just that background is
// built for it. Style id 0 gives the default style without a lookup.
RunStyle PageWriter::styleOf(Cell cell) const noexcept {
    RunStyle style;
    if (cell.content_tag() == ContentTag::backgroundPalette) {
        style.colourCell = true;
        style.value.set_bg_color(StyleColor::palette(cell.palette_index()));
    } else if (cell.content_tag() == ContentTag::backgroundRgb) {
        style.colourCell = true;
        style.value.set_bg_color(StyleColor::rgb(cell.red(), cell.green(), cell.blue()));
    } else if (cell.style_id() != 0) {
        style.id = cell.style_id();
        style.value = page_.style(style.id);
    }
    return style;
}

std::optional<uint16_t> PageWriter::linkOf(const Cell& cell) const noexcept {
    if (!cell.has_hyperlink()) return std::nullopt;
    const std::optional<uint16_t> id = page_.hyperlinkOf(cell);
    // Treating a refused scheme as no link keeps the cell's text and drops only the anchor, so a
    // javascript URI never becomes clickable in the exported HTML.
    if (id && format_ == FormatKind::html &&
        !isExportableLinkScheme(page_.uri(page_.hyperlink(*id)))) {
        return std::nullopt;
    }
    return id;
}

// --- VT -------------------------------------------------------------------------------------

void PageWriter::vtEndStyle() noexcept {
    if (!style_.isDefault()) emitAtLast(sgrReset);
    style_ = RunStyle{};
}

void PageWriter::vtCloseLink() noexcept {
    if (link_) emitAtLast(oscLinkClose);
    link_.reset();
}

uint16_t PageWriter::vtCell(const Cell* cells, uint16_t x, uint16_t y, uint16_t segStart,
                            uint16_t segEnd) noexcept {
    const Cell& cell = cells[x];  // by reference: the page's maps are keyed by the cell's offset
    const CellCoordinate at{x, y};
    if (blanks_ != 0) {
        // Blanks that fit between the segment start and x lie on this row, so one cursor move
        // skips them without painting. Three blanks before column 10 give ESC [ 3 C, mapped to
        // column 7.
        if (blanks_ <= static_cast<uint64_t>(x - segStart)) {
            char move[16] = "\x1b[";
            char* end = appendDecimal(move + 2, static_cast<uint32_t>(blanks_));
            *end++ = 'C';
            emit(std::string_view(move, static_cast<size_t>(end - move)),
                 CellCoordinate{static_cast<uint16_t>(x - blanks_), y});
            blanks_ = 0;
        } else {
            // Some of the blanks were carried over from an earlier row or page. A cursor move
            // stops at the right margin while spaces wrap, so spaces are written; style and link
            // end first because printed spaces would show them.
            vtEndStyle();
            vtCloseLink();
            writeBlankSpaces(x, y);
        }
    }
    const RunStyle style = styleOf(cell);
    if (!style.sameAs(style_)) {
        // sgrString() begins with a reset, so a change from one style to another needs no separate
        // one; only the return to the default does.
        if (style.isDefault()) {
            if (!style_.isDefault()) emitAtLast(sgrReset);
        } else {
            char sgr[sgrMaxBytes];
            emit(std::string_view(sgr, sgrString(style.value, sgr)), at);
        }
        style_ = style;
    }
    if (pageHasLinks_) {
        const std::optional<uint16_t> link = linkOf(cell);
        if (link != link_) {
            if (!link) {
                vtCloseLink();
            } else {
                // Opening a link replaces the one already open, so no close is written between two
                // adjoining links.
                const StoredHyperlink& stored = page_.hyperlink(*link);
                emit("\x1b]8;", at);
                if (stored.idKind == HyperlinkIdKind::explicit_) {
                    emit("id=", at);
                    forEachOscSafeRun(page_.explicitId(stored),
                                      [&](std::string_view run) { emit(run, at); });
                }
                emit(";", at);
                forEachOscSafeRun(page_.uri(stored), [&](std::string_view run) { emit(run, at); });
                emit("\x1b\\", at);
                link_ = link;
            }
        }
    }
    if (cell.codepoint() != 0) {
        writeCellText(cell, at);
        return x;
    }
    // Not blank, yet without text: the cell has a style or is wide, and a space lets that style
    // show.
    if (!isColourCell(cell)) {
        emitByte(' ', at);
        return x;
    }
    uint16_t last = x;
    while (last + 1 < segEnd && cells[last + 1].content_tag() == cell.content_tag() &&
           ((cells[last + 1].raw ^ cell.raw) & Cell::rgbMask) == 0) {
        ++last;
    }
    // Erasing fills the cells with the current background but leaves the cursor in place, so a
    // cursor move follows. Columns 4 to 9 make a run of 6, written as ESC [ 6 X and then ESC [ 6
    // C.
    const uint32_t run = static_cast<uint32_t>(last - x + 1);
    char sequence[32] = "\x1b[";
    char* end = appendDecimal(sequence + 2, run);
    std::memcpy(end, "X\x1b[", 3);
    end = appendDecimal(end + 3, run);
    *end++ = 'C';
    emit(std::string_view(sequence, static_cast<size_t>(end - sequence)), at);
    return last;
}

// --- HTML -----------------------------------------------------------------------------------

void PageWriter::htmlCloseSpan() noexcept {
    if (style_.isDefault()) return;
    // This function and htmlCloseLink() call each other, but only in the direction linkInsideSpan_
    // gives, so the calls nest one level at most.
    if (link_ && linkInsideSpan_) htmlCloseLink();
    emitAtLast("</div>");
    style_ = RunStyle{};
}

void PageWriter::htmlCloseLink() noexcept {
    if (!link_) return;
    if (!style_.isDefault() && !linkInsideSpan_) htmlCloseSpan();
    emitAtLast("</a>");
    link_.reset();
}

void PageWriter::htmlOpenSpan(const RunStyle& style, CellCoordinate at) noexcept {
    emit("<div style=\"display: inline;", at);
    auto color = [&](std::string_view property, StyleColor c) {
        if (c.kind() == ColorKind::none) return;
        char value[64];
        char* end = value;
        if (c.kind() == ColorKind::rgb) {
            std::memcpy(end, ": rgb(", 6);
            end = appendDecimal(end + 6, c.red());
            std::memcpy(end, ", ", 2);
            end = appendDecimal(end + 2, c.green());
            std::memcpy(end, ", ", 2);
            end = appendDecimal(end + 2, c.blue());
        } else {
            std::memcpy(end, ": var(--vt-palette-", 19);
            end = appendDecimal(end + 19, c.palette_index());
        }
        std::memcpy(end, ");", 2);
        end += 2;
        emit(property, at);
        emit(std::string_view(value, static_cast<size_t>(end - value)), at);
    };
    const Style& s = style.value;
    color("color", s.fg_color());
    color("background-color", s.bg_color());
    color("text-decoration-color", s.underline_color());
    const bool underline = s.underline() != Underline::none;
    // CSS keeps the decoration lines in one property, where a second declaration would replace the
    // first, so those that are set are listed in a single value.
    if (underline || s.has(Style::strikethrough) || s.has(Style::overline) ||
        s.has(Style::blink)) {
        emit("text-decoration-line:", at);
        if (underline) emit(" underline", at);
        if (s.has(Style::strikethrough)) emit(" line-through", at);
        if (s.has(Style::overline)) emit(" overline", at);
        if (s.has(Style::blink)) emit(" blink", at);
        emit(";", at);
    }
    static constexpr std::string_view kinds[] = {
        "", "text-decoration-style: solid;", "text-decoration-style: double;",
        "text-decoration-style: wavy;", "text-decoration-style: dotted;",
        "text-decoration-style: dashed;"};
    const auto kind = static_cast<size_t>(s.underline());
    if (kind < std::size(kinds)) emit(kinds[kind], at);
    if (s.has(Style::bold)) emit("font-weight: bold;", at);
    if (s.has(Style::italic)) emit("font-style: italic;", at);
    if (s.has(Style::faint)) emit("opacity: 0.5;", at);
    if (s.has(Style::invisible)) emit("visibility: hidden;", at);
    if (s.has(Style::inverse)) emit("filter: invert(100%);", at);
    emit("\">", at);
    style_ = style;
}

// The anchor's URI: the characters of HTML's own syntax as entities, bytes outside printable
// ASCII percent-encoded, so the address stays the one the program gave.
void PageWriter::htmlOpenLink(uint16_t id, CellCoordinate at) noexcept {
    emit("<a href=\"", at);
    for (char c : page_.uri(page_.hyperlink(id))) {
        const auto byte = static_cast<uint8_t>(c);
        if (const std::string_view entity = OmbryCommon::htmlEntity(byte); !entity.empty()) {
            emit(entity, at);
            continue;
        }
        if (byte >= 0x20 && byte < 0x7F) {
            emitByte(byte, at);
            continue;
        }
        static constexpr char hex[] = "0123456789ABCDEF";
        const char escaped[3] = {'%', hex[byte >> 4], hex[byte & 15]};
        emit(std::string_view(escaped, 3), at);
    }
    emit("\">", at);
    link_ = id;
    linkInsideSpan_ = !style_.isDefault();
}

void PageWriter::htmlCell(const Cell& cell, uint16_t x, uint16_t y) noexcept {
    const CellCoordinate at{x, y};
    const RunStyle style = styleOf(cell);
    if (!style.sameAs(style_)) {
        // This closes the anchor as well when it sits inside the old span. link_ is then empty, so
        // the comparison further down opens the anchor again inside the new span.
        htmlCloseSpan();
        if (!style.isDefault()) htmlOpenSpan(style, at);
        style_ = style;
    }
    if (pageHasLinks_) {
        const std::optional<uint16_t> link = linkOf(cell);
        if (link != link_) {
            htmlCloseLink();
            if (link) htmlOpenLink(*link, at);
        }
        // Closing an anchor that held the span closed the span too: open it again inside.
        if (!style.sameAs(style_) && !style.isDefault()) htmlOpenSpan(style, at);
        style_ = style;
    }
    if (cell.codepoint() != 0) {
        writeCellText(cell, at);
    } else {
        emitByte(' ', at);
    }
}

// --- traversal ------------------------------------------------------------------------------

// Writes one non-blank cell; returns the last column it consumed.
uint16_t PageWriter::writeCell(const Cell* cells, uint16_t x, uint16_t y, uint16_t segStart,
                               uint16_t segEnd) noexcept {
    switch (format_) {
        case FormatKind::vt:
            return vtCell(cells, x, y, segStart, segEnd);
        case FormatKind::html:
            if (blanks_ != 0) writeBlankSpaces(x, y);
            htmlCell(cells[x], x, y);
            return x;
        case FormatKind::plain:
            break;
    }
    if (blanks_ != 0) writeBlankSpaces(x, y);
    const Cell& cell = cells[x];
    // The common case goes straight to the staging array. The tag test leaves out cells with a
    // grapheme, which need writeCellText(), and the staged_ limit leaves flushing to emit().
    if (cell.content_tag() == ContentTag::text && cell.codepoint() < 0x80 && map_ == nullptr &&
        staged_ < flushAt) {
        stage_[staged_++] = static_cast<uint8_t>(cell.codepoint());
        return x;
    }
    writeCellText(cell, CellCoordinate{x, y});
    return x;
}

Result<TrailingState> PageWriter::run() noexcept {
    const uint16_t cols = page_.cols;
    const uint16_t rows = page_.rows;
    // What the previous page left pending belongs directly before this page's first cell, so it
    // counts only if the output starts there.
    if (options_.trailingIn && options_.startX == 0 && options_.startY == 0) {
        lineBreaks_ = options_.trailingIn->rows;
        blanks_ = options_.trailingIn->cells;
    }
    const TrailingState initial{lineBreaks_, blanks_};
    const uint16_t startX = options_.startX;
    const uint16_t startY = options_.startY;
    if (startX >= cols || startY >= rows) return initial;
    const uint16_t endX = std::min<uint16_t>(options_.endX.value_or(cols - 1), cols - 1);
    if (options_.endY && startY > *options_.endY) return initial;
    const uint16_t endY = std::min<uint16_t>(options_.endY.value_or(rows - 1), rows - 1);
    if (startY == endY && startX > endX) return initial;

    if (format_ == FormatKind::html) emit(htmlWrapperOpen, CellCoordinate{});
    for (uint32_t y = startY; y <= endY && !failed_; ++y) {
        const auto row16 = static_cast<uint16_t>(y);
        const Row& row = page_.row(row16);
        const Cell* cells = page_.cells(row);
        const bool clipped = options_.rectangle || y == startY;
        // Without a rectangle the selection runs like text: the first row starts at startX, the
        // last ends at endX, and those between are full width.
        const uint16_t segEnd =
            options_.rectangle || y == endY ? static_cast<uint16_t>(endX + 1) : cols;
        uint16_t segStart = 0;
        if (startX > 0 && clipped) {
            segStart = startX;
            const WidthKind kind = cells[startX].width_kind();
            // A start on a spacerHead skips the row and counts no line break. A start on a
            // spacerTail moves back one column to the wide character it belongs to, so that it is
            // written whole; startX > 0 rules out an underflow.
            if (kind == WidthKind::spacerHead) continue;
            if (kind == WidthKind::spacerTail) --segStart;
        }
        if (!rowHasContent(cells, segStart, segEnd)) {
            // Only counted here; the breaks are written when a later row has content. For the rows
            // "ab", empty, "cd" the count goes 1, 2, and both breaks come out before "cd".
            ++lineBreaks_;
            continue;
        }
        if (lineBreaks_ != 0) {
            // Ending the style first keeps its background from spreading into the new line. A VT
            // link can stay open across the break.
            if (format_ == FormatKind::html) htmlCloseSpan();
            if (format_ == FormatKind::vt) vtEndStyle();
            writeLineBreaks();
        }
        // Trailing blanks of the last written row are dropped here, unless unwrapping joins this
        // row to the one before, where they are spaces inside one logical line.
        if (!(options_.head.unwrap && row.continues_previous())) blanks_ = 0;
        // This row's own break stays pending, so none is written after the last row; a
        // soft-wrapped row under unwrap owes none.
        lineBreaks_ = options_.head.unwrap && row.soft_wrapped() ? 0 : 1;
        for (uint16_t x = segStart; x < segEnd; ++x) {
            const Cell cell = cells[x];
            if (isSpacer(cell)) continue;
            if (isBlank(cell)) {
                ++blanks_;
                continue;
            }
            x = writeCell(cells, x, row16, segStart, segEnd);
        }
    }
    TrailingState trailing{lineBreaks_, blanks_};
    if (format_ == FormatKind::vt) {
        vtEndStyle();
        vtCloseLink();
    } else if (format_ == FormatKind::html) {
        // The inner element closes first. With no link open the flag may be left from an earlier
        // anchor, but htmlCloseLink() then does nothing and either order is right.
        if (linkInsideSpan_) {
            htmlCloseLink();
            htmlCloseSpan();
        } else {
            htmlCloseSpan();
            htmlCloseLink();
        }
        emitAtLast("</div>");
        // The wrapper is a block element, so its end already breaks the line before the next page.
        // One pending break is taken off for it: 3 becomes 2, and 0 stays 0.
        trailing.rows = lineBreaks_ == 0 ? 0 : lineBreaks_ - 1;
    }
    flush();
    if (failed_) return CoreError::writeFailed;
    return trailing;
}

}  // namespace

Result<TrailingState> PageFormatter::format(const PageFormatterOptions& options,
                                            FormatSink& sink) noexcept {
    // With a new writer for each call, open styles and links never carry over to the next page;
    // only the returned counts do.
    PageWriter writer(options, sink);
    return writer.run();
}

}  // namespace zaririrovi
