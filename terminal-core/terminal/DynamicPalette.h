#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

#include "base/Allocator.h"
#include "base/CoreError.h"
#include "osc/OscColor.h"

namespace zaririrovi {

using Palette = std::array<ColorRgb, 256>;

namespace detail {
constexpr Palette makeBuiltinPalette() noexcept {
    constexpr uint32_t base[16] = {0x1d1f21, 0xcc6666, 0xb5bd68, 0xf0c674, 0x81a2be, 0xb294bb,
                                   0x8abeb7, 0xc5c8c6, 0x666666, 0xd54e53, 0xb9ca4a, 0xe7c547,
                                   0x7aa6da, 0xc397d8, 0x70c0b1, 0xeaeaea};
    constexpr uint8_t cubeLevels[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
    Palette palette{};
    for (size_t i = 0; i < 16; ++i) {
        palette[i] = ColorRgb{static_cast<uint8_t>(base[i] >> 16),
                              static_cast<uint8_t>(base[i] >> 8), static_cast<uint8_t>(base[i])};
    }
    for (size_t r = 0; r < 6; ++r) {
        for (size_t g = 0; g < 6; ++g) {
            for (size_t b = 0; b < 6; ++b) {
                palette[16 + 36 * r + 6 * g + b] =
                    ColorRgb{cubeLevels[r], cubeLevels[g], cubeLevels[b]};
            }
        }
    }
    for (size_t i = 232; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(8 + 10 * (i - 232));
        palette[i] = ColorRgb{level, level, level};
    }
    return palette;
}
}  // namespace detail

// The palette every terminal starts with: 16 base colours, the 6 x 6 x 6 cube and 24 greys.
inline constexpr Palette builtinPalette = detail::makeBuiltinPalette();

// A terminal's 256-colour palette in two layers: the default table (the built-in one, or a copy
// the host installed, owned here) and the current table that programs change entry by entry.
// The changed set marks the entries a program changed; every other current entry equals its
// default.
class DynamicPalette final {
  public:
    DynamicPalette() noexcept = default;
    ~DynamicPalette();
    DynamicPalette(DynamicPalette&& other) noexcept;
    DynamicPalette& operator=(DynamicPalette&& other) noexcept;
    DynamicPalette(const DynamicPalette&) = delete;
    DynamicPalette& operator=(const DynamicPalette&) = delete;

    const Palette& defaults() const noexcept { return *defaults_; }
    const Palette& current() const noexcept { return current_; }
    ColorRgb operator[](uint8_t index) const noexcept { return current_[index]; }
    // Whether the default table is a copy owned here (not the built-in one).
    bool ownsDefaults() const noexcept { return owned_ != nullptr; }

    const std::bitset<256>& changed() const noexcept { return changed_; }
    bool isChanged(uint8_t index) const noexcept { return changed_.test(index); }
    bool hasChanges() const noexcept { return changed_.any(); }

    // Replaces the default table, keeping the entries a program changed. A table equal to the
    // built-in one frees an owned copy; another table reuses the owned copy or allocates one.
    // OutOfMemory leaves the palette as it was.
    Status changeDefault(Allocator& allocator, const Palette& table) noexcept;

    // A program sets an entry: it becomes current and is marked changed.
    void set(uint8_t index, ColorRgb color) noexcept;
    // A program resets an entry: back to its default and no longer marked.
    void reset(uint8_t index) noexcept;
    // A program resets the whole palette: every marked entry back to its default. Returns
    // whether any entry was marked.
    bool resetChanged() noexcept;
    // Full reset: the current table becomes a copy of the defaults, nothing marked.
    void restoreDefaults() noexcept;

  private:
    void freeOwned() noexcept;

    const Palette* defaults_ = &builtinPalette;
    Palette* owned_ = nullptr;  // the default table when it is a copy
    Allocator* ownedAllocator_ = nullptr;
    std::bitset<256> changed_;
    Palette current_ = builtinPalette;
};

}  // namespace zaririrovi
