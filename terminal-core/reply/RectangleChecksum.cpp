/*
 * Sums the cells of a requested rectangle into a 16-bit checksum and formats the reply. The
 * request is first turned into clamped 1-based edges, the page list then yields the rows between
 * two pins, and one walk object carries the running sum over them. The extension bits read at the
 * start decide what a blank is worth, whether attributes add weight, and whether the result is
 * negated.
 */
#include "reply/RectangleChecksum.h"

#include <algorithm>

#include "base/ReplyBuffer.h"
#include "page-list/PageIterator.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

namespace {

// Bits of the checksum extension.
constexpr uint8_t noNegation = 1;
constexpr uint8_t noAttributes = 2;
constexpr uint8_t blanksAlwaysCount = 4;
constexpr uint8_t blanksAsSpaces = 8;
constexpr uint8_t wideCodepoints = 16;

uint32_t saturatingAdd(uint32_t a, uint32_t b) noexcept {
    // The cap is the 16-bit maximum, but the addition is plain 32-bit, so the operands must be
    // small enough not to wrap it.
    return std::min<uint32_t>(a + b, UINT16_MAX);
}

// The value of a cell's text; none for a blank that does not count.
std::optional<uint16_t> textValue(const Cell& cell, uint8_t extension) noexcept {
    if (cell.width_kind() == WidthKind::spacerTail) {
        if ((extension & wideCodepoints) != 0) {
            return std::nullopt;
        }
        return uint16_t{27};
    }
    const uint32_t c = cell.hasTextTag() ? cell.codepoint() : 0;
    // A cell without text and one holding codepoint 0 are both blanks: worth 32 if either blank
    // bit is set, otherwise left out.
    if (c == 0) {
        if ((extension & (blanksAlwaysCount | blanksAsSpaces)) != 0) {
            return uint16_t{32};
        }
        return std::nullopt;
    }
    if ((extension & wideCodepoints) != 0) {
        return static_cast<uint16_t>(c & 0xFFFF);
    }
    if (c == 0x7F || c == 0xFF) {
        return uint16_t{0};
    }
    // Dropping the top bit folds the upper half onto the lower: 0xE9 becomes 0x69. Values outside
    // these ranges, 0xA0 among them, count as 27.
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0x80 && c <= 0x9F) || (c >= 0xA1 && c <= 0xFE)) {
        return static_cast<uint16_t>(c & 0x7F);
    }
    return uint16_t{27};
}

uint16_t attributeWeight(const Cell& cell, const Style& style) noexcept {
    uint16_t weight = 0;
    if (style.has(Style::bold)) weight += 0x80;
    if (style.has(Style::blink)) weight += 0x40;
    if (style.has(Style::inverse)) weight += 0x20;
    if (style.underline() != Underline::none) weight += 0x10;
    if (style.has(Style::invisible)) weight += 0x08;
    if (cell.is_protected()) weight += 0x04;
    return weight;
}

struct ChecksumWalk {
    uint8_t extension;
    uint16_t sum = 0;
    bool first = true;

    void add(const Page& page, const Cell& cell) noexcept {
        const std::optional<uint16_t> text = textValue(cell, extension);
        if (!text) {
            // Returning here leaves first untouched, so skipped blanks do not use up its effect
            // within the first row.
            return;
        }
        uint16_t v = *text;
        const Style style = cell.style_id() != 0 ? page.style(cell.style_id()) : Style{};
        if ((extension & noAttributes) == 0) {
            v = static_cast<uint16_t>(v + attributeWeight(cell, style));
        }
        if ((extension & blanksAlwaysCount) != 0) {
            sum = static_cast<uint16_t>(sum + v);
            if ((extension & wideCodepoints) == 0 &&
                cell.content_tag() == ContentTag::textWithGrapheme) {
                for (uint32_t extra : page.grapheme(cell)) {
                    sum = static_cast<uint16_t>(sum + (extra & 0xFFFF));
                }
            }
        } else if (first || v != 32 || style.has(Style::italic) || style.has(Style::faint) ||
                   style.has(Style::strikethrough) || style.underline() == Underline::double_) {
            // A plain 32 is dropped unless it is the first value. With attributes counted, a bold
            // space is 32 + 0x80 and passes by itself; the style tests keep spaces whose italic,
            // faint or strikethrough adds no weight.
            sum = static_cast<uint16_t>(sum + v);
        }
        first = false;
    }
};

}  // namespace

uint16_t rectangleChecksum(Terminal& terminal, const CsiCommand::RectangleChecksum& request) noexcept {
    const uint8_t extension = terminal.flags.checksumSetting();
    const bool origin = terminal.modes.get(Mode::origin);
    const uint32_t ot = origin ? terminal.region.top : 0;
    const uint32_t ol = origin ? terminal.region.left : 0;
    const uint32_t rows = terminal.rows();
    const uint32_t cols = terminal.cols();
    uint16_t sum = 0;
    if (rows != 0 && cols != 0) {
        // The origin offset is 0-based and the request 1-based, so their sum is 1-based: offset 4
        // and row 3 give row 7.
        const uint32_t top = std::min(saturatingAdd(ot, request.top >= 2 ? request.top : 1), rows);
        const uint32_t left =
            std::min(saturatingAdd(ol, request.left >= 2 ? request.left : 1), cols);
        const uint32_t bottomAsked = saturatingAdd(ot, request.bottom != 0 ? request.bottom : rows);
        const uint32_t rightAsked = saturatingAdd(ol, request.right != 0 ? request.right : cols);
        const uint32_t bottom = std::min(bottomAsked, rows);
        const uint32_t right = std::min(rightAsked, cols);
        const PageList& pages = terminal.screen().pages();
        const std::optional<Pin> from = pages.pin(
            Point{PointTag::active, static_cast<uint16_t>(left - 1), static_cast<uint32_t>(top - 1)});
        const std::optional<Pin> to = pages.pin(Point{
            PointTag::active, static_cast<uint16_t>(right - 1), static_cast<uint32_t>(bottom - 1)});
        // top is at most rows, so bottomAsked >= top also means bottom >= top; a reversed
        // rectangle is not walked and sums to 0.
        if (bottomAsked >= top && rightAsked >= left && from && to) {
            ChecksumWalk walk{extension};
            PageIterator rowsWalk = PageIterator::until(*from, WalkDirection::down, *to);
            while (const std::optional<RowChunk> chunk = rowsWalk.next()) {
                const Page& page = chunk->node->access();
                // Limits the index to the cells this page's rows have.
                const uint32_t last = std::min<uint32_t>(right, page.cols);
                for (uint16_t y = chunk->start; y < chunk->end; ++y) {
                    const Cell* cells = page.cells(page.row(y));
                    for (uint32_t x = left - 1; x < last; ++x) {
                        walk.add(page, cells[x]);
                    }
                    // After one row first is spent, even if that row held only skipped blanks.
                    walk.first = false;
                }
            }
            sum = walk.sum;
        }
    }
    // Without noNegation the answer is the two's complement: a sum of 0x0041 is returned as
    // 0xFFBF.
    return (extension & noNegation) != 0 ? sum : static_cast<uint16_t>(0 - sum);
}

void replyRectangleChecksum(const ReplySink& reply, uint16_t id, uint16_t checksum) noexcept {
    // The longest reply, with id 65535, takes 15 bytes, so it fits.
    ReplyBuffer<16> out;
    out.append("\x1bP");
    out.appendDecimal(id);
    out.append("!~");
    out.appendHexFixed(checksum, 4);
    out.append("\x1b\\");
    reply(out.view());
}

}  // namespace zaririrovi
