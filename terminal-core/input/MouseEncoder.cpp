/*
 * Turns one pointer event into a mouse report, or into nothing. encode filters by tracking mode,
 * position and repeated cell, computes the button code, builds the report in a local buffer and
 * copies it out only when it fits whole. The last reported cell links one call to the next: it is
 * stored after a successful copy and cleared when mode, format or geometry change, so a call that
 * lacked room can be repeated with a larger buffer. With the default mode, none, no event is
 * reported.
 */
#include "input/MouseEncoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/CoreLog.h"
#include "input/KeyEvent.h"
#include "input/KeyText.h"

namespace zaririrovi {

namespace {

constexpr std::string_view kMouseScope = "mouse_encode";
constexpr uint32_t kX10LastCoordinate = 222;  // 222 + 33 is the largest byte
constexpr char kX10TooFar[] = "X10 mouse format can only encode X/Y up to 223";
constexpr char kInvalidSize[] = "set invalid size values (cell width and height must be non-zero)";

// A report is at most ESC [< code ; -2147483648 ; -2147483648 M: well under 64 bytes.
class ReportBuffer {
  public:
    // Does not check the room left and relies on the length limit above; a longer format needs a
    // larger array.
    void put(std::string_view bytes) {
        std::memcpy(bytes_.data() + length_, bytes.data(), bytes.size());
        length_ += bytes.size();
    }
    void put(char byte) { bytes_[length_++] = byte; }
    template <typename Number>
    void putDecimal(Number value) {
        length_ = static_cast<size_t>(
            std::to_chars(bytes_.data() + length_, bytes_.data() + bytes_.size(), value).ptr -
            bytes_.data());
    }
    // False when the value is no Unicode scalar UTF-8 can carry.
    bool putUtf8(uint64_t value) {
        // Tested before the cast, which would cut a 64-bit value to 32 bits and could turn it into
        // a valid codepoint.
        if (value > 0x10FFFF) return false;
        const size_t written = encodeKeyUtf8(static_cast<char32_t>(value), bytes_.data() + length_);
        length_ += written;
        // Zero bytes means a surrogate: column 55263 + 33 is 0xD800, for instance.
        return written != 0;
    }
    std::string_view view() const { return {bytes_.data(), length_}; }

  private:
    std::array<char, 64> bytes_{};
    size_t length_ = 0;
};

// Pixels for the SGR-pixels format: to the nearest integer, halves away from zero.
int32_t pixelCoordinate(double value) {
    // Clamped before the cast, because converting a double outside the int32_t range is undefined.
    // NaN would pass through the clamp; encode returns before it gets here.
    constexpr double low = std::numeric_limits<int32_t>::min();
    constexpr double high = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::round(std::clamp(value, low, high)));
}

}  // namespace

void MouseEncoder::setTrackingMode(MouseTracking mode) {
    if (mode != mode_) lastCell_.reset();
    mode_ = mode;
}

void MouseEncoder::setFormat(MouseFormat format) {
    if (format != format_) lastCell_.reset();
    format_ = format;
}

void MouseEncoder::loadTerminalModes(MouseTracking mode, MouseFormat format) {
    setTrackingMode(mode);
    setFormat(format);
}

bool MouseEncoder::setGeometry(const MouseGeometry& geometry) {
    // A rejected size leaves both the current geometry and the last cell as they were.
    if (geometry.cellWidth == 0 || geometry.cellHeight == 0) {
        logMessage(LogLevel::warning, kMouseScope, kInvalidSize);
        return false;
    }
    if (!(geometry == geometry_)) lastCell_.reset();
    geometry_ = geometry;
    return true;
}

void MouseEncoder::setTrackLastCell(bool track) {
    trackLastCell_ = track;
    if (!track) lastCell_.reset();
}

void MouseEncoder::logRejectedSizeStruct(uint64_t declaredSize) const {
    logMessage(LogLevel::warning, kMouseScope, "set size struct rejected size=", declaredSize,
               " expected=", kMouseSizeStructBytes);
}

bool MouseEncoder::reportedByMode(const MouseEvent& event) const {
    switch (mode_) {
        case MouseTracking::none:
            return false;
        case MouseTracking::x10:
            // This mode reports presses of buttons 1 to 3 and nothing else: no releases, motion or
            // wheel.
            return event.action == MouseAction::press && event.button && *event.button >= 1 &&
                   *event.button <= 3;
        case MouseTracking::normal:
            return event.action != MouseAction::motion;
        case MouseTracking::buttonEvent:
            // Motion counts here only when the event itself names a button; the held flag plays no
            // part in this test.
            return event.button.has_value();
        case MouseTracking::anyEvent:
            return true;
    }
    return false;
}

