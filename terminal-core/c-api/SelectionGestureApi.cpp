// The C entries of selection gestures and their events.
#include <cstring>
#include <span>

#include "c-api/CopiedValue.h"
#include "c-api/SelectionGestureObjects.h"
#include "c-api/SelectionRefs.h"
#include "c-api/TerminalHandle.h"
#include "screen/SelectionRules.h"
#include "zaririrovi.h"

using zaririrovi::GestureKind;
using zaririrovi::GestureOutcome;

namespace {

// The bound admits values of up to 21 bits, which is wider than Unicode: 0x110000 passes and
// 0x200000 is refused.
constexpr uint32_t largestCodepoint = 0x1FFFFF;
// Kinds run from 0 to 4, matching the five bits of each optionKinds entry; a new kind needs a new
// bit there as well.
constexpr uint32_t kindCount = 5;
// Sizes optionKinds and bounds the option before the table is indexed. A table row left out at the
// end would be zero, and its option would be refused for each kind.
constexpr uint32_t lastEventOption = TESSELT_GESTURE_EVENT_VIEWPORT_CELL;
constexpr uint32_t lastGestureData = TESSELT_GESTURE_DATA_ANCHOR;

// Which kinds each event option applies to (bit per kind), indexed by option.
constexpr uint8_t optionKinds[lastEventOption + 1] = {
    0,
    0b00111,  // cell: press, release, drag
    0b01101,  // position: press, drag, tick
    0b00001, 0b00001, 0b00001,
    0b11101,  // word boundaries: all but release
    0b00001,
    0b01100, 0b01100,  // rectangle, geometry: drag, tick
    0b01000,           // viewport cell: tick
};

using zaririrovi::c_api::read;

// Replaces the event's word boundaries with its own copy of the host's list. A null value or an
// empty list goes back to the default set, which handle_event picks when boundaries is null.
TesseltResult setBoundaries(TesseltSelectionGestureEventObject& event, const void* value) noexcept {
    TesseltCodepoints set{nullptr, 0};
    if (value != nullptr) set = read<TesseltCodepoints>(value);
    // Tested before the old set is released, so this error leaves the event unchanged; the errors
    // further down leave it with the default set.
    if (set.len != 0 && set.ptr == nullptr) return TESSELT_INVALID_VALUE;
    event.releaseBoundaries();  // the default set stands until the copy is complete
    if (value == nullptr || set.len == 0) return TESSELT_SUCCESS;
    for (uint64_t i = 0; i < set.len; ++i) {
        if (set.ptr[i] > largestCodepoint) return TESSELT_INVALID_VALUE;
    }
    // Keeps the byte count from overflowing: with a 32-bit size_t, at most 1073741823 entries of 4
    // bytes pass.
    if (set.len > SIZE_MAX / sizeof(uint32_t)) return TESSELT_OUT_OF_MEMORY;
    // The copy comes from the event's own allocator and belongs to the event, so the host may drop
    // its list after the call.
    uint32_t* copy = event.allocator.allocateArray<uint32_t>(size_t(set.len));
    if (copy == nullptr) return TESSELT_OUT_OF_MEMORY;
    std::memcpy(copy, set.ptr, size_t(set.len) * sizeof(uint32_t));
    // Pointer and count are set together, after the copy is filled, because handle_event builds
    // its span from both.
    event.boundaries = copy;
    event.boundaryCount = size_t(set.len);
    return TESSELT_SUCCESS;
}

TesseltResult setModeMap(TesseltSelectionGestureEventObject& event, const void* value) noexcept {
    // A null value restores this identity map, where entry i holds mode i.
    uint32_t map[3] = {0, 1, 2};
    if (value != nullptr) std::memcpy(map, value, sizeof map);
    // All three entries are checked before one is stored. A map of 0, 3, 4 is refused as a whole
    // and the old map stays.
    if (map[0] >= 4 || map[1] > 3 || map[2] > 3) return TESSELT_INVALID_VALUE;
    for (int i = 0; i < 3; ++i) event.modeMap[i] = static_cast<zaririrovi::GestureMode>(map[i]);
    return TESSELT_SUCCESS;
}

// Moves a gesture's registration to terminal (its anchor on another terminal is let go first).
TesseltResult bind(TesseltSelectionGesture gesture, TesseltTerminal terminal) noexcept {
    // Repeated presses on one terminal stop here, so the gesture is not registered twice and its
    // anchor is kept.
    if (gesture->terminal == terminal) return TESSELT_SUCCESS;
    // The step that can fail comes first: when memory runs out, the gesture keeps its old
    // terminal, registration and anchor.
    if (!terminal->gestures.insert(gesture)) return TESSELT_OUT_OF_MEMORY;
    if (gesture->terminal != nullptr) {
        // The anchor must be released while the link still names the old terminal, since it is
        // tracked there.
        gesture->gesture.releaseAnchor(gesture->terminal->terminal);
        gesture->terminal->gestures.remove(gesture);
    }
    gesture->terminal = terminal;
    return TESSELT_SUCCESS;
}

}  // namespace

