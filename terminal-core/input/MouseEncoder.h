// Turns pointer events into the mouse reports the program asked for: filters what its tracking
// mode does not report, maps the position to a cell, drops repeated motion in one cell and writes
// the report in the chosen format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "input/MouseEvent.h"
#include "input/MouseGeometry.h"
#include "screen/InputReporting.h"

namespace zaririrovi {

// The highest values of the tracking and format enumerations the C interface accepts.
constexpr int32_t kLastMouseTrackingMode = 4;
constexpr int32_t kLastMouseFormat = 4;
// The bytes of the C interface's size struct: its size field and eight 32-bit values.
constexpr uint64_t kMouseSizeStructBytes = 40;

struct MouseEncodeResult {
    size_t length = 0;  // bytes of the report, 0 when the event is not reported
    bool fits = true;   // false: nothing was written, length is the room needed
};

class MouseEncoder {
  public:
    MouseTracking trackingMode() const { return mode_; }
    MouseFormat format() const { return format_; }
    const MouseGeometry& geometry() const { return geometry_; }

    // A change of mode or format forgets the last reported cell.
    void setTrackingMode(MouseTracking mode);
    void setFormat(MouseFormat format);
    // The mode and format the terminal holds (the host loads them before every event): only an
    // actual change forgets the last reported cell.
    void loadTerminalModes(MouseTracking mode, MouseFormat format);
    // Rejects (with a log line) a cell width or height of 0; an accepted size that differs from
    // the current one forgets the last cell.
    bool setGeometry(const MouseGeometry& geometry);
    void setButtonHeld(bool held) { buttonHeld_ = held; }
    // Turning tracking off forgets the last reported cell.
    void setTrackLastCell(bool track);
    // Logs a size struct whose declared size is too small or that is not zero past its fields.
    void logRejectedSizeStruct(uint64_t declaredSize) const;

    // Writes the report for the event into the buffer. When it does not fit, nothing is written,
    // the last reported cell stays as it was and the result gives the length needed.
    MouseEncodeResult encode(const MouseEvent& event, uint8_t* buffer, size_t capacity);

  private:
    bool reportedByMode(const MouseEvent& event) const;
    std::optional<unsigned> buttonCode(const MouseEvent& event) const;

    MouseTracking mode_ = MouseTracking::none;
    MouseFormat format_ = MouseFormat::x10;
    MouseGeometry geometry_;
    bool buttonHeld_ = false;
    bool trackLastCell_ = false;
    std::optional<MouseCell> lastCell_;
};

}  // namespace zaririrovi
