// The placeholder pass of a row rebuild: placeholder cells decoded and grouped into runs.
#include "render-state/PlaceholderRuns.h"

#include <array>
#include <charconv>
#include <optional>
#include <span>
#include <string_view>

#include "base/CoreLog.h"
#include "render-state/PlaceholderDiacritics.h"

namespace zaririrovi {

namespace {

// Scans a row from left to right and keeps one pending run that each placeholder cell either
// extends or replaces. A cell's colours and marks are first decoded into optional parts, so that a
// missing mark can match the pending run instead of counting as zero. A run is stored only when
// the next one begins or the row ends, which is why the scan finishes with a last flush.
constexpr uint32_t lowIdMask = 0xFF'FFFF;

// What one placeholder cell says; components its marks leave out are empty.
struct Placeholder {
    uint32_t imageId = 0;  // low 24 bits
    uint32_t placementId = 0;
    std::optional<uint32_t> row;
    std::optional<uint32_t> column;
    std::optional<uint32_t> highByte;
};

// Packs RGB as 0xRRGGBB, so (1, 2, 3) gives 66051, while a palette colour gives its index. Palette
// 42 and RGB (0, 0, 42) therefore name the same number, and any other kind gives 0.
uint32_t colourNumber(StyleColor colour) noexcept {
    switch (colour.kind()) {
        case ColorKind::rgb:
            return uint32_t{colour.red()} << 16 | uint32_t{colour.green()} << 8 | colour.blue();
        case ColorKind::palette:
            return colour.palette_index();
        default:
            return 0;
    }
}

// Eight characters hold any 32-bit value in hex. The result is a view into digits, without a
// terminator, so digits must outlive it.
std::string_view upperHex(uint32_t value, std::array<char, 8>& digits) noexcept {
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value, 16).ptr;
    for (char* c = digits.data(); c != end; ++c) {
        if (*c >= 'a' && *c <= 'f') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return {digits.data(), static_cast<size_t>(end - digits.data())};
}

// A value is passed only when the mark is in the list but too large for its role; without one the
// mark is unknown.
void logInvalidMark(std::string_view which, uint32_t mark, std::optional<uint32_t> value) noexcept {
    logFormatted(LogLevel::warning, LogScope::kittyGraphics, [&](LogWriter& line) {
        std::array<char, 8> digits;
        line << "virtual placement with invalid " << which
             << " diacritic cp=" << upperHex(mark, digits);
        if (value) line << " value=" << *value;
    });
}

Placeholder decode(const Style& style, std::span<const uint32_t> marks) noexcept {
    Placeholder p;
    p.imageId = colourNumber(style.fg_color()) & lowIdMask;
    p.placementId = colourNumber(style.underline_color());
    if (marks.size() > 0) {
        p.row = PlaceholderDiacritics::value(marks[0]);
        if (!p.row) logInvalidMark("row", marks[0], std::nullopt);
    }
    if (marks.size() > 1) {
        p.column = PlaceholderDiacritics::value(marks[1]);
        if (!p.column) logInvalidMark("col", marks[1], std::nullopt);
    }
    if (marks.size() > 2) {
        const std::optional<uint32_t> high = PlaceholderDiacritics::value(marks[2]);
        // List values run up to 296 but the high byte must fit in 8 bits, so 256 to 296 are logged
        // with their value and dropped.
        if (high && *high < 256) {
            p.highByte = high;
        } else {
            logInvalidMark("high", marks[2], high);
        }
    }
    return p;
}

// A run covers one image row and adjacent cells. A run from image column 2 with 3 cells accepts
// next only column 5 or no column mark. Both ids must match even when marks are left out, since
// they come from the colours.
bool continues(const VirtualPlacementRun& run, const Placeholder& p, uint16_t x) noexcept {
    const uint32_t end = uint32_t{run.column} + run.cells;
    return x == end && p.imageId == (run.imageId & lowIdMask) && p.placementId == run.placementId &&
           (!p.row || *p.row == run.imageRow) &&
           (!p.column || *p.column == run.imageColumn + run.cells) &&
           (!p.highByte || *p.highByte == run.imageId >> 24);
}

}  // namespace

Status collectPlaceholderRuns(RenderRow& row, const Page& page, Allocator& allocator,
                              bool& appended) noexcept {
    std::optional<VirtualPlacementRun> pending;
    // Does nothing before the first placeholder. It leaves pending set, so the caller must replace
    // it or stop afterwards.
    const auto flush = [&]() noexcept {
        if (!pending) return true;
        if (!row.runs.push(allocator, *pending)) return false;
        appended = true;
        return true;
    };
    for (uint16_t x = 0; x < row.columns(); ++x) {
        const Cell cell = row.cells[x];
        const ContentTag tag = cell.content_tag();
        // Skipped cells need not close the pending run: the next placeholder then fails the
        // adjacency test in continues.
        if ((tag != ContentTag::text && tag != ContentTag::textWithGrapheme) ||
            cell.codepoint() != Cell::kittyPlaceholder) {
            continue;
        }
        std::span<const uint32_t> marks;
        if (tag == ContentTag::textWithGrapheme) {
            const GraphemeSlice slice = row.graphemes[x];
            marks = {row.arena.data() + slice.offset, slice.count};
        }
        // Style id 0 takes the default style without asking the page.
        const Style style = cell.style_id() != 0 ? page.style(cell.style_id()) : Style{};
        const Placeholder p = decode(style, marks);
        if (pending && continues(*pending, p, x)) {
            ++pending->cells;
            continue;
        }
        // Store the old run before emplace overwrites it. On failure, runs pushed earlier stay in
        // the row.
        if (!flush()) return CoreError::outOfMemory;
        pending.emplace();
        // Only here do left-out parts become 0, because there is no run to inherit from. The high
        // byte goes above the 24 colour bits: colour 42 with high byte 1 gives 16777258.
        pending->imageId = p.imageId | p.highByte.value_or(0) << 24;
        pending->placementId = p.placementId;
        pending->imageRow = p.row.value_or(0);
        pending->imageColumn = p.column.value_or(0);
        pending->column = x;
        pending->cells = 1;
    }
    // The last run has no successor to push it out.
    return flush() ? Status::success() : Status(CoreError::outOfMemory);
}

}  // namespace zaririrovi
