// Mouse reports, byte for byte, for every tracking mode and report format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "input/MouseEncoder.h"
#include "support/KeyTestSupport.h"
#include "support/LogCapture.h"

namespace zaririrovi::test {
namespace {

using zaririrovi::testing::LogCapture;

// A std::string rather than a literal, so expected reports can be built with +, as in ESC +
// "[<0;5;3M".
const std::string ESC = "\x1b";

// An 800 x 600 surface of 10 x 20 pixel cells without padding: 80 columns, 30 rows.
MouseEncoder encoder(MouseTracking mode, MouseFormat format) {
    // This local hides the function's own name for the rest of the body. It is returned by value,
    // so each caller starts with an encoder whose last cell and button-held state are its own.
    MouseEncoder encoder;
    MouseGeometry geometry;
    geometry.screenWidth = 800;
    geometry.screenHeight = 600;
    geometry.cellWidth = 10;
    geometry.cellHeight = 20;
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
    // functions that return void.
    EXPECT_TRUE(encoder.setGeometry(geometry));
    encoder.setTrackingMode(mode);
    encoder.setFormat(format);
    return encoder;
}

// Builds an event from a zero-based cell, using a pixel inside that cell. Column 4, row 2 becomes
// x = 4 * 10 + 5 = 45 and y = 2 * 20 + 5 = 45, which the cell formats report one-based as 5;3. The
// arithmetic holds only for the 10 x 20 cells without padding that encoder() sets up. In the
// tables below, button 1 is left, 2 is right and 3 is middle; nullopt means that no button is
// involved.
MouseEvent at(MouseAction action, std::optional<uint32_t> button, uint32_t column, uint32_t row,
              uint16_t mods = 0) {
    MouseEvent event;
    event.action = action;
    event.button = button;
    event.x = static_cast<float>(column * 10 + 5);
    event.y = static_cast<float>(row * 20 + 5);
    event.mods = mods;
    return event;
}

// Returns the report as a string, where an empty string means the event is not reported. A dropped
// event must still count as fitting, with length 0. The call can change the encoder, since it may
// record the last cell, so the order of calls within a test matters.
std::string encode(MouseEncoder& encoder, const MouseEvent& event) {
    uint8_t buffer[64];
    const auto result = encoder.encode(event, buffer, sizeof buffer);
    EXPECT_TRUE(result.fits);
    return std::string(reinterpret_cast<char*>(buffer), result.length);
}

// Takes ints so that values above 127, such as 0xC3, can be listed directly; in a list of char
// they would be narrowing conversions where char is signed.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int value : values) out += static_cast<char>(value);
    return out;
}

constexpr auto Press = MouseAction::press;
constexpr auto Release = MouseAction::release;
constexpr auto Motion = MouseAction::motion;

// One event with its expected report in each tracking mode. The entries of expected are matched by
// index to the modes array in the test, so the two orders must change together. An empty string
// means no report.
struct ModeRow {
    const char* what;
    MouseEvent event;
    std::string expected[5];  // modes none, X10, normal, button, any (SGR format)
};

// The SGR code is a sum: left, middle and right are 0, 1 and 2, no button is 3, the wheel starts
// at 64 and button 8 at 128. Motion adds 32, Shift 4, Alt 8 and Control 16. Shift motion without a
// button is therefore 3 + 32 + 4 = 39. X10 mode reports just the presses of the three main buttons
// and leaves out modifiers; normal adds releases, the wheel and buttons 8 and 9; button mode adds
// motion with a button; any mode adds motion without one.
TEST(MouseEncoder, TrackingModesFilterEvents) {
    // Adds 4 + 8 + 16 = 28 to the button code in the modes that report modifiers.
    const uint16_t shiftAltControl = KeyMods::Shift | KeyMods::Alt | KeyMods::Control;
    const ModeRow rows[] = {
        {"left press",
         at(Press, 1, 4, 2),
         {"", ESC + "[<0;5;3M", ESC + "[<0;5;3M", ESC + "[<0;5;3M", ESC + "[<0;5;3M"}},
        {"middle press",
         at(Press, 3, 4, 2),
         {"", ESC + "[<1;5;3M", ESC + "[<1;5;3M", ESC + "[<1;5;3M", ESC + "[<1;5;3M"}},
        {"right press",
         at(Press, 2, 4, 2),
         {"", ESC + "[<2;5;3M", ESC + "[<2;5;3M", ESC + "[<2;5;3M", ESC + "[<2;5;3M"}},
        {"left release",
         at(Release, 1, 4, 2),
         {"", "", ESC + "[<0;5;3m", ESC + "[<0;5;3m", ESC + "[<0;5;3m"}},
        {"motion with left",
         at(Motion, 1, 4, 2),
         {"", "", "", ESC + "[<32;5;3M", ESC + "[<32;5;3M"}},
        {"motion without button",
         at(Motion, std::nullopt, 4, 2),
         {"", "", "", "", ESC + "[<35;5;3M"}},
        {"press without button",
         at(Press, std::nullopt, 4, 2),
         {"", "", ESC + "[<3;5;3M", "", ESC + "[<3;5;3M"}},
        {"wheel up",
         at(Press, 4, 4, 2),
         {"", "", ESC + "[<64;5;3M", ESC + "[<64;5;3M", ESC + "[<64;5;3M"}},
        {"wheel down",
         at(Press, 5, 4, 2),
         {"", "", ESC + "[<65;5;3M", ESC + "[<65;5;3M", ESC + "[<65;5;3M"}},
        {"wheel left",
         at(Press, 6, 4, 2),
         {"", "", ESC + "[<66;5;3M", ESC + "[<66;5;3M", ESC + "[<66;5;3M"}},
        {"wheel right",
         at(Press, 7, 4, 2),
         {"", "", ESC + "[<67;5;3M", ESC + "[<67;5;3M", ESC + "[<67;5;3M"}},
        {"button 8",
         at(Press, 8, 4, 2),
         {"", "", ESC + "[<128;5;3M", ESC + "[<128;5;3M", ESC + "[<128;5;3M"}},
        {"button 9",
         at(Press, 9, 4, 2),
         {"", "", ESC + "[<129;5;3M", ESC + "[<129;5;3M", ESC + "[<129;5;3M"}},
        {"button 10 is not reported", at(Press, 10, 4, 2), {"", "", "", "", ""}},
        {"button 11 is not reported", at(Press, 11, 4, 2), {"", "", "", "", ""}},
        {"button 0 is not reported", at(Press, 0, 4, 2), {"", "", "", "", ""}},
        {"modifiers",
         at(Press, 1, 4, 2, shiftAltControl),
         {"", ESC + "[<0;5;3M", ESC + "[<28;5;3M", ESC + "[<28;5;3M", ESC + "[<28;5;3M"}},
        {"shift motion without button",
         at(Motion, std::nullopt, 4, 2, KeyMods::Shift),
         {"", "", "", "", ESC + "[<39;5;3M"}},
        {"super is not reported",
         at(Press, 1, 4, 2, KeyMods::Super),
         {"", ESC + "[<0;5;3M", ESC + "[<0;5;3M", ESC + "[<0;5;3M", ESC + "[<0;5;3M"}},
    };
    const MouseTracking modes[] = {MouseTracking::none, MouseTracking::x10,
                                       MouseTracking::normal, MouseTracking::buttonEvent,
                                       MouseTracking::anyEvent};
    for (const auto& row : rows) {
        for (int mode = 0; mode < 5; ++mode) {
            // A new encoder for each pair, so no state from one row or mode can affect the next.
            auto mouse = encoder(modes[mode], MouseFormat::sgr);
            EXPECT_EQ(readable(encode(mouse, row.event)), readable(row.expected[mode]))
                << row.what << " in mode " << mode;
        }
    }
}

// One event with its expected report in each format, matched by index to the formats array in the
// test.
struct FormatRow {
    const char* what;
    MouseEvent event;
    std::string expected[5];  // formats X10, UTF-8, SGR, urxvt, SGR pixels (mode any)
};

// X10 and UTF-8 add 32 to the button code and to each one-based coordinate: a left press at cell
// 4,2 gives 0 + 32, 5 + 32 and 3 + 32. urxvt adds 32 to the code alone and writes decimals. These
// three replace the button by 3 on release, giving 35, while SGR keeps the button and ends in m
// instead of M. Control with wheel down is 65 + 16 = 81 in SGR and 113 elsewhere. Button 9 motion
// is 129 + 32 + 32 = 193, a single byte in X10 but the pair C3 81 in UTF-8.
TEST(MouseEncoder, ReportFormats) {
    const FormatRow rows[] = {
        {"left press",
         at(Press, 1, 4, 2),
         {ESC + "[M" + bytes({32, 37, 35}), ESC + "[M" + bytes({32, 37, 35}), ESC + "[<0;5;3M",
          ESC + "[32;5;3M", ESC + "[<0;45;45M"}},
        {"left release",
         at(Release, 1, 4, 2),
         {ESC + "[M" + bytes({35, 37, 35}), ESC + "[M" + bytes({35, 37, 35}), ESC + "[<0;5;3m",
          ESC + "[35;5;3M", ESC + "[<0;45;45m"}},
        {"right release",
         at(Release, 2, 0, 0),
         {ESC + "[M" + bytes({35, 33, 33}), ESC + "[M" + bytes({35, 33, 33}), ESC + "[<2;1;1m",
          ESC + "[35;1;1M", ESC + "[<2;5;5m"}},
        {"shift motion without button",
         at(Motion, std::nullopt, 4, 2, KeyMods::Shift),
         {ESC + "[M" + bytes({71, 37, 35}), ESC + "[M" + bytes({71, 37, 35}), ESC + "[<39;5;3M",
          ESC + "[71;5;3M", ESC + "[<39;45;45M"}},
        {"control wheel down",
         at(Press, 5, 79, 29, KeyMods::Control),
         {ESC + "[M" + bytes({113, 112, 62}), ESC + "[M" + bytes({113, 112, 62}),
          ESC + "[<81;80;30M", ESC + "[113;80;30M", ESC + "[<81;795;585M"}},
        {"button 9 motion",
         at(Motion, 9, 1, 1),
         {ESC + "[M" + bytes({193, 34, 34}), ESC + "[M" + bytes({0xC3, 0x81, 34, 34}),
          ESC + "[<161;2;2M", ESC + "[193;2;2M", ESC + "[<161;15;25M"}},
    };
    const MouseFormat formats[] = {MouseFormat::x10, MouseFormat::utf8, MouseFormat::sgr,
                                   MouseFormat::urxvt, MouseFormat::sgrPixels};
    for (const auto& row : rows) {
        for (int format = 0; format < 5; ++format) {
            // Any-event tracking lets every row through, so the rows differ by format and not by
            // filtering.
            auto mouse = encoder(MouseTracking::anyEvent, formats[format]);
            EXPECT_EQ(readable(encode(mouse, row.event)), readable(row.expected[format]))
                << row.what << " in format " << format;
        }
    }
}

// Each coordinate is one byte holding the one-based position plus 32, so the largest is 255 - 32 =
// 223. Zero-based column 222 is the last that can be sent.
TEST(MouseEncoder, X10CoordinatesStopAt223WithALogLine) {
    auto mouse = encoder(MouseTracking::normal, MouseFormat::x10);
    // Keeps the 10 x 20 cells and enlarges the surface to 300 x 300 cells. Cell 223 then lies
    // inside it on both axes, so the reports below are dropped because of the format and not
    // because of the position.
    MouseGeometry wide = mouse.geometry();
    wide.screenWidth = 3000;
    wide.screenHeight = 6000;
    ASSERT_TRUE(mouse.setGeometry(wide));
    LogCapture capture;
    // A reference, so it also shows the lines captured by later calls.
    const auto& log = capture.entries;

    EXPECT_EQ(readable(encode(mouse, at(Press, 1, 222, 0))),
              readable(ESC + "[M" + bytes({32, 255, 33})));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(encode(mouse, at(Press, 1, 223, 0)), "");
    EXPECT_EQ(encode(mouse, at(Press, 1, 0, 223)), "");
    // One line for each dropped report. The assertion is fatal because the checks below index into
    // the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 2);
    EXPECT_EQ(log[0].scope, "mouse_encode");
    EXPECT_EQ(log[0].message, "X10 mouse format can only encode X/Y up to 223");
}

// The number sent is the zero-based column plus 33: one for the one-based position and 32 for the
// offset. Column 94 gives 127, the last one-byte character, and column 95 gives 128, the first
// that needs two. The rows sit on both sides of each change in length and of the surrogate range.
TEST(MouseEncoder, Utf8CoordinatesGrowToMultiByteCharacters) {
    auto mouse = encoder(MouseTracking::normal, MouseFormat::utf8);
    MouseGeometry wide;
    wide.screenWidth = 100000;
    wide.screenHeight = 100;
    // With one-pixel cells the column equals the whole part of x, so large columns need no large
    // pixel positions.
    wide.cellWidth = 1;
    wide.cellHeight = 1;
    ASSERT_TRUE(mouse.setGeometry(wide));
    // The action keeps its default, which acts as a press: the expected code byte is 32, whereas a
    // release would give 35. The added 0.5 puts the point in the middle of its one-pixel cell.
    const auto pressAtColumn = [](uint32_t column) {
        MouseEvent event;
        event.button = 1;
        event.x = static_cast<float>(column) + 0.5f;
        event.y = 0.5f;
        return event;
    };
    struct Row {
        uint32_t column;
        std::string encoded;
    };
    const Row rows[] = {
        {94, bytes({127})},                        // 127: one byte
        {95, bytes({0xC2, 0x80})},                 // 128: two bytes
        {2014, bytes({0xDF, 0xBF})},               // 2047
        {2015, bytes({0xE0, 0xA0, 0x80})},         // 2048: three bytes
        {55262, bytes({0xED, 0x9F, 0xBF})},        // U+D7FF, just below the surrogates
        {57311, bytes({0xEE, 0x80, 0x80})},        // U+E000, just above them
        {65502, bytes({0xEF, 0xBF, 0xBF})},        // U+FFFF
        {65503, bytes({0xF0, 0x90, 0x80, 0x80})},  // U+10000: four bytes
    };
    for (const auto& row : rows) {
        // The column varies in length between two fixed bytes: 32 for a left press and 33 for row
        // 0.
        EXPECT_EQ(readable(encode(mouse, pressAtColumn(row.column))),
                  readable(ESC + "[M" + bytes({32}) + row.encoded + bytes({33})))
            << "column " << row.column;
    }
}

// U+D800 to U+DFFF have no valid UTF-8 form, so such a coordinate cannot be sent. Nothing at all
// may be written, as a partial report would leave the reader waiting for the missing bytes.
TEST(MouseEncoder, Utf8CoordinateInTheSurrogatesDropsTheWholeReport) {
    auto mouse = encoder(MouseTracking::normal, MouseFormat::utf8);
    MouseGeometry wide;
    wide.screenWidth = 100000;
    wide.screenHeight = 100000;
    wide.cellWidth = 1;
    wide.cellHeight = 1;
    ASSERT_TRUE(mouse.setGeometry(wide));
    for (uint32_t value : {0xD800u, 0xDBFFu, 0xDFFFu}) {
        MouseEvent column;
        column.button = 1;
        // Undoes the offset of 33, so the encoded number is exactly value: 0xD800 is 55296, which
        // comes from column 55263.
        column.x = static_cast<float>(value - 33) + 0.5f;
        column.y = 0.5f;
        EXPECT_EQ(encode(mouse, column), "") << "column value " << value;
        // The same number on the other axis, with a valid column. This shows that the row is
        // checked too, although the code and column before it could be encoded.
        MouseEvent row = column;
        row.x = 0.5f;
        row.y = column.x;
        EXPECT_EQ(encode(mouse, row), "") << "row value " << value;
    }
}

// Unicode ends at U+10FFFF, which is 1114111. With one-pixel cells, x = 2000000 gives 2000033,
// beyond that end. The surface is made wide enough that the point still lies inside it.
TEST(MouseEncoder, Utf8CoordinateBeyondUnicodeDropsTheWholeReport) {
    auto mouse = encoder(MouseTracking::normal, MouseFormat::utf8);
    MouseGeometry huge;
    huge.screenWidth = 4000000000u;
    huge.screenHeight = 100;
    ASSERT_TRUE(mouse.setGeometry(huge));
    MouseEvent event;
    event.button = 1;
    event.x = 2000000.0f;
    event.y = 0.5f;
    EXPECT_EQ(encode(mouse, event), "");
}

TEST(MouseEncoder, RepeatedMotionInOneCellIsDroppedWhileTracking) {
    auto mouse = encoder(MouseTracking::anyEvent, MouseFormat::sgr);
    // Dropping repeated motion is off until it is asked for here.
    mouse.setTrackLastCell(true);
    auto motion = at(Motion, std::nullopt, 3, 3);
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;4;4M");
    motion.x += 2;  // same cell
    EXPECT_EQ(encode(mouse, motion), "");
    EXPECT_EQ(encode(mouse, at(Press, 1, 3, 3)), ESC + "[<0;4;4M");  // presses always report
    EXPECT_EQ(encode(mouse, at(Motion, 1, 3, 3)), "");               // and record the cell
    EXPECT_EQ(encode(mouse, at(Motion, 1, 4, 3)), ESC + "[<32;5;4M");

    // Each of these forgets the last cell.
    const std::function<void(MouseEncoder&)> forgets[] = {
        [](MouseEncoder& m) { m.setTrackingMode(MouseTracking::buttonEvent); },
        [](MouseEncoder& m) { m.setFormat(MouseFormat::urxvt); },
        [](MouseEncoder& m) {
            MouseGeometry other = m.geometry();
            // One more pixel of padding moves x from 35 to 34 within the grid, which is still
            // column 3. The motion is thus reported again because the cell was forgotten, not
            // because it changed.
            other.paddingLeft += 1;
            m.setGeometry(other);
        },
        [](MouseEncoder& m) {
            m.setTrackLastCell(false);
            m.setTrackLastCell(true);
        },
        [](MouseEncoder& m) { m.loadTerminalModes(MouseTracking::buttonEvent, m.format()); },
        [](MouseEncoder& m) { m.loadTerminalModes(m.trackingMode(), MouseFormat::urxvt); },
    };
    // The motions carry button 1 because two of the changes switch to button mode, which would
    // drop motion without a button whatever the last cell was.
    for (const auto& forget : forgets) {
        auto m = encoder(MouseTracking::anyEvent, MouseFormat::sgr);
        m.setTrackLastCell(true);
        ASSERT_NE(encode(m, at(Motion, 1, 3, 3)), "");
        // Proves that the cell was recorded; without this, the report after forget would show
        // nothing.
        ASSERT_EQ(encode(m, at(Motion, 1, 3, 3)), "");
        forget(m);
        EXPECT_NE(encode(m, at(Motion, 1, 3, 3)), "");
    }
    // Setting the same mode or format again keeps it.
    auto same = encoder(MouseTracking::anyEvent, MouseFormat::sgr);
    same.setTrackLastCell(true);
    ASSERT_NE(encode(same, at(Motion, 1, 3, 3)), "");
    same.setTrackingMode(MouseTracking::anyEvent);
    same.setFormat(MouseFormat::sgr);
    EXPECT_EQ(encode(same, at(Motion, 1, 3, 3)), "");
    // So does loading the same modes and size again, as a host does before every event.
    same.loadTerminalModes(MouseTracking::anyEvent, MouseFormat::sgr);
    ASSERT_TRUE(same.setGeometry(same.geometry()));
    EXPECT_EQ(encode(same, at(Motion, 1, 3, 3)), "");
}

// Repeats are not dropped here even with last-cell tracking on, since this format reports pixels
// and a pointer can move while staying in one cell. Cell 3,3 is at pixel 3 * 10 + 5 = 35 and 3 *
// 20 + 5 = 65.
TEST(MouseEncoder, PixelFormatReportsEveryMotion) {
    auto mouse = encoder(MouseTracking::anyEvent, MouseFormat::sgrPixels);
    mouse.setTrackLastCell(true);
    auto motion = at(Motion, std::nullopt, 3, 3);
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;35;65M");
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;35;65M");
}

// The counterpart of the repeated-motion test: setTrackLastCell is not called, so the second,
// identical motion is sent as well.
TEST(MouseEncoder, WithoutTrackingEveryMotionIsReported) {
    auto mouse = encoder(MouseTracking::anyEvent, MouseFormat::sgr);
    auto motion = at(Motion, std::nullopt, 3, 3);
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;4;4M");
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;4;4M");
}

// When the buffer is too small, length is the size the whole report needs, here 12 bytes, so a
// caller can provide that much and try again. The failed call must not record the cell, or the
// retry would be dropped as repeated motion and the report lost.
TEST(MouseEncoder, ShortBufferReportsTheLengthAndKeepsTheLastCell) {
    auto mouse = encoder(MouseTracking::anyEvent, MouseFormat::sgr);
    mouse.setTrackLastCell(true);
    const auto motion = at(Motion, std::nullopt, 10, 10);
    uint8_t small[3];
    const auto result = mouse.encode(motion, small, sizeof small);
    EXPECT_FALSE(result.fits);
    EXPECT_EQ(result.length, (ESC + "[<35;11;11M").size());
    // A null buffer of size 0 is accepted as a way to measure the report.
    const auto measured = mouse.encode(motion, nullptr, 0);
    EXPECT_FALSE(measured.fits);
    EXPECT_EQ(measured.length, result.length);
    EXPECT_EQ(encode(mouse, motion), ESC + "[<35;11;11M");  // the cell was not recorded
}

TEST(MouseEncoder, PositionsOutsideTheSurface) {
    auto normal = encoder(MouseTracking::normal, MouseFormat::sgr);
    MouseEvent outside;
    outside.button = 1;
    outside.x = -1;
    outside.y = 10;
    EXPECT_EQ(encode(normal, outside), "");
    outside.x = 801;  // beyond the width
    EXPECT_EQ(encode(normal, outside), "");
    // 800 / 10 would be column 80, one past the end, so it is limited to 79 and reported as 80.
    outside.x = 800;  // on the edge: the last column
    EXPECT_EQ(encode(normal, outside), ESC + "[<0;80;1M");
    outside.x = 10;
    outside.y = 601;
    EXPECT_EQ(encode(normal, outside), "");
    // The position is limited to the grid: y = 601 falls in the last row, reported as 30, and x =
    // 10 is column 1, reported as 2.
    outside.action = Release;  // releases are reported wherever they happen
    EXPECT_EQ(encode(normal, outside), ESC + "[<0;2;30m");

    // Button mode with a button held: motion outside is reported, limited to the grid.
    auto held = encoder(MouseTracking::buttonEvent, MouseFormat::sgr);
    MouseEvent drag;
    drag.action = Motion;
    drag.button = 1;
    drag.x = 5000;
    drag.y = -300;
    EXPECT_EQ(encode(held, drag), "");
    // The button in the event is not enough, as the dropped drag above shows. The host has to tell
    // the encoder that a button is held.
    held.setButtonHeld(true);
    EXPECT_EQ(encode(held, drag), ESC + "[<32;80;1M");
    // Infinite positions are limited to the grid like other distant ones. This has to happen
    // before a conversion to an integer, which is undefined in C++ for an infinity.
    drag.x = std::numeric_limits<float>::infinity();
    drag.y = -std::numeric_limits<float>::infinity();
    EXPECT_EQ(encode(held, drag), ESC + "[<32;80;1M");
    // Every ordered comparison with NaN is false, so it has no nearest cell to be limited to.
    drag.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(encode(held, drag), "");  // no position at all

    // The held flag does not widen normal mode.
    normal.setButtonHeld(true);
    outside.action = Press;
    EXPECT_EQ(encode(normal, outside), "");
}

// The padding leaves 820 - 7 - 13 = 800 by 620 - 5 - 15 = 600 pixels, again 80 x 30 cells. Cell
// formats subtract the left and top padding and then limit the result to the grid.
TEST(MouseEncoder, PaddingAndPixelRounding) {
    MouseEncoder mouse;
    MouseGeometry geometry;
    geometry.screenWidth = 820;
    geometry.screenHeight = 620;
    geometry.cellWidth = 10;
    geometry.cellHeight = 20;
    geometry.paddingLeft = 7;
    geometry.paddingRight = 13;
    geometry.paddingTop = 5;
    geometry.paddingBottom = 15;
    ASSERT_TRUE(mouse.setGeometry(geometry));
    mouse.setTrackingMode(MouseTracking::normal);

    MouseEvent press;
    press.button = 1;
    mouse.setFormat(MouseFormat::sgr);
    press.x = 3;  // in the left padding: column 0
    press.y = 2;
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;1;1M");
    press.x = 7 + 10;  // first pixel of column 1
    press.y = 5 + 19.9f;
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;2;1M");
    // 819 - 7 = 812 would be column 81 and 619 - 5 = 614 would be row 30; both are limited to the
    // last cell, 79 and 29.
    press.x = 819;  // in the right padding: the last column (80 columns)
    press.y = 619;
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;80;30M");

    // The pixel format also subtracts the padding, but it neither limits the result to the grid
    // nor adds one, so a point in the padding can be reported as negative.
    mouse.setFormat(MouseFormat::sgrPixels);
    press.x = 4.5f;  // 4.5 - 7 = -2.5: halves round away from zero
    press.y = 7.5f;  // 7.5 - 5 = 2.5
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;-3;3M");
    press.x = 7.49f;
    press.y = 5.0f;
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;0;0M");
}

// The padding takes 16 of 10 pixels, and the cells are larger than the surface. The column count
// must come out as 0 and not wrap around as an unsigned difference. The encoder still treats the
// grid as having one cell, so the press is reported at 1;1.
TEST(MouseEncoder, GridWithoutRoomHasOneCell) {
    MouseEncoder mouse;
    MouseGeometry geometry;
    geometry.screenWidth = 10;
    geometry.screenHeight = 10;
    geometry.cellWidth = 20;
    geometry.cellHeight = 20;
    geometry.paddingLeft = 8;
    geometry.paddingRight = 8;
    ASSERT_TRUE(mouse.setGeometry(geometry));
    EXPECT_EQ(geometry.gridColumns(), 0u);
    mouse.setTrackingMode(MouseTracking::normal);
    mouse.setFormat(MouseFormat::sgr);
    MouseEvent press;
    press.button = 1;
    press.x = 9;
    press.y = 9;
    EXPECT_EQ(encode(mouse, press), ESC + "[<0;1;1M");
}

// Rejection is all or nothing: the valid width of 500 is not taken over either.
TEST(MouseEncoder, GeometryWithoutCellSizeIsRejected) {
    MouseEncoder mouse;
    LogCapture capture;
    const auto& log = capture.entries;
    MouseGeometry geometry;
    geometry.screenWidth = 500;
    geometry.cellWidth = 0;
    EXPECT_FALSE(mouse.setGeometry(geometry));
    EXPECT_EQ(mouse.geometry().screenWidth, 1u);  // the previous size stays
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, 1);
    EXPECT_EQ(log[0].message, "set invalid size values (cell width and height must be non-zero)");
}

