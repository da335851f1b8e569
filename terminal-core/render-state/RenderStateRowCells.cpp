/*
 * Reads the cell the walk stands on by combining the row's parallel arrays: the cell, its style
 * record and its grapheme slice share one column index, and the slice leads to the extra
 * codepoints in the row's arena. textLength decides how much text a cell has, and both methods
 * that copy text out build on it. Colours held by a style come from records that
 * RenderState::applyColorSpans writes, so it has to run after an update before they are read here.
 */
#include "render-state/RenderStateRowCells.h"

#include <algorithm>

namespace zaririrovi {

namespace {

// Keeps 21 bits, enough for U+10FFFF. Values up to 0x1FFFFF still pass, which is why utf8Length
// needs its zero result.
constexpr uint32_t codepointBits = 0x1FFFFF;

std::optional<ColorRgb> styleColor(StyleColor color, const Palette& palette) noexcept {
    switch (color.kind()) {
        case ColorKind::palette:
            return palette[color.palette_index()];
        case ColorKind::rgb:
            return ColorRgb{color.red(), color.green(), color.blue()};
        // A style that sets no colour gives an empty result, so the caller can tell it from an
        // explicit black.
        default:
            return std::nullopt;
    }
}

// Bytes of one codepoint in UTF-8; 0 above U+10FFFF.
size_t utf8Length(uint32_t codepoint) noexcept {
    if (codepoint < 0x80) return 1;
    if (codepoint < 0x800) return 2;
    if (codepoint < 0x10000) return 3;
    if (codepoint <= 0x10FFFF) return 4;
    return 0;
}

}  // namespace

Style RenderStateRowCells::style() const noexcept {
    if (!styled()) {
        return Style{};
    }
    Style style = row_->styles[walk_.at()];
    // Masks the local copy only; the row's own record keeps its remaining bits.
    style.words[1] &= Style::word1SignificantMask;
    return style;
}

bool RenderStateRowCells::selected() const noexcept {
    const RowSelectionRange& range = row_->selection;
    const uint32_t x = walk_.at();
    // Both ends are included: start 3 and end 5 select columns 3, 4 and 5.
    return range.present && range.start <= x && x <= range.end;
}

uint32_t RenderStateRowCells::textLength() const noexcept {
    const Cell c = cell();
    if (!c.hasTextTag() || c.codepoint() == 0) {
        return 0;
    }
    if (c.content_tag() == ContentTag::textWithGrapheme) {
        // The slice counts only the extras, so a base with two combining marks gives 1 + 2 = 3.
        return 1 + row_->graphemes[walk_.at()].count;
    }
    return 1;
}

std::optional<ColorRgb> RenderStateRowCells::background() const noexcept {
    const Cell c = cell();
    // A colour stored in the cell itself is taken first and needs no style record.
    switch (c.content_tag()) {
        case ContentTag::backgroundRgb:
            return ColorRgb{c.red(), c.green(), c.blue()};
        case ContentTag::backgroundPalette:
            return (*palette_)[c.palette_index()];
        default:
            break;
    }
    if (!styled()) {
        return std::nullopt;
    }
    return styleColor(row_->styles[walk_.at()].bg_color(), *palette_);
}

std::optional<ColorRgb> RenderStateRowCells::foreground() const noexcept {
    if (!styled()) {
        return std::nullopt;
    }
    return styleColor(row_->styles[walk_.at()].fg_color(), *palette_);
}

Status RenderStateRowCells::codepoints(uint32_t* buffer, size_t capacity,
                                       size_t& length) const noexcept {
    const uint32_t count = textLength();
    // Set before the buffer is looked at, so a call with a null buffer still learns the count to
    // allocate.
    length = count;
    if (count == 0) {
        return Status::success();
    }
    if (buffer == nullptr) {
        return CoreError::outOfSpace;
    }
    const size_t copied = std::min<size_t>(capacity, count);
    if (copied > 0) {
        buffer[0] = cell().codepoint() & codepointBits;
    }
    const GraphemeSlice slice = row_->graphemes[walk_.at()];
    for (size_t i = 1; i < copied; ++i) {
        // The base is not in the arena, hence the minus one: with offset 10, i = 1 reads entry 10
        // and i = 2 reads entry 11.
        buffer[i] = row_->arena[slice.offset + i - 1] & codepointBits;
    }
    return capacity < count ? Status(CoreError::outOfSpace) : Status::success();
}

Status RenderStateRowCells::utf8(uint8_t* buffer, size_t capacity, size_t& length) const noexcept {
    const uint32_t count = textLength();
    if (count == 0) {
        length = 0;
        return Status::success();
    }
    const uint32_t base = cell().codepoint() & codepointBits;
    const GraphemeSlice slice = count > 1 ? row_->graphemes[walk_.at()] : GraphemeSlice{};
    auto codepointAt = [&](uint32_t i) {
        return i == 0 ? base : row_->arena[slice.offset + i - 1] & codepointBits;
    };

    // Measures the whole text before writing, so a buffer that is too small stays untouched.
    size_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t bytes = utf8Length(codepointAt(i));
        if (bytes == 0) {
            return CoreError::invalidValue;
        }
        total += bytes;
    }
    length = total;
    if (buffer == nullptr || capacity < total) {
        return CoreError::outOfSpace;
    }
    size_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t cp = codepointAt(i);
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            return CoreError::invalidValue;
        }
        if (cp < 0x80) {
            buffer[written++] = static_cast<uint8_t>(cp);
        } else if (cp < 0x800) {
            buffer[written++] = static_cast<uint8_t>(0xC0 | cp >> 6);
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC takes this branch: the top four bits give E2, the middle six 82 and the low
            // six AC.
            buffer[written++] = static_cast<uint8_t>(0xE0 | cp >> 12);
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        } else {
            buffer[written++] = static_cast<uint8_t>(0xF0 | cp >> 18);
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F));
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F));
            buffer[written++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        }
    }
    length = written;
    return Status::success();
}

}  // namespace zaririrovi
