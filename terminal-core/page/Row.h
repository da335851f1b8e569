/*
 * Packs a line's cell location and its state flags into one integer and gives typed access to each
 * part. Getters mask or shift the word, while setters rewrite just their own bits and leave the
 * rest alone. No setter adjusts another field, so callers must keep related flags consistent
 * themselves, for instance when a row stops being blank.
 */
#pragma once

#include <cstdint>

namespace zaririrovi {

enum class PromptKind : uint8_t { none = 0, prompt = 1, promptContinuation = 2 };

// One line: a packed 64-bit word, shared bit for bit with the host and snapshots:
//   0-31 cells_offset (byte offset of the first cell from the page's memory base),
//   32 soft_wrapped, 33 continues_previous, 34 has_graphemes, 35 has_styles,
//   36 has_hyperlinks, 37-38 prompt_kind, 39 has_kitty_placeholder, 40 dirty,
//   41 known_blank, 42-63 always zero.
// The three has-flags are hints: never false while the row holds such a cell, possibly still
// set after the last one went away.
struct Row {
    uint64_t raw = 0;

    static constexpr uint64_t cellsOffsetMask = 0xFFFFFFFFull;
    static constexpr uint64_t softWrappedBit = 1ull << 32;
    static constexpr uint64_t continuesPreviousBit = 1ull << 33;
    static constexpr uint64_t hasGraphemesBit = 1ull << 34;
    static constexpr uint64_t hasStylesBit = 1ull << 35;
    static constexpr uint64_t hasHyperlinksBit = 1ull << 36;
    static constexpr unsigned promptKindShift = 37;
    static constexpr uint64_t promptKindMask = 0x3ull << promptKindShift;
    static constexpr uint64_t hasKittyPlaceholderBit = 1ull << 39;
    static constexpr uint64_t dirtyBit = 1ull << 40;
    static constexpr uint64_t knownBlankBit = 1ull << 41;
    // Covers the whole upper half, including the bits that must stay zero, not just the named
    // flags.
    static constexpr uint64_t flagsMask = ~cellsOffsetMask;

    // The narrowing cast drops bits 32-63, so no mask is needed.
    constexpr uint32_t cells_offset() const noexcept { return static_cast<uint32_t>(raw); }
    constexpr bool soft_wrapped() const noexcept { return (raw & softWrappedBit) != 0; }
    constexpr bool continues_previous() const noexcept { return (raw & continuesPreviousBit) != 0; }
    constexpr bool has_graphemes() const noexcept { return (raw & hasGraphemesBit) != 0; }
    constexpr bool has_styles() const noexcept { return (raw & hasStylesBit) != 0; }
    constexpr bool has_hyperlinks() const noexcept { return (raw & hasHyperlinksBit) != 0; }
    constexpr PromptKind prompt_kind() const noexcept {
        // Two bits can also hold 3, which has no enumerator, and the cast passes it through
        // unchanged.
        return static_cast<PromptKind>((raw & promptKindMask) >> promptKindShift);
    }
    constexpr bool has_kitty_placeholder() const noexcept {
        return (raw & hasKittyPlaceholderBit) != 0;
    }
    constexpr bool dirty() const noexcept { return (raw & dirtyBit) != 0; }
    constexpr bool known_blank() const noexcept { return (raw & knownBlankBit) != 0; }

    constexpr void set_cells_offset(uint32_t offset) noexcept {
        // The old offset is cleared first because OR alone would merge the two values. With raw
        // 0x100000010 and offset 0x40 the result is 0x100000040, so soft_wrapped survives.
        raw = (raw & ~cellsOffsetMask) | offset;
    }
    constexpr void set_soft_wrapped(bool on) noexcept { setBit(softWrappedBit, on); }
    constexpr void set_continues_previous(bool on) noexcept { setBit(continuesPreviousBit, on); }
    constexpr void set_has_graphemes(bool on) noexcept { setBit(hasGraphemesBit, on); }
    constexpr void set_has_styles(bool on) noexcept { setBit(hasStylesBit, on); }
    constexpr void set_has_hyperlinks(bool on) noexcept { setBit(hasHyperlinksBit, on); }
    constexpr void set_prompt_kind(PromptKind kind) noexcept {
        // Clearing both bits matters when the kind changes: going from prompt (1) to
        // promptContinuation (2) by OR alone would leave 3.
        raw = (raw & ~promptKindMask) | (static_cast<uint64_t>(kind) << promptKindShift);
    }
    constexpr void set_has_kitty_placeholder(bool on) noexcept {
        setBit(hasKittyPlaceholderBit, on);
    }
    constexpr void set_dirty(bool on) noexcept { setBit(dirtyBit, on); }
    constexpr void set_known_blank(bool on) noexcept { setBit(knownBlankBit, on); }

    // Compares the whole word, so rows that differ just in a hint or in dirty are unequal, as are
    // rows with the same flags at different offsets.
    friend constexpr bool operator==(Row a, Row b) noexcept { return a.raw == b.raw; }

private:
    // Takes a mask such as dirtyBit, not a bit index.
    constexpr void setBit(uint64_t bit, bool on) noexcept { raw = on ? (raw | bit) : (raw & ~bit); }
};

static_assert(sizeof(Row) == 8);

}  // namespace zaririrovi