// The second size is the largest 64-bit value, which checks that the number is logged in full and
// as unsigned.
TEST(MouseEncoder, RejectedSizeStructLogLine) {
    MouseEncoder mouse;
    LogCapture capture;
    const auto& log = capture.entries;
    mouse.logRejectedSizeStruct(48);
    mouse.logRejectedSizeStruct(UINT64_MAX);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 1);
    EXPECT_EQ(log[0].scope, "mouse_encode");
    EXPECT_EQ(log[0].message, "set size struct rejected size=48 expected=40");
    EXPECT_EQ(log[1].message, "set size struct rejected size=18446744073709551615 expected=40");
}

// A cell converts to its top left corner: cell 3,2 is 30,40 inside the padding and 37,45 on the
// surface. In the other direction fractions round down: 46.9 - 7 = 39.9 is still column 3, and
// 64.9 - 5 = 59.9 is still row 2.
TEST(MouseGeometry, ConvertsBetweenSurfaceUnpaddedAndCellSpaces) {
    MouseGeometry geometry;
    geometry.screenWidth = 820;
    geometry.screenHeight = 620;
    geometry.cellWidth = 10;
    geometry.cellHeight = 20;
    geometry.paddingLeft = 7;
    geometry.paddingTop = 5;
    using S = MousePointSpace;
    const auto check = [&](MousePoint p, S from, S to, double x, double y) {
        const auto r = geometry.convert(p, from, to);
        EXPECT_DOUBLE_EQ(r.x, x);
        EXPECT_DOUBLE_EQ(r.y, y);
    };
    check({3, 2}, S::cell, S::surface, 37, 45);
    check({3, 2}, S::cell, S::surfaceUnpadded, 30, 40);
    check({30, 40}, S::surfaceUnpadded, S::surface, 37, 45);
    check({37, 45}, S::surface, S::surfaceUnpadded, 30, 40);
    check({46.9, 64.9}, S::surface, S::cell, 3, 2);
    check({39.9, 59.9}, S::surfaceUnpadded, S::cell, 3, 2);
    // Only left and top padding are set here, so 813 / 10 gives 81 columns and 615 / 20 gives 30
    // rows, with 80 and 29 as the last indices.
    check({5000, 5000}, S::surface, S::cell, 80, 29);  // limited to the grid (81 x 30)
}

}  // namespace
}  // namespace zaririrovi::test
