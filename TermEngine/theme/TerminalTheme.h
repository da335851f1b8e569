#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/theme/ColorScheme.h"
#include "TermFrame/frame/FrameTypes.h"
#include "TermFrame/frame/TerminalThemeColors.h"

namespace TermEngine {

struct TesseltThemePreview;

// Theme colours on a live pane: applies colours with a snapshot of what they replaced, puts the
// snapshot back, or sets colours outright. A change that turns the drawn background from dark to
// light or back is told to the listener, under the core lock.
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

    using SchemeListener = std::function<void(ColorScheme)>;

    explicit TerminalTheme(EngineCore& core, SchemeListener schemeChanged = {})
        : core_(core), schemeChanged_(std::move(schemeChanged)) {}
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
    // The colours every pane of the application starts from (empty: the built-in colours, as the
    // pane had them before the first call). An import made on the pane stays on top, and undoing
    // it comes back to these. False with nothing changed when the colours cannot be read or set.
    bool setBaseTheme(const TerminalThemeColors& base);
    // The current foreground and background; one that cannot be read counts as black.
    std::pair<RGB, RGB> currentColors() const;

  private:
    // Runs the change under the core lock and tells the listener when the scheme flipped.
    template <typename Change>
    bool changeColors(Change&& change);

    // The default colours before any base theme, read once (an import's colours taken out).
    struct BuiltIn {
        RGB foreground;
        RGB background;
        std::optional<RGB> cursor;
        std::vector<RGB> palette;
    };
    std::optional<BuiltIn> readBuiltIn() const;

    EngineCore& core_;
    SchemeListener schemeChanged_;
    std::optional<BuiltIn> builtIn_;
    std::optional<DefaultThemeSnapshot> previousDefaultTheme_;
};

}  // namespace TermEngine
