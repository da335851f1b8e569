#pragma once

#include <cstdint>
#include <memory>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/folds/CommandFolds.h"
#include "zaririrovi.h"

namespace TermEngine {

// Mouse selection of one terminal view: feeds pointer events to the core's selection gesture
// (click counting, word and line selection, rectangles, autoscroll) with this view's repeat-click
// thresholds and stores the selection the gesture yields in the terminal.
//
// Invariants: the gesture and its three reused events exist for the controller's whole life;
// every core call happens under the core lock.
class SelectionController final {
  public:
    // extend: a press that moves the far end of the current selection to the cell, by the
    // unit the selection was made in (cell, word, line), as a drag from its anchor would; a
    // plain press when nothing was pressed before on this screen.
    enum class Phase { press, drag, release, extend };

    // Widths and heights in the unit of the event positions (the view's drawable pixels).
    struct Geometry {
        std::uint32_t columns = 0;
        std::uint32_t cellWidth = 0;
        std::uint32_t paddingLeft = 0;
        std::uint32_t screenHeight = 0;
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };

    static constexpr std::uint64_t kDefaultRepeatIntervalNanos = 500'000'000;
    static constexpr double kDefaultRepeatDistance = 8.0;

    // `owner` keeps the core and the folds alive for the controller's whole life. Throws
    // EngineError (-1) when a core object cannot be made.
    SelectionController(std::shared_ptr<const void> owner, EngineCore& core, CommandFolds& folds);
    ~SelectionController();
    SelectionController(const SelectionController&) = delete;
    SelectionController& operator=(const SelectionController&) = delete;

    // The longest time and distance between two presses that still count as a repeated click;
    // a new value applies from the next press.
    std::uint64_t repeatIntervalNanos = kDefaultRepeatIntervalNanos;
    double repeatDistance = kDefaultRepeatDistance;

    // One pointer event: the cell under the pointer (column, view row), the pointer position,
    // the event time in nanoseconds, and whether the selection is rectangular (drags only).
    void handle(Phase phase, std::int64_t column, std::int64_t viewRow, double x, double y,
                std::uint64_t timeNanos, const Geometry& geometry, bool rectangular);

  private:
    TesseltSelectionGestureEvent eventFor(Phase phase) const;
    // Whether the gesture's anchor is on the active screen, so a drag can go on from it.
    bool hasLiveAnchor() const;
    // The events first, then the gesture under the core lock.
    void freeCoreObjects();

    std::shared_ptr<const void> owner_;
    EngineCore& core_;
    CommandFolds& folds_;
    TesseltSelectionGesture gesture_ = nullptr;
    TesseltSelectionGestureEvent press_ = nullptr;
    TesseltSelectionGestureEvent drag_ = nullptr;
    TesseltSelectionGestureEvent release_ = nullptr;
};

}  // namespace TermEngine