std::optional<unsigned> MouseEncoder::buttonCode(const MouseEvent& event) const {
    // Indexed by button number: buttons 2 and 3 map to 2 and 1, and 4 to 7 start at 64. Buttons
    // marked -1 or past the end have no code, and encode then drops the event.
    static constexpr std::array<int, 12> codes = {-1, 0, 2, 1, 64, 65, 66, 67, 128, 129, -1, -1};
    // 3 stands for no button. It also stays for releases in the formats that have no separate
    // release ending, so those do not tell which button was let go.
    unsigned code = 3;
    if (event.button) {
        if (*event.button >= codes.size() || codes[*event.button] < 0) return std::nullopt;
        const bool releaseAsThree = event.action == MouseAction::release &&
                                    (format_ == MouseFormat::x10 || format_ == MouseFormat::utf8 ||
                                     format_ == MouseFormat::urxvt);
        if (!releaseAsThree) code = static_cast<unsigned>(codes[*event.button]);
    }
    if (mode_ != MouseTracking::x10) {
        if (event.mods & KeyMods::Shift) code += 4;
        if (event.mods & KeyMods::Alt) code += 8;
        if (event.mods & KeyMods::Control) code += 16;
    }
    // Dragging button 1 with shift held gives 0 + 4 + 32 = 36.
    if (event.action == MouseAction::motion) code += 32;
    return code;
}

MouseEncodeResult MouseEncoder::encode(const MouseEvent& event, uint8_t* buffer, size_t capacity) {
    if (!reportedByMode(event)) return {};
    const double x = event.x, y = event.y;
    if (std::isnan(x) || std::isnan(y)) return {};  // no position at all
    // A drag that leaves the area is still reported while a button is held, in the two modes that
    // report motion.
    const bool heldOutside =
        buttonHeld_ && (mode_ == MouseTracking::buttonEvent || mode_ == MouseTracking::anyEvent);
    // A release passes wherever it happens, so a program that saw the press also learns of its
    // end.
    if (event.action != MouseAction::release && !geometry_.contains(x, y) && !heldOutside) {
        return {};
    }

    const MouseCell cell = geometry_.cellAt(x, y);
    // Pixel reports can differ within one cell, so the cell comparison would lose real movement
    // there.
    const bool deduplicate = trackLastCell_ && format_ != MouseFormat::sgrPixels;
    // Only motion is dropped; a press or release in the same cell is always news to the program.
    if (deduplicate && event.action == MouseAction::motion && lastCell_ == cell) return {};

    const auto code = buttonCode(event);
    if (!code) return {};

    ReportBuffer report;
    const char final = event.action == MouseAction::release ? 'm' : 'M';
    switch (format_) {
        case MouseFormat::x10:
            // Cell indexes start at 0, so 223 + 33 = 256 would no longer fit in one byte.
            if (cell.column > kX10LastCoordinate || cell.row > kX10LastCoordinate) {
                logMessage(LogLevel::info, kMouseScope, kX10TooFar);
                return {};
            }
            report.put("\x1b[M");
            report.put(static_cast<char>(*code + 32));
            // 32 lifts the value out of the control characters and 1 makes it one-based: column 0
            // is sent as byte 33.
            report.put(static_cast<char>(cell.column + 33));
            report.put(static_cast<char>(cell.row + 33));
            break;
        case MouseFormat::utf8:
            report.put("\x1b[M");
            // A value UTF-8 cannot carry drops the whole report, never just one field.
            if (!report.putUtf8(*code + 32) || !report.putUtf8(uint64_t{cell.column} + 33) ||
                !report.putUtf8(uint64_t{cell.row} + 33)) {
                return {};
            }
            break;
        case MouseFormat::sgr:
            // A press of button 1 at column 4, row 9 gives ESC [<0;5;10M; its release ends in m
            // instead.
            report.put("\x1b[<");
            report.putDecimal(*code);
            report.put(';');
            report.putDecimal(uint64_t{cell.column} + 1);
            report.put(';');
            report.putDecimal(uint64_t{cell.row} + 1);
            report.put(final);
            break;
        case MouseFormat::urxvt:
            report.put("\x1b[");
            // The code keeps the offset of 32 although it is written in decimal. The ending is M
            // for releases too, which show as 3 + 32 = 35 without modifiers.
            report.putDecimal(*code + 32);
            report.put(';');
            report.putDecimal(uint64_t{cell.column} + 1);
            report.put(';');
            report.putDecimal(uint64_t{cell.row} + 1);
            report.put('M');
            break;
        case MouseFormat::sgrPixels:
            report.put("\x1b[<");
            report.putDecimal(*code);
            report.put(';');
            // Measured from the inner edge of the padding and not one-based, so positions left of
            // it or above it come out negative.
            report.putDecimal(pixelCoordinate(x - geometry_.paddingLeft));
            report.put(';');
            report.putDecimal(pixelCoordinate(y - geometry_.paddingTop));
            report.put(final);
            break;
    }

    const std::string_view bytes = report.view();
    // A null buffer asks for the length alone. Returning before lastCell_ is set keeps the
    // repeated call from being dropped as a duplicate.
    if (!buffer || bytes.size() > capacity) return {bytes.size(), false};
    std::memcpy(buffer, bytes.data(), bytes.size());
    // Presses and releases store their cell too, so motion that stays in the cell of a press is
    // not reported.
    if (deduplicate) lastCell_ = cell;
    return {bytes.size(), true};
}

}  // namespace zaririrovi