TesseltResult tesselt_selection_gesture_new(const TesseltAllocator* allocator,
                                            TesseltSelectionGesture* out) noexcept {
    // No terminal is passed in: the gesture is bound to one when handle_event receives a press.
    return zaririrovi::createHostObject(allocator, out);
}

void tesselt_selection_gesture_free(TesseltSelectionGesture gesture,
                                    TesseltTerminal terminal) noexcept {
    if (gesture == nullptr) return;
    // Only the terminal the gesture is registered with is touched; after that terminal was
    // freed the registration is gone and nothing is untracked.
    if (gesture->terminal != nullptr && (terminal == nullptr || terminal == gesture->terminal)) {
        // The anchor is let go and the registration removed before the object is destroyed, so the
        // terminal keeps no pointer to it.
        gesture->gesture.releaseAnchor(gesture->terminal->terminal);
        gesture->terminal->gestures.remove(gesture);
    }
    zaririrovi::destroyHostObject(gesture);
}

TesseltResult tesselt_selection_gesture_event_new(const TesseltAllocator* allocator,
                                                  TesseltSelectionGestureEvent* out,
                                                  TesseltSelectionGestureKind kind) noexcept {
    if (out == nullptr) return TESSELT_INVALID_VALUE;
    // Checked before the cast to GestureKind, and it also keeps the shift in event_set within the
    // five table bits.
    if (kind >= kindCount) {
        *out = nullptr;
        return TESSELT_INVALID_VALUE;
    }
    TesseltResult made = zaririrovi::createHostObject(allocator, out);
    // The kind is fixed from here on; event_set has no option for it and uses it to decide which
    // options apply.
    if (made == TESSELT_SUCCESS) (*out)->kind = static_cast<GestureKind>(kind);
    return made;
}

void tesselt_selection_gesture_event_free(TesseltSelectionGestureEvent event) noexcept {
    zaririrovi::destroyHostObject(event);
}

