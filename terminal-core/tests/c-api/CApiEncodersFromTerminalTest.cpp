/*
 * Checks that key and mouse encoders, reloaded from a terminal before an event is encoded, produce
 * the bytes that the terminal's current modes call for. Tests write mode sequences into the shared
 * terminal with feed, encode an event through the C API and compare the result. The encoding
 * helpers reload the modes themselves, so a change made by feed shows in the next encoding with no
 * further step. The encoders and events live as long as one test and are reused across its
 * encodings.
 */
#include <string>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

class CApiEncodersFromTerminal : public CApiTerminalTest {
  protected:
    void SetUp() override {
        // The grid must agree with the pixel size in loadEncoder: 80 columns of 10 pixels make
        // 800, and 24 rows of 20 make 480.
        make(80, 24);
        ASSERT_EQ(tesselt_key_encoder_new(nullptr, &keys), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_key_event_new(nullptr, &key), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_mouse_encoder_new(nullptr, &mouse), TESSELT_SUCCESS);
        ASSERT_EQ(tesselt_mouse_event_new(nullptr, &click), TESSELT_SUCCESS);
    }
    void TearDown() override {
        tesselt_key_encoder_free(keys);
        tesselt_key_event_free(key);
        tesselt_mouse_encoder_free(mouse);
        tesselt_mouse_event_free(click);
        // The base class goes last, after the objects made here have been released.
        CApiTerminalTest::TearDown();
    }
    void feed(std::string_view bytes) {
        tesselt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size());
    }
    // Reuses one event and changes only its key. EXPECT is used because GoogleTest's ASSERT macros
    // cannot return from a function that yields a value. A length that stays zero gives an empty
    // string without reading the uninitialised buffer.
    std::string encodeKey(TesseltKey k) {
        EXPECT_EQ(tesselt_key_encoder_set_from_terminal(keys, term), TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_key_event_set_key(key, k), TESSELT_SUCCESS);
        uint8_t buffer[64];
        size_t length = 0;
        EXPECT_EQ(tesselt_key_encoder_encode(keys, key, buffer, sizeof buffer, &length),
                  TESSELT_SUCCESS);
        return std::string(reinterpret_cast<char*>(buffer), length);
    }
    // What a host does before every event: the modes from the terminal, then the size.
    void loadEncoder() {
        EXPECT_EQ(tesselt_mouse_encoder_set_from_terminal(mouse, term), TESSELT_SUCCESS);
        TesseltMouseEncoderSize size{};
        size.size = sizeof size;
        size.screen_width = 800;
        size.screen_height = 480;
        size.cell_width = 10;
        size.cell_height = 20;
        EXPECT_EQ(tesselt_mouse_encoder_set(mouse, TESSELT_MOUSE_ENCODER_OPT_SIZE, &size),
                  TESSELT_SUCCESS);
    }
    // Pixel (25, 45) falls in column 25 / 10 = 2 and row 45 / 20 = 2, counted from zero; reports
    // count from one, hence the 3;3 the test expects. The event keeps the action it was created
    // with, which encodes as a press.
    std::string encodeClick() {
        loadEncoder();
        EXPECT_EQ(tesselt_mouse_event_set_button(click, TESSELT_MOUSE_BUTTON_LEFT),
                  TESSELT_SUCCESS);
        EXPECT_EQ(tesselt_mouse_event_set_position(click, TesseltMousePosition{25, 45}),
                  TESSELT_SUCCESS);
        uint8_t buffer[64];
        size_t length = 0;
        EXPECT_EQ(tesselt_mouse_encoder_encode(mouse, click, buffer, sizeof buffer, &length),
                  TESSELT_SUCCESS);
        return std::string(reinterpret_cast<char*>(buffer), length);
    }

    // The handles start null because GoogleTest runs TearDown even after an ASSERT in SetUp fails,
    // when some were not yet created.
    TesseltKeyEncoder keys = nullptr;
    TesseltKeyEvent key = nullptr;
    TesseltMouseEncoder mouse = nullptr;
    TesseltMouseEvent click = nullptr;
};

