// Mouse reports: the core encoder loaded from the terminal's modes under the core lock, the
// bytes written to the program after it.
#include "TermEngine/mouse/MouseReporter.h"

namespace TermEngine {

MouseReporter::MouseReporter(std::shared_ptr<const void> owner, EngineCore& core, Write write)
    : owner_(std::move(owner)), core_(core), write_(std::move(write)) {
    if (tesselt_mouse_encoder_new(nullptr, &encoder_) != 0 || encoder_ == nullptr) {
        throw EngineError(TESSELT_OUT_OF_MEMORY);
    }
    if (tesselt_mouse_event_new(nullptr, &event_) != 0 || event_ == nullptr) {
        // The destructor does not run when a constructor throws, so the encoder made above must be
        // freed by hand.
        tesselt_mouse_encoder_free(encoder_);
        throw EngineError(TESSELT_OUT_OF_MEMORY);
    }
}

std::uint32_t MouseReporter::trackingModes() const {
    // A mode's position in this list is its bit in the result. With only 1000 and 1006 on, bits 1
    // and 5 are set, which gives 34. A mode the core has no value for counts as off.
    static constexpr std::uint16_t kModes[] = {9, 1000, 1002, 1003, 1005, 1006, 1015, 1016};
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        if (core_.modeValue(kModes[i]).value_or(false)) bits |= 1u << i;
    }
    return bits;
}

bool MouseReporter::loadGeometry(const Geometry& geometry) {
    TesseltMouseEncoderSize size{};
    // The structure carries its own size, the usual way for a C interface to tell which fields the
    // caller knows.
    size.size = sizeof size;
    size.screen_width = geometry.screenWidth;
    size.screen_height = geometry.screenHeight;
    // The core refuses zero cell sizes.
    size.cell_width = std::max<std::uint32_t>(1, geometry.cellWidth);
    size.cell_height = std::max<std::uint32_t>(1, geometry.cellHeight);
    size.padding_top = geometry.paddingTop;
    size.padding_bottom = geometry.paddingBottom;
    size.padding_right = geometry.paddingRight;
    size.padding_left = geometry.paddingLeft;
    if (tesselt_mouse_encoder_set(encoder_, TESSELT_MOUSE_ENCODER_OPT_SIZE, &size) != 0)
        return false;
    // Recorded only after the core took the values, so a refused geometry still differs at the
    // next report and is loaded again.
    loadedGeometry_ = geometry;
    return true;
}

MouseReporter::~MouseReporter() {
    tesselt_mouse_event_free(event_);
    tesselt_mouse_encoder_free(encoder_);
}

bool MouseReporter::report(Action action, Button button, double x, double y, std::uint16_t mods,
                           bool buttonHeld, const Geometry& geometry) {
    // Lives outside the locked call because the encoded bytes must outlast it; only their count is
    // returned from there.
    std::uint8_t buffer[kReportCapacity];
    const std::size_t length = core_.locked([&]() -> std::size_t {
        // A setting the core refuses sends no report: one encoded from stale settings would
        // tell the program a wrong button or place. What was not loaded is retried next time.
        const std::uint32_t modes = trackingModes();
        // The encoder is reloaded from the terminal only when the mask differs from the last one
        // loaded, which spares the reload on a stream of motion events.
        if (loadedModes_ != modes) {
            if (tesselt_mouse_encoder_set_from_terminal(encoder_, core_.terminal()) != 0) return 0;
            loadedModes_ = modes;
        }
        if (loadedGeometry_ != geometry && !loadGeometry(geometry)) return 0;
        const bool held = buttonHeld;
        const bool trackLastCell = true;
        const auto setButton = [&] {
            // The event object is reused for every report, so having no button must be set
            // explicitly, or the button of the previous report would remain.
            return button == Button::none ? tesselt_mouse_event_clear_button(event_)
                                          : tesselt_mouse_event_set_button(
                                                event_, static_cast<TesseltMouseButton>(button));
        };
        // The chain stops at the first refusal and may leave the event half updated. That does not
        // carry over, since each report sets all of these values again before it encodes.
        const bool loaded =
            tesselt_mouse_encoder_set(encoder_, TESSELT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED,
                                      &held) == 0 &&
            tesselt_mouse_encoder_set(encoder_, TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL,
                                      &trackLastCell) == 0 &&
            tesselt_mouse_event_set_action(event_, static_cast<TesseltMouseAction>(action)) == 0 &&
            setButton() == 0 && tesselt_mouse_event_set_mods(event_, mods) == 0 &&
            tesselt_mouse_event_set_position(
                event_, TesseltMousePosition{static_cast<float>(x), static_cast<float>(y)}) == 0;
        if (!loaded) return 0;
        std::size_t written = 0;
        if (tesselt_mouse_encoder_encode(encoder_, event_, buffer, sizeof buffer, &written) != 0)
            return 0;
        return written;
    });
    // Zero covers a refused setting, a failed encoding and an event for which the encoder wrote no
    // bytes. The caller gets false for each, and nothing is written.
    if (length == 0) return false;
    // Called after the lock is released, so a slow write does not hold up the core. The span
    // points into this function's stack buffer, so the callee must use or copy the bytes before it
    // returns. True means the bytes were handed over, not that the program received them.
    write_(std::span<const std::uint8_t>(buffer, length));
    return true;
}

}  // namespace TermEngine
