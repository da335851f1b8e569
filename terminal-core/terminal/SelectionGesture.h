// Mouse selection as a small state machine: click counting, word, line and command-output
// selection, the 60% rule for partial cells and edge autoscroll.
//
// Idle (click count 0) -> pressed (1-3, anchor placed) on a press; drags and ticks keep it
// pressed; a release keeps the count so the next press can repeat; kind selectWordAndFinish and
// a tick that finds the anchor gone return it to idle. The anchor is a tracked pin of the screen
// that was active at the first press, with that slot's generation: it is only followed while
// that screen is live, and detach() forgets it without touching a terminal that is going away.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "page-list/Pin.h"
#include "page-list/Selection.h"

namespace zaririrovi {

class Terminal;

enum class GestureKind : uint8_t { press = 0, release = 1, drag = 2, autoscrollTick = 3, selectWordAndFinish = 4 };
enum class GestureMode : uint32_t { cell = 0, word = 1, line = 2, output = 3 };
enum class Autoscroll : uint32_t { none = 0, up = 1, down = 2 };

struct GestureGeometry {
    uint32_t columns = 0;
    uint32_t cellWidth = 0;
    uint32_t leftPadding = 0;
    uint32_t surfaceHeight = 0;
};

// What one event carries (the C event object fills it; presence is by optional).
struct GestureInput {
    GestureKind kind = GestureKind::press;
    std::optional<Pin> cell;  // checked to lie on the active screen
    double x = 0;
    double y = 0;
    double maxDistance = 0;
    std::optional<uint64_t> time;
    uint64_t interval = 0;
    std::span<const uint32_t> boundaries;
    GestureMode modeMap[3] = {GestureMode::cell, GestureMode::word, GestureMode::line};
    bool rectangle = false;
    std::optional<GestureGeometry> geometry;
    std::optional<Point> viewportCell;
};

enum class GestureOutcome : uint8_t { selection, none, invalid, outOfMemory };

class SelectionGesture final {
  public:
    SelectionGesture() noexcept = default;

    // viewportScrolls: the host's per-slot scroll counters, bumped by autoscroll (may be null).
    GestureOutcome handle(Terminal& terminal, const GestureInput& input, Selection& out,
                          uint64_t* viewportScrolls) noexcept;

    // The anchor when it lies on the active screen of terminal, live.
    const Pin* liveAnchor(Terminal& terminal) const noexcept;
    // Untracks the anchor when its screen is live.
    void releaseAnchor(Terminal& terminal) noexcept;
    // The terminal is going away: forget the anchor without touching it.
    void detach() noexcept { anchor_ = nullptr; }

    uint8_t clickCount() const noexcept { return clickCount_; }
    bool moved() const noexcept { return moved_; }
    Autoscroll autoscroll() const noexcept { return autoscroll_; }
    GestureMode mode() const noexcept { return mode_; }

  private:
    GestureOutcome press(Terminal& terminal, const GestureInput& input, Selection& out) noexcept;
    GestureOutcome drag(Terminal& terminal, const GestureInput& input, const Pin& cell,
                        Selection& out) noexcept;
    GestureOutcome tick(Terminal& terminal, const GestureInput& input, Selection& out,
                        uint64_t* viewportScrolls) noexcept;
    std::optional<Selection> cellModeSelection(Terminal& terminal, const GestureInput& input,
                                               const Pin& anchor, const Pin& cell) const noexcept;
    void becomeIdle(Terminal& terminal) noexcept;

    std::optional<uint64_t> lastPress_;
    Pin* anchor_ = nullptr;
    uint32_t anchorSlot_ = 0;
    uint64_t anchorGeneration_ = 0;
    double firstX_ = 0;
    double firstY_ = 0;
    GestureMode mode_ = GestureMode::cell;
    Autoscroll autoscroll_ = Autoscroll::none;
    uint8_t clickCount_ = 0;
    bool moved_ = false;
};

}  // namespace zaririrovi