TEST_F(CApiEncodersFromTerminal, KeyModesFollowTheProgram) {
    EXPECT_EQ(encodeKey(TESSELT_KEY_ARROW_UP), "\x1b[A");
    // Mode 1 selects application cursor keys, so the arrow's prefix changes from CSI to SS3.
    feed("\x1b[?1h");
    EXPECT_EQ(encodeKey(TESSELT_KEY_ARROW_UP), "\x1bOA");
    feed("\x1b[>1u");  // kitty flags: disambiguate
    EXPECT_EQ(encodeKey(TESSELT_KEY_ESCAPE), "\x1b[27u");
    // Pops the kitty flags and resets mode 1, so both keys must return to their legacy bytes.
    feed("\x1b[<u\x1b[?1l");
    EXPECT_EQ(encodeKey(TESSELT_KEY_ESCAPE), "\x1b");
    EXPECT_EQ(encodeKey(TESSELT_KEY_ARROW_UP), "\x1b[A");
    EXPECT_EQ(tesselt_key_encoder_set_from_terminal(nullptr, term), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_key_encoder_set_from_terminal(keys, nullptr), TESSELT_INVALID_VALUE);
}

TEST_F(CApiEncodersFromTerminal, MouseModesFollowTheProgram) {
    // With no tracking mode set, encoding still succeeds and simply yields no bytes.
    EXPECT_EQ(encodeClick(), "");  // no tracking
    // Mode 1000 switches reports on, while 1006 only picks the SGR format; dropping 1006 below
    // therefore changes the bytes but does not silence the click.
    feed("\x1b[?1000h\x1b[?1006h");
    EXPECT_EQ(encodeClick(), "\x1b[<0;3;3M");
    feed("\x1b[?1006l");
    // The legacy format adds 32 to each value: button 0 becomes 32, and column and row 3 become
    // 35.
    EXPECT_EQ(encodeClick(), std::string("\x1b[M") + char(32) + char(32 + 3) + char(32 + 3));
    EXPECT_EQ(tesselt_mouse_encoder_set_from_terminal(mouse, nullptr), TESSELT_INVALID_VALUE);
}

// Under any-motion tracking, motions inside one cell give one report even though the encoder is
// loaded from the terminal and sized before each of them; a real change still reports again.
TEST_F(CApiEncodersFromTerminal, MotionInOneCellReportsOnceInTheHostsCallOrder) {
    feed("\x1b[?1003h\x1b[?1006h");
    bool track = true;
    // Set once, outside move. The reload and resize before each motion must keep both this option
    // and the remembered cell.
    ASSERT_EQ(tesselt_mouse_encoder_set(mouse, TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &track),
              TESSELT_SUCCESS);
    TesseltMouseEvent motion = nullptr;
    ASSERT_EQ(tesselt_mouse_event_new(nullptr, &motion), TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_mouse_event_set_action(motion, TESSELT_MOUSE_ACTION_MOTION),
              TESSELT_SUCCESS);
    // Returns whether the motion produced any bytes; the bool adds 0 or 1 to the count below.
    auto move = [&](float x, float y) {
        loadEncoder();
        EXPECT_EQ(tesselt_mouse_event_set_position(motion, TesseltMousePosition{x, y}),
                  TESSELT_SUCCESS);
        uint8_t buffer[64];
        size_t length = 0;
        EXPECT_EQ(tesselt_mouse_encoder_encode(mouse, motion, buffer, sizeof buffer, &length),
                  TESSELT_SUCCESS);
        return length != 0;
    };
    int reports = 0;
    // The x values run from 21 to 28 and then wrap to 21 and 22. They all stay in column 2, and y
    // 41 stays in row 2, so ten motions give one report.
    for (int i = 0; i < 10; ++i) reports += move(21.0f + static_cast<float>(i % 8), 41.0f);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(move(35, 41));  // the next cell
    feed("\x1b[?1006l");       // a format change forgets the cell
    // The position repeats the previous call's, so the second report can only come from the
    // forgotten cell.
    EXPECT_TRUE(move(35, 41));
    tesselt_mouse_event_free(motion);
}

}  // namespace
}  // namespace zaririrovi::testing
