// The C entries of tracked pins: positions the core keeps on their content until the host frees
// them. A pin belongs to the screen slot and generation it was placed on; it is stale once that
// screen is gone, its row was discarded, or its terminal was freed.
#include "c-api/CPoint.h"
#include "c-api/CoreResult.h"
#include "c-api/TerminalHandle.h"
#include "c-api/TrackedPinObject.h"
#include "zaririrovi.h"

using zaririrovi::Pin;
using zaririrovi::Screen;

namespace {

// The screen the pin was placed on, when its terminal and that screen still exist.
Screen* pinScreen(const TesseltTrackedPinObject& pin) {
    if (pin.terminal == nullptr) return nullptr;
    return pin.terminal->liveScreen(pin.slot, pin.generation);
}

struct Placement {
    Pin* record = nullptr;
    uint32_t slot = 0;
    uint64_t generation = 0;
};

// Tracks a record at point on the terminal's active screen: -2 when the point does not
// resolve, -1 when the record cannot be had.
TesseltResult place(TesseltTerminalObject& terminal, const TesseltPoint& point, Placement& out) {
    const std::optional<zaririrovi::Point> at = zaririrovi::corePoint(point);
    if (!at) return TESSELT_INVALID_VALUE;
    zaririrovi::PageList& pages = terminal.terminal.screen().pages();
    const std::optional<Pin> pin = pages.pin(*at);
    if (!pin) return TESSELT_INVALID_VALUE;
    zaririrovi::Result<Pin*> record = pages.trackPin(*pin);
    if (!record) return zaririrovi::resultOf(record.error());
    out.record = *record;
    out.slot = terminal.activeSlot();
    out.generation = terminal.terminal.generation(out.slot);
    return TESSELT_SUCCESS;
}

}  // namespace

TesseltResult tesselt_tracked_pin_new(TesseltTerminal terminal, TesseltPoint point,
                                      TesseltTrackedPin* out) noexcept {
    if (terminal == nullptr || out == nullptr) return TESSELT_INVALID_VALUE;
    *out = nullptr;
    Placement placed;
    if (TesseltResult result = place(*terminal, point, placed); result != TESSELT_SUCCESS) {
        return result;
    }
    zaririrovi::PageList& pages = terminal->terminal.screen().pages();
    TesseltTrackedPinObject* handle = nullptr;
    if (zaririrovi::createHostObject(terminal->allocator, &handle) != TESSELT_SUCCESS) {
        pages.untrackPin(placed.record);
        return TESSELT_OUT_OF_MEMORY;
    }
    if (!terminal->pins.insert(handle)) {
        pages.untrackPin(placed.record);
        zaririrovi::destroyHostObject(handle);
        return TESSELT_OUT_OF_MEMORY;
    }
    handle->terminal = terminal;
    handle->record = placed.record;
    handle->slot = placed.slot;
    handle->generation = placed.generation;
    *out = handle;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_tracked_pin_set(TesseltTrackedPin pin, TesseltTerminal terminal,
                                      TesseltPoint point) noexcept {
    if (pin == nullptr || terminal == nullptr || pin->terminal != terminal) {
        return TESSELT_INVALID_VALUE;
    }
    Placement placed;
    if (TesseltResult result = place(*terminal, point, placed); result != TESSELT_SUCCESS) {
        return result;
    }
    if (Screen* old = pinScreen(*pin)) old->pages().untrackPin(pin->record);
    pin->record = placed.record;
    pin->slot = placed.slot;
    pin->generation = placed.generation;
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_tracked_pin_point(TesseltTrackedPin pin, TesseltPointTag tag,
                                        TesseltPointCoordinate* out) noexcept {
    if (pin == nullptr || !zaririrovi::validPointTag(tag)) return TESSELT_INVALID_VALUE;
    Screen* screen = pinScreen(*pin);
    if (screen == nullptr || pin->record->garbage) return TESSELT_NO_VALUE;
    const std::optional<zaririrovi::Point> point =
        screen->pages().pointFromPin(static_cast<zaririrovi::PointTag>(tag), *pin->record);
    if (!point) return TESSELT_NO_VALUE;
    if (out != nullptr) *out = zaririrovi::cCoordinate(*point);
    return TESSELT_SUCCESS;
}

bool tesselt_tracked_pin_is_valid(TesseltTrackedPin pin) noexcept {
    if (pin == nullptr) return false;
    const Screen* screen = pinScreen(*pin);
    return screen != nullptr && !pin->record->garbage;
}

void tesselt_tracked_pin_free(TesseltTrackedPin pin) noexcept {
    if (pin == nullptr) return;
    if (pin->terminal != nullptr) {
        pin->terminal->pins.remove(pin);
        if (Screen* screen = pinScreen(*pin)) screen->pages().untrackPin(pin->record);
    }
    zaririrovi::destroyHostObject(pin);
}
