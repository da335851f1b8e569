#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// One character position: a packed 64-bit word. The bit positions are shared with the host (the
// C interface's cell getters read them) and with snapshots, so they never change:
//   0-1 content_tag, 2-22 codepoint (text tags) | 2-9 palette_index | 2-25 rgb (red 2-9,
//   green 10-17, blue 18-25), 26-41 style_id, 42-43 width_kind, 44 protected,
//   45 has_hyperlink, 46-47 semantic_content, 48-63 always zero in a page.
// The zero word is the blank cell.
enum class ContentTag : uint8_t {
    text = 0,
    textWithGrapheme = 1,
    backgroundPalette = 2,
    backgroundRgb = 3,
};

enum class WidthKind : uint8_t { narrow = 0, wide = 1, spacerTail = 2, spacerHead = 3 };

enum class SemanticContent : uint8_t { output = 0, input = 1, prompt = 2 };

struct Cell {
    uint64_t raw = 0;

    static constexpr unsigned contentTagShift = 0;
    static constexpr unsigned codepointShift = 2;
    static constexpr unsigned styleIdShift = 26;
    static constexpr unsigned widthKindShift = 42;
    static constexpr unsigned protectedShift = 44;
    static constexpr unsigned hasHyperlinkShift = 45;
    static constexpr unsigned semanticContentShift = 46;

    static constexpr uint64_t contentTagMask = 0x3ull << contentTagShift;
    static constexpr uint64_t codepointMask = 0x1FFFFFull << codepointShift;
    static constexpr uint64_t paletteIndexMask = 0xFFull << codepointShift;
    static constexpr uint64_t rgbMask = 0xFFFFFFull << codepointShift;
    static constexpr uint64_t styleIdMask = 0xFFFFull << styleIdShift;
    static constexpr uint64_t widthKindMask = 0x3ull << widthKindShift;
    static constexpr uint64_t protectedMask = 1ull << protectedShift;
    static constexpr uint64_t hasHyperlinkMask = 1ull << hasHyperlinkShift;
    static constexpr uint64_t semanticContentMask = 0x3ull << semanticContentShift;
    // Bits that must be zero in a page (a stored cell carries its hyperlink id there).
    static constexpr uint64_t reservedMask = 0xFFFFull << 48;

    static constexpr uint32_t replacementCharacter = 0xFFFD;
    static constexpr uint32_t kittyPlaceholder = 0x10EEEE;

    static constexpr Cell text(uint32_t codepoint) noexcept {
        return Cell{(static_cast<uint64_t>(codepoint) << codepointShift) & codepointMask};
    }
    static constexpr Cell backgroundPalette(uint8_t index) noexcept {
        return Cell{static_cast<uint64_t>(ContentTag::backgroundPalette) |
                    (static_cast<uint64_t>(index) << codepointShift)};
    }
    static constexpr Cell backgroundRgb(uint8_t red, uint8_t green, uint8_t blue) noexcept {
        return Cell{static_cast<uint64_t>(ContentTag::backgroundRgb) |
                    (static_cast<uint64_t>(red) << 2) | (static_cast<uint64_t>(green) << 10) |
                    (static_cast<uint64_t>(blue) << 18)};
    }

    constexpr ContentTag content_tag() const noexcept {
        return static_cast<ContentTag>(raw & contentTagMask);
    }
    constexpr bool hasTextTag() const noexcept { return (raw & 0x2) == 0; }
    // The codepoint; 0 for the two background tags, whose bits 2-22 hold a colour.
    constexpr uint32_t codepoint() const noexcept {
        return hasTextTag() ? static_cast<uint32_t>((raw & codepointMask) >> codepointShift) : 0;
    }
    constexpr uint8_t palette_index() const noexcept {
        return static_cast<uint8_t>((raw & paletteIndexMask) >> codepointShift);
    }
    constexpr uint8_t red() const noexcept { return static_cast<uint8_t>(raw >> 2); }
    constexpr uint8_t green() const noexcept { return static_cast<uint8_t>(raw >> 10); }
    constexpr uint8_t blue() const noexcept { return static_cast<uint8_t>(raw >> 18); }
    constexpr uint16_t style_id() const noexcept {
        return static_cast<uint16_t>(raw >> styleIdShift);
    }
    constexpr WidthKind width_kind() const noexcept {
        return static_cast<WidthKind>((raw & widthKindMask) >> widthKindShift);
    }
    constexpr bool is_protected() const noexcept { return (raw & protectedMask) != 0; }
    constexpr bool has_hyperlink() const noexcept { return (raw & hasHyperlinkMask) != 0; }
    constexpr SemanticContent semantic_content() const noexcept {
        return static_cast<SemanticContent>((raw & semanticContentMask) >> semanticContentShift);
    }

    constexpr bool hasText() const noexcept { return codepoint() != 0; }
    constexpr bool hasStyling() const noexcept { return style_id() != 0; }
    constexpr bool isZero() const noexcept { return raw == 0; }

    constexpr void set_content_tag(ContentTag tag) noexcept {
        raw = (raw & ~contentTagMask) | static_cast<uint64_t>(tag);
    }
    // Writes bits 2-22; meaningful for the text tags.
    constexpr void set_codepoint(uint32_t codepoint) noexcept {
        raw = (raw & ~codepointMask) |
              ((static_cast<uint64_t>(codepoint) << codepointShift) & codepointMask);
    }
    constexpr void set_style_id(uint16_t id) noexcept {
        raw = (raw & ~styleIdMask) | (static_cast<uint64_t>(id) << styleIdShift);
    }
    constexpr void set_width_kind(WidthKind kind) noexcept {
        raw = (raw & ~widthKindMask) | (static_cast<uint64_t>(kind) << widthKindShift);
    }
    constexpr void set_protected(bool on) noexcept { setBit(protectedMask, on); }
    constexpr void set_has_hyperlink(bool on) noexcept { setBit(hasHyperlinkMask, on); }
    constexpr void set_semantic_content(SemanticContent content) noexcept {
        raw = (raw & ~semanticContentMask) |
              (static_cast<uint64_t>(content) << semanticContentShift);
    }

    // A codepoint from untrusted stored data made valid: 0x110000 and above and the surrogates
    // U+D800-U+DFFF become U+FFFD.
    static constexpr bool isValidCodepoint(uint32_t codepoint) noexcept {
        return codepoint < 0x110000 && (codepoint < 0xD800 || codepoint > 0xDFFF);
    }

    // A cell word read from untrusted stored data, made valid for a page: an invalid codepoint
    // of a text tag becomes U+FFFD with tag `text`, semantic_content 3 becomes 0 and bits 48-63
    // are cleared. Page-relative fields (style id, hyperlink, grapheme) are the caller's to remap.
    static Cell fromStored(uint64_t word) noexcept;

    // True when some cell has text (a text tag with a non-zero codepoint); cells that carry only
    // a background colour or a style do not count.
    static bool anyHasText(const Cell* cells, size_t count) noexcept;

    friend constexpr bool operator==(Cell a, Cell b) noexcept { return a.raw == b.raw; }

private:
    constexpr void setBit(uint64_t mask, bool on) noexcept { raw = on ? (raw | mask) : (raw & ~mask); }
};

static_assert(sizeof(Cell) == 8);

}  // namespace zaririrovi
