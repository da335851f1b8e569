// Mouse selection: pointer events handed to the core's selection gesture under the core lock,
// and the selection it yields stored in the terminal.
#include "TermEngine/selection/SelectionController.h"

#include <algorithm>

namespace TermEngine {

SelectionController::SelectionController(std::shared_ptr<const void> owner, EngineCore& core,
                                         CommandFolds& folds)
    : owner_(std::move(owner)), core_(core), folds_(folds) {
    const bool made =
        tesselt_selection_gesture_new(nullptr, &gesture_) == 0 && gesture_ != nullptr &&
        tesselt_selection_gesture_event_new(nullptr, &press_, TESSELT_GESTURE_PRESS) == 0 &&
        press_ != nullptr &&
        tesselt_selection_gesture_event_new(nullptr, &drag_, TESSELT_GESTURE_DRAG) == 0 &&
        drag_ != nullptr &&
        tesselt_selection_gesture_event_new(nullptr, &release_, TESSELT_GESTURE_RELEASE) == 0 &&
        release_ != nullptr;
    if (!made) {
        freeCoreObjects();
        throw EngineError(TESSELT_OUT_OF_MEMORY);
    }
}

SelectionController::~SelectionController() {
    freeCoreObjects();
}

void SelectionController::freeCoreObjects() {
    tesselt_selection_gesture_event_free(release_);
    tesselt_selection_gesture_event_free(drag_);
    tesselt_selection_gesture_event_free(press_);
    release_ = drag_ = press_ = nullptr;
    if (gesture_ == nullptr) return;
    // Freeing the gesture untracks its anchor in the terminal.
    core_.locked([&] { tesselt_selection_gesture_free(gesture_, core_.terminal()); });
    gesture_ = nullptr;
}

TesseltSelectionGestureEvent SelectionController::eventFor(Phase phase) const {
    switch (phase) {
        case Phase::press:
            return press_;
        case Phase::release:
            return release_;
        case Phase::drag:
        case Phase::extend:  // handle() has made it a drag or a press
            return drag_;
    }
    return release_;
}

bool SelectionController::hasLiveAnchor() const {
    TesseltGridRef anchor{};
    return tesselt_selection_gesture_get(gesture_, core_.terminal(), TESSELT_GESTURE_DATA_ANCHOR,
                                         &anchor) == 0;
}

void SelectionController::handle(Phase phase, std::int64_t column, std::int64_t viewRow, double x,
                                 double y, std::uint64_t timeNanos, const Geometry& geometry,
                                 bool rectangular) {
    core_.locked([&] {
        if (phase == Phase::extend) phase = hasLiveAnchor() ? Phase::drag : Phase::press;
        const TesseltSelectionGestureEvent event = eventFor(phase);
        // Folded summaries, blank view rows and excluded output have no cell: the gesture gets
        // an event without a position there.
        const std::optional<TesseltGridRef> cell =
            folds_.gridRef(std::max<std::int64_t>(column, 0), std::max<std::int64_t>(viewRow, 0));
        // An event the core refused a field of is not handled: the gesture would act on the
        // previous event's values. The selection stays as it was.
        const auto set = [&](TesseltSelectionGestureEventOption option, const void* value) {
            return tesselt_selection_gesture_event_set(event, option, value) == 0;
        };
        if (!set(TESSELT_GESTURE_EVENT_CELL, cell ? &*cell : nullptr)) return;
        if (phase != Phase::release) {
            const TesseltGesturePosition position{x, y};
            if (!set(TESSELT_GESTURE_EVENT_POSITION, &position)) return;
        }
        if (phase == Phase::drag) {
            const TesseltGestureGeometry grid{geometry.columns, geometry.cellWidth,
                                              geometry.paddingLeft, geometry.screenHeight};
            if (!set(TESSELT_GESTURE_EVENT_GEOMETRY, &grid) ||
                !set(TESSELT_GESTURE_EVENT_RECTANGLE, &rectangular))
                return;
        }
        if (phase == Phase::press && !(set(TESSELT_GESTURE_EVENT_TIME, &timeNanos) &&
                                       set(TESSELT_GESTURE_EVENT_INTERVAL, &repeatIntervalNanos) &&
                                       set(TESSELT_GESTURE_EVENT_MAX_DISTANCE, &repeatDistance)))
            return;
        TesseltSelection selection{};
        if (tesselt_selection_gesture_handle_event(gesture_, core_.terminal(), event, &selection) ==
            0) {
            // A selection the core refuses leaves the old one.
            [[maybe_unused]] const bool selected = core_.setSelection(&selection);
            return;
        }
        if (phase != Phase::press) return;
        // A plain click that selected nothing removes the old selection; the first press of a
        // repeated click keeps it, and so does a click whose count cannot be read.
        std::uint8_t clicks = 0;
        if (tesselt_selection_gesture_get(gesture_, core_.terminal(),
                                          TESSELT_GESTURE_DATA_CLICK_COUNT, &clicks) != 0)
            return;
        if (clicks > 1) return;
        [[maybe_unused]] const bool cleared = core_.setSelection(nullptr);
    });
}

}  // namespace TermEngine