TesseltResult tesselt_selection_gesture_event_set(TesseltSelectionGestureEvent event,
                                                  TesseltSelectionGestureEventOption option,
                                                  const void* value) noexcept {
    if (event == nullptr || option == 0) return TESSELT_INVALID_VALUE;
    // This must come before the table lookup, which would otherwise read past the end. An unknown
    // option and one that does not fit the kind get different codes.
    if (option > lastEventOption) return TESSELT_UNKNOWN_ID;
    // Bit n stands for kind n. Position has 0b01101, so a release event, kind 1, tests 0b00010,
    // gets 0 and is refused.
    if ((optionKinds[option] & (1u << static_cast<uint32_t>(event->kind))) == 0) {
        return TESSELT_INVALID_VALUE;
    }
    switch (option) {
        case TESSELT_GESTURE_EVENT_CELL: {
            if (value == nullptr) {
                event->cell.reset();
                return TESSELT_SUCCESS;
            }
            const TesseltGridRef ref = read<TesseltGridRef>(value);
            // Only the null node is caught here, and the earlier cell stays. Whether the ref names
            // a real cell is checked in handle_event, as the screen may change in between.
            if (ref.node == nullptr) return TESSELT_INVALID_VALUE;
            event->cell = ref;
            return TESSELT_SUCCESS;
        }
        case TESSELT_GESTURE_EVENT_POSITION:
            event->position = value ? read<TesseltGesturePosition>(value) : TesseltGesturePosition{0, 0};
            return TESSELT_SUCCESS;
        case TESSELT_GESTURE_EVENT_MAX_DISTANCE:
            event->maxDistance = value ? read<double>(value) : 0.0;
            return TESSELT_SUCCESS;
        case TESSELT_GESTURE_EVENT_TIME:
            // An absent time is kept apart from a time of 0, so a null value clears it instead of
            // storing a zero.
            event->time = value ? std::optional<uint64_t>(read<uint64_t>(value)) : std::nullopt;
            return TESSELT_SUCCESS;
        case TESSELT_GESTURE_EVENT_INTERVAL:
            event->interval = value ? read<uint64_t>(value) : 0;
            return TESSELT_SUCCESS;
        case TESSELT_GESTURE_EVENT_WORD_BOUNDARIES:
            return setBoundaries(*event, value);
        case TESSELT_GESTURE_EVENT_MODE_MAP:
            return setModeMap(*event, value);
        case TESSELT_GESTURE_EVENT_RECTANGLE:
            // One byte is read and its lowest bit decides: 1 and 3 give true, 0 and 2 give false.
            // Reading it as a number avoids loading a bool from a byte that is neither 0 nor 1.
            event->rectangle = value != nullptr && (read<uint8_t>(value) & 1) != 0;
            return TESSELT_SUCCESS;
        case TESSELT_GESTURE_EVENT_GEOMETRY: {
            if (value == nullptr) {
                event->geometry.reset();
                return TESSELT_SUCCESS;
            }
            const TesseltGestureGeometry geometry = read<TesseltGestureGeometry>(value);
            // These three sizes must be non-zero, while a left padding of 0 is accepted. A refused
            // geometry leaves the former one in place.
            if (geometry.columns == 0 || geometry.cell_width == 0 || geometry.surface_height == 0) {
                return TESSELT_INVALID_VALUE;
            }
            event->geometry = geometry;
            return TESSELT_SUCCESS;
        }
        // The range check and the cases above leave the viewport cell for this branch, so a new
        // option needs its own case.
        default:
            if (value == nullptr) {
                event->viewportCell.reset();
            } else {
                event->viewportCell = read<TesseltPointCoordinate>(value);
            }
            return TESSELT_SUCCESS;
    }
}

TesseltResult tesselt_selection_gesture_get(TesseltSelectionGesture gesture,
                                            TesseltTerminal terminal,
                                            TesseltSelectionGestureData data,
                                            void* out) noexcept {
    if (out == nullptr || data == 0) return TESSELT_INVALID_VALUE;
    // The terminal is required for each id, though only the anchor makes use of it.
    if (gesture == nullptr || terminal == nullptr) return TESSELT_INVALID_VALUE;
    if (data > lastGestureData) return TESSELT_UNKNOWN_ID;
    const zaririrovi::SelectionGesture& g = gesture->gesture;
    switch (data) {
        case TESSELT_GESTURE_DATA_CLICK_COUNT: {
            const uint8_t count = g.clickCount();
            // The width written depends on the id: one byte here, a bool for moved, 32 bits for
            // mode and autoscroll, and a whole grid ref for the anchor. The host's buffer must fit
            // the id it asks for.
            std::memcpy(out, &count, sizeof count);
            return TESSELT_SUCCESS;
        }
        case TESSELT_GESTURE_DATA_MOVED: {
            const bool moved = g.moved();
            std::memcpy(out, &moved, sizeof moved);
            return TESSELT_SUCCESS;
        }
        case TESSELT_GESTURE_DATA_AUTOSCROLL:
        case TESSELT_GESTURE_DATA_MODE: {
            const uint32_t value = data == TESSELT_GESTURE_DATA_MODE
                                       ? static_cast<uint32_t>(g.mode())
                                       : static_cast<uint32_t>(g.autoscroll());
            std::memcpy(out, &value, sizeof value);
            return TESSELT_SUCCESS;
        }
        default: {
            // The anchor is a position on the bound terminal, so on another one there is none to
            // report.
            if (gesture->terminal != terminal) return TESSELT_NO_VALUE;
            const zaririrovi::Pin* anchor = gesture->gesture.liveAnchor(terminal->terminal);
            // A pin marked garbage no longer stands for a usable position, so it is reported like
            // a missing anchor.
            if (anchor == nullptr || anchor->garbage) return TESSELT_NO_VALUE;
            const TesseltGridRef ref = zaririrovi::cGridRef(*anchor);
            std::memcpy(out, &ref, sizeof ref);
            return TESSELT_SUCCESS;
        }
    }
}

