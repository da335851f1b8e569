#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermFrame/frame/FrameTypes.h"

namespace TermEngine {

struct TesseltThemePreview;

// Theme colours on a live pane: applies colours with a snapshot of what they replaced, puts the
// snapshot back, or sets colours outright.
//
// Invariants: each call takes the core lock once; the snapshot is read and changed only under it.
class TerminalTheme final {
  public:
    // What a theme replaced: the options it set (12 foreground, 13 background, 14 cursor) with
    // their previous colour (or none), and the whole palette when it changed an entry.
    struct DefaultThemeSnapshot {
        struct Saved {
            TesseltTerminalOption option = 0;
            RGB color;
            bool hadNone = false;
            friend bool operator==(const Saved&, const Saved&) = default;
        };
        std::vector<Saved> scalars;
        std::optional<std::vector<RGB>> palette;
        friend bool operator==(const DefaultThemeSnapshot&, const DefaultThemeSnapshot&) = default;
    };
    using PaletteMap = std::map<std::uint8_t, RGB>;

    explicit TerminalTheme(EngineCore& core) : core_(core) {}
    TerminalTheme(const TerminalTheme&) = delete;
    TerminalTheme& operator=(const TerminalTheme&) = delete;

    // Applies the colours and keeps a snapshot of what they replaced; false with nothing changed
    // when the current colours cannot be read or the palette cannot be set, and false with the
    // snapshot kept when the core refuses one of the colours.
    bool applyTheme(std::optional<RGB> foreground, std::optional<RGB> background,
                    std::optional<RGB> cursor, const PaletteMap& palette);
    bool applyTheme(const TesseltThemePreview& preview);
    bool hasDefaultThemeSnapshot() const;
    // Puts the snapshot back and drops it; false without one, when the palette cannot be set, or
    // when the core refuses one of the colours.
    bool restoreDefaultTheme();
    // Sets the colours without a snapshot (and drops any); false when the core refuses one or
    // the palette cannot be read.
    bool setThemeColors(RGB foreground, RGB background, std::optional<RGB> cursor,
                        const std::vector<RGB>& palette);
    // The current foreground and background; one that cannot be read counts as black.
    std::pair<RGB, RGB> currentColors() const;

  private:
    EngineCore& core_;
    std::optional<DefaultThemeSnapshot> previousDefaultTheme_;
};

}  // namespace TermEngine
