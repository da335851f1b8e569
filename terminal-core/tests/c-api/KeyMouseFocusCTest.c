/* The key, mouse and focus entries used from plain C11 through the public header alone. */
#include "zaririrovi.h"

#include "support/CCheck.h"

/* Compares the output with a NUL-terminated text, length included. The loop fails output that is
   too long, and the final return fails output that is too short: two bytes checked against
   "\x1bOA" stop at index 2, where 'A' is still left, so the result is 0. */
static int sameBytes(const uint8_t* bytes, size_t length, const char* expected) {
    size_t i = 0;
    for (; i < length; ++i) {
        /* The end of the expected text is tested first, so the index never moves past its
           terminator. The cast matters where char is signed: a byte of 0x80 or above would
           otherwise be negative on one side and positive on the other. */
        if (expected[i] == '\0' || (uint8_t)expected[i] != bytes[i]) return 0;
    }
    return expected[i] == '\0';
}

/* One encoder and one event serve all steps, and settings stay in force until changed. The order
   therefore matters: the modifiers cleared for the second sequence are also why the kitty report
   further down shows none. */
static void checkKeys(void) {
    TesseltKeyEncoder encoder = NULL;
    TesseltKeyEvent event = NULL;
    uint8_t buffer[32];
    size_t length = 0;
    const uint8_t on = 1;
    const uint8_t kittyFlags = TESSELT_KITTY_KEY_DISAMBIGUATE | TESSELT_KITTY_KEY_REPORT_EVENTS;
    const uint8_t text[] = {'a'};

    CHECK(tesselt_key_encoder_new(NULL, &encoder) == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_new(NULL, &event) == TESSELT_SUCCESS);
    /* Stops before a null handle reaches the calls below. */
    if (!encoder || !event) return;

    CHECK(tesselt_key_event_set_key(event, TESSELT_KEY_ARROW_UP) == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_set_mods(event, TESSELT_MODS_CTRL) == TESSELT_SUCCESS);
    /* Three bytes cannot hold the six of ESC [ 1 ; 5 A. The call still stores the full length,
       which tells a caller how large a buffer to retry with. */
    CHECK(tesselt_key_encoder_encode(encoder, event, buffer, 3, &length) == TESSELT_OUT_OF_SPACE);
    CHECK(length == 6);
    CHECK(tesselt_key_encoder_encode(encoder, event, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    /* The 5 is the xterm modifier parameter: 1 plus 4 for Ctrl. */
    CHECK(sameBytes(buffer, length, "\x1b[1;5A"));

    /* Ctrl has to go first, because an arrow with a modifier uses the longer CSI form even when
       application cursor keys are on. */
    CHECK(tesselt_key_event_set_mods(event, 0) == TESSELT_SUCCESS);
    CHECK(tesselt_key_encoder_set(encoder, TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION, &on) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_key_encoder_encode(encoder, event, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    CHECK(sameBytes(buffer, length, "\x1bOA"));

    CHECK(tesselt_key_event_set_key(event, TESSELT_KEY_A) == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_set_utf8(event, text, sizeof text) == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_set_unshifted_codepoint(event, 'a') == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_set_action(event, TESSELT_KEY_ACTION_RELEASE) == TESSELT_SUCCESS);
    CHECK(tesselt_key_encoder_set(encoder, TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS, &kittyFlags) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_key_encoder_encode(encoder, event, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    /* 97 is the code point of 'a', 1 means no modifiers (1 plus 0) and 3 marks a release. The text
       set on the event does not appear in the report. */
    CHECK(sameBytes(buffer, length, "\x1b[97;1:3u"));

    /* TESSELT_KEY_LAST is itself a valid key, so the first refused value is one above it. */
    CHECK(tesselt_key_event_set_key(event, TESSELT_KEY_LAST + 1) == TESSELT_INVALID_VALUE);
    CHECK(tesselt_key_encoder_set(encoder, 9, &on) == TESSELT_UNKNOWN_ID);
    CHECK(tesselt_key_event_set_composing(event, true) == TESSELT_SUCCESS);
    CHECK(tesselt_key_event_set_consumed_mods(event, TESSELT_MODS_SHIFT) == TESSELT_SUCCESS);

    tesselt_key_event_free(event);
    tesselt_key_encoder_free(encoder);
}

/* Uses a 10 by 20 pixel cell with zero padding, so expected cells can be worked out by hand. As in
   checkKeys, later reports build on earlier settings: Shift stays set for the release. */
static void checkMouse(void) {
    TesseltMouseEncoder encoder = NULL;
    TesseltMouseEvent event = NULL;
    TesseltMouseEncoderSize size = {0};
    TesseltMousePosition position = {45.0f, 45.0f};
    const TesseltMouseTrackingMode mode = TESSELT_MOUSE_TRACKING_NORMAL;
    const TesseltMouseFormat format = TESSELT_MOUSE_FORMAT_SGR;
    const uint8_t on = 1;
    uint8_t buffer[32];
    size_t length = 0;

    CHECK(tesselt_mouse_encoder_new(NULL, &encoder) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_event_new(NULL, &event) == TESSELT_SUCCESS);
    if (!encoder || !event) return;

    size.size = sizeof size;
    size.screen_width = 800;
    size.screen_height = 600;
    size.cell_width = 10;
    size.cell_height = 20;
    /* Values of different types go through the same untyped pointer parameter, so the compiler
       cannot notice a variable whose type does not fit the option. */
    CHECK(tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_SIZE, &size) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE, &mode) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_FORMAT, &format) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL, &on) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_set(encoder, TESSELT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED, &on) ==
          TESSELT_SUCCESS);
    CHECK(tesselt_mouse_event_set_button(event, TESSELT_MOUSE_BUTTON_LEFT) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_event_set_position(event, position) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_event_set_mods(event, TESSELT_MODS_SHIFT) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_encode(encoder, event, buffer, 3, &length) == TESSELT_OUT_OF_SPACE);
    CHECK(length == 9);
    CHECK(tesselt_mouse_encoder_encode(encoder, event, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    /* Button code 4 is left (0) plus Shift (4). Position 45,45 falls in column 45 / 10 = 4 and row
       45 / 20 = 2, counted from zero, which are sent as 5 and 3. No action was set, and the final
       M shows that a new event counts as a press. */
    CHECK(sameBytes(buffer, length, "\x1b[<4;5;3M"));
    CHECK(tesselt_mouse_event_set_action(event, TESSELT_MOUSE_ACTION_RELEASE) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_event_clear_button(event) == TESSELT_SUCCESS);
    CHECK(tesselt_mouse_encoder_encode(encoder, event, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    /* With no button the code is 3, plus 4 for Shift gives 7. The lower-case m marks the release
       in SGR format. */
    CHECK(sameBytes(buffer, length, "\x1b[<7;5;3m"));
    CHECK(tesselt_mouse_encoder_set(encoder, 0, NULL) == TESSELT_INVALID_VALUE);

    tesselt_mouse_event_free(event);
    tesselt_mouse_encoder_free(encoder);
}

/* The buffer has exactly the three bytes of the sequence and no room for a terminator, so the
   output must be compared by length. With a capacity of 2 the needed length, 3, is still reported. */
static void checkFocus(void) {
    uint8_t buffer[3];
    size_t length = 0;
    CHECK(tesselt_focus_encode(TESSELT_FOCUS_GAINED, buffer, sizeof buffer, &length) ==
          TESSELT_SUCCESS);
    CHECK(sameBytes(buffer, length, "\x1b[I"));
    CHECK(tesselt_focus_encode(TESSELT_FOCUS_LOST, buffer, 2, &length) == TESSELT_OUT_OF_SPACE);
    CHECK(length == 3);
}

/* Runs every check; returns the number of failures and names the first. */
int zaririrovi_c_input_encoders_check(const char** first_failure) {
    /* Reset here so that a repeated call counts only its own failures. */
    failures = 0;
    firstFailure = "";
    checkKeys();
    checkMouse();
    checkFocus();
    *first_failure = firstFailure;
    return failures;
}