// Turns the stored event into a GestureInput, settles which terminal the gesture belongs to, runs
// the gesture and maps its outcome to a result code. The event is only read, so the host can
// change single options and send it again.
TesseltResult tesselt_selection_gesture_handle_event(TesseltSelectionGesture gesture,
                                                     TesseltTerminal terminal,
                                                     TesseltSelectionGestureEvent event,
                                                     TesseltSelection* out) noexcept {
    if (gesture == nullptr || terminal == nullptr || event == nullptr) return TESSELT_INVALID_VALUE;
    zaririrovi::Terminal& core = terminal->terminal;
    zaririrovi::GestureInput input;
    input.kind = event->kind;
    if (event->cell) {
        // A ref that is not a cell of the active screen is refused, never followed.
        input.cell = zaririrovi::checkedPin(core.screen().pages(), *event->cell);
        // This returns before bind, so a press with a stale cell neither moves the gesture to
        // another terminal nor drops its anchor.
        if (!input.cell) return TESSELT_INVALID_VALUE;
    }
    input.x = event->position.x;
    input.y = event->position.y;
    input.maxDistance = event->maxDistance;
    input.time = event->time;
    input.interval = event->interval;
    // The span borrows the event's copy, so the event must stay alive and unchanged until handle
    // returns.
    input.boundaries = event->boundaries != nullptr
                           ? std::span<const uint32_t>(event->boundaries, event->boundaryCount)
                           : zaririrovi::defaultWordBoundaries();
    std::memcpy(input.modeMap, event->modeMap, sizeof input.modeMap);
    input.rectangle = event->rectangle;
    if (event->geometry) {
        const TesseltGestureGeometry& g = *event->geometry;
        input.geometry = zaririrovi::GestureGeometry{g.columns, g.cell_width, g.left_padding,
                                                     g.surface_height};
    }
    if (event->viewportCell) {
        input.viewportCell = zaririrovi::Point{zaririrovi::PointTag::viewport,
                                               event->viewportCell->x, event->viewportCell->y};
    }
    // The anchor lives on one terminal: the gesture is (re)bound before a press places it, and
    // on any other terminal it has no anchor.
    if (input.kind == GestureKind::press) {
        // Without a registration, the terminal could not detach the gesture when it is freed, so a
        // press that fails to bind places no anchor.
        if (bind(gesture, terminal) != TESSELT_SUCCESS) return TESSELT_OUT_OF_MEMORY;
    } else if (gesture->terminal != terminal) {
        // Incomplete events are still told apart on a terminal the gesture is not bound to. A drag
        // with cell and geometry gives TESSELT_NO_VALUE; without geometry it gives
        // TESSELT_INVALID_VALUE. Kinds other than drag and tick count as complete.
        const bool complete =
            (input.kind != GestureKind::drag || (input.cell && input.geometry)) &&
            (input.kind != GestureKind::autoscrollTick || (input.viewportCell && input.geometry));
        return complete ? TESSELT_NO_VALUE : TESSELT_INVALID_VALUE;
    }
    zaririrovi::Selection selection;
    // The scroll counters are the ones that selecting a search match raises, so the gesture is
    // given the scrolls made outside it.
    switch (gesture->gesture.handle(core, input, selection, terminal->viewportScrolls)) {
        case GestureOutcome::selection:
            // A host that passes null for out still has the gesture advanced and gets
            // TESSELT_SUCCESS.
            if (out != nullptr) *out = zaririrovi::cSelection(selection);
            return TESSELT_SUCCESS;
        case GestureOutcome::none:
            return TESSELT_NO_VALUE;
        case GestureOutcome::invalid:
            return TESSELT_INVALID_VALUE;
        case GestureOutcome::outOfMemory:
            return TESSELT_OUT_OF_MEMORY;
    }
    // Reached only if handle returns a value outside the four outcomes named above.
    return TESSELT_INVALID_VALUE;
}
