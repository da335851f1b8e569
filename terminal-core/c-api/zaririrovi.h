/* The terminal core's C interface. Every entry point returns a TesseltResult and never throws. */
#ifndef ZARIRIROVI_H
#define ZARIRIROVI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TesseltResult;

enum {
    TESSELT_SUCCESS = 0,
    TESSELT_OUT_OF_MEMORY = -1,
    TESSELT_INVALID_VALUE = -2,
    TESSELT_OUT_OF_SPACE = -3,
    TESSELT_NO_VALUE = -4,
    TESSELT_HOST_FAILED = -5,
    TESSELT_COUNT_OVERFLOW = -6,
    TESSELT_PASTE_UNSAFE = -7,
    TESSELT_UNKNOWN_ID = -8,
};

/* ==== Keys, mouse and focus: input encoders ===================================================
 * Key events and the key encoder, mouse events and the mouse encoder, focus reports. This
 * section only relies on the result codes above and is complete on its own. */

#include <stdbool.h>
#include <stddef.h>

/* Entry points never throw; C++ callers see that in their type. */
#ifndef TESSELT_NOEXCEPT
#ifdef __cplusplus
#define TESSELT_NOEXCEPT noexcept
#else
#define TESSELT_NOEXCEPT
#endif
#endif

/* The optional host allocator table every constructor takes (null selects the C heap). */
#ifndef TESSELT_ALLOCATOR_DEFINED
#define TESSELT_ALLOCATOR_DEFINED
typedef struct TesseltAllocatorVtable {
    void* (*alloc)(void* context, uint64_t length, uint8_t alignment_log2, uint64_t return_address);
    bool (*resize)(void* context, void* memory, uint64_t length, uint8_t alignment_log2,
                   uint64_t new_length, uint64_t return_address);
    void* (*remap)(void* context, void* memory, uint64_t length, uint8_t alignment_log2,
                   uint64_t new_length, uint64_t return_address);
    void (*free)(void* context, void* memory, uint64_t length, uint8_t alignment_log2,
                 uint64_t return_address);
} TesseltAllocatorVtable;

typedef struct TesseltAllocator {
    void* context;
    const TesseltAllocatorVtable* vtable;
} TesseltAllocator;
#endif

/* ---- Key events ---- */

typedef struct TesseltKeyEventObject* TesseltKeyEvent;
typedef struct TesseltKeyEncoderObject* TesseltKeyEncoder;

typedef uint32_t TesseltKeyAction;
enum {
    TESSELT_KEY_ACTION_RELEASE = 0,
    TESSELT_KEY_ACTION_PRESS = 1,
    TESSELT_KEY_ACTION_REPEAT = 2,
};

/* Modifier bits, for both the modifiers and the consumed modifiers of an event. */
typedef uint16_t TesseltMods;
enum {
    TESSELT_MODS_SHIFT = 1 << 0,
    TESSELT_MODS_CTRL = 1 << 1,
    TESSELT_MODS_ALT = 1 << 2,
    TESSELT_MODS_SUPER = 1 << 3,
    TESSELT_MODS_CAPS_LOCK = 1 << 4,
    TESSELT_MODS_NUM_LOCK = 1 << 5,
    TESSELT_MODS_ALT_RIGHT_SIDE = 1 << 8, /* the alt key held is the right-hand one */
};

/* Physical keys, in the order of the W3C UI Events keyboard code values. */
typedef uint32_t TesseltKey;
enum {
    TESSELT_KEY_UNIDENTIFIED = 0,
    TESSELT_KEY_BACKQUOTE = 1,
    TESSELT_KEY_BACKSLASH = 2,
    TESSELT_KEY_BRACKET_LEFT = 3,
    TESSELT_KEY_BRACKET_RIGHT = 4,
    TESSELT_KEY_COMMA = 5,
    TESSELT_KEY_DIGIT_0 = 6, /* digits 1-9 follow: TESSELT_KEY_DIGIT_0 + n */
    TESSELT_KEY_DIGIT_9 = 15,
    TESSELT_KEY_EQUAL = 16,
    TESSELT_KEY_INTL_BACKSLASH = 17,
    TESSELT_KEY_INTL_RO = 18,
    TESSELT_KEY_INTL_YEN = 19,
    TESSELT_KEY_A = 20, /* letters B-Z follow: TESSELT_KEY_A + n */
    TESSELT_KEY_Z = 45,
    TESSELT_KEY_MINUS = 46,
    TESSELT_KEY_PERIOD = 47,
    TESSELT_KEY_QUOTE = 48,
    TESSELT_KEY_SEMICOLON = 49,
    TESSELT_KEY_SLASH = 50,
    TESSELT_KEY_ALT_LEFT = 51,
    TESSELT_KEY_ALT_RIGHT = 52,
    TESSELT_KEY_BACKSPACE = 53,
    TESSELT_KEY_CAPS_LOCK = 54,
    TESSELT_KEY_CONTEXT_MENU = 55,
    TESSELT_KEY_CONTROL_LEFT = 56,
    TESSELT_KEY_CONTROL_RIGHT = 57,
    TESSELT_KEY_ENTER = 58,
    TESSELT_KEY_META_LEFT = 59,
    TESSELT_KEY_META_RIGHT = 60,
    TESSELT_KEY_SHIFT_LEFT = 61,
    TESSELT_KEY_SHIFT_RIGHT = 62,
    TESSELT_KEY_SPACE = 63,
    TESSELT_KEY_TAB = 64,
    TESSELT_KEY_CONVERT = 65,
    TESSELT_KEY_KANA_MODE = 66,
    TESSELT_KEY_NON_CONVERT = 67,
    TESSELT_KEY_DELETE = 68,
    TESSELT_KEY_END = 69,
    TESSELT_KEY_HELP = 70,
    TESSELT_KEY_HOME = 71,
    TESSELT_KEY_INSERT = 72,
    TESSELT_KEY_PAGE_DOWN = 73,
    TESSELT_KEY_PAGE_UP = 74,
    TESSELT_KEY_ARROW_DOWN = 75,
    TESSELT_KEY_ARROW_LEFT = 76,
    TESSELT_KEY_ARROW_RIGHT = 77,
    TESSELT_KEY_ARROW_UP = 78,
    TESSELT_KEY_NUM_LOCK = 79,
    TESSELT_KEY_NUMPAD_0 = 80, /* keypad digits 1-9 follow: TESSELT_KEY_NUMPAD_0 + n */
    TESSELT_KEY_NUMPAD_9 = 89,
    TESSELT_KEY_NUMPAD_ADD = 90,
    TESSELT_KEY_NUMPAD_BACKSPACE = 91,
    TESSELT_KEY_NUMPAD_CLEAR = 92,
    TESSELT_KEY_NUMPAD_CLEAR_ENTRY = 93,
    TESSELT_KEY_NUMPAD_COMMA = 94,
    TESSELT_KEY_NUMPAD_DECIMAL = 95,
    TESSELT_KEY_NUMPAD_DIVIDE = 96,
    TESSELT_KEY_NUMPAD_ENTER = 97,
    TESSELT_KEY_NUMPAD_EQUAL = 98,
    TESSELT_KEY_NUMPAD_HASH = 99,
    TESSELT_KEY_NUMPAD_MEMORY_ADD = 100,
    TESSELT_KEY_NUMPAD_MEMORY_CLEAR = 101,
    TESSELT_KEY_NUMPAD_MEMORY_RECALL = 102,
    TESSELT_KEY_NUMPAD_MEMORY_STORE = 103,
    TESSELT_KEY_NUMPAD_MULTIPLY = 104,
    TESSELT_KEY_NUMPAD_PAREN_LEFT = 105,
    TESSELT_KEY_NUMPAD_PAREN_RIGHT = 106,
    TESSELT_KEY_NUMPAD_SUBTRACT = 107,
    TESSELT_KEY_NUMPAD_SEPARATOR = 108,
    TESSELT_KEY_NUMPAD_UP = 109,
    TESSELT_KEY_NUMPAD_DOWN = 110,
    TESSELT_KEY_NUMPAD_RIGHT = 111,
    TESSELT_KEY_NUMPAD_LEFT = 112,
    TESSELT_KEY_NUMPAD_BEGIN = 113,
    TESSELT_KEY_NUMPAD_HOME = 114,
    TESSELT_KEY_NUMPAD_END = 115,
    TESSELT_KEY_NUMPAD_INSERT = 116,
    TESSELT_KEY_NUMPAD_DELETE = 117,
    TESSELT_KEY_NUMPAD_PAGE_UP = 118,
    TESSELT_KEY_NUMPAD_PAGE_DOWN = 119,
    TESSELT_KEY_ESCAPE = 120,
    TESSELT_KEY_F1 = 121, /* F2-F25 follow: TESSELT_KEY_F1 + n - 1 */
    TESSELT_KEY_F25 = 145,
    TESSELT_KEY_FN = 146,
    TESSELT_KEY_FN_LOCK = 147,
    TESSELT_KEY_PRINT_SCREEN = 148,
    TESSELT_KEY_SCROLL_LOCK = 149,
    TESSELT_KEY_PAUSE = 150,
    TESSELT_KEY_BROWSER_BACK = 151,
    TESSELT_KEY_BROWSER_FAVORITES = 152,
    TESSELT_KEY_BROWSER_FORWARD = 153,
    TESSELT_KEY_BROWSER_HOME = 154,
    TESSELT_KEY_BROWSER_REFRESH = 155,
    TESSELT_KEY_BROWSER_SEARCH = 156,
    TESSELT_KEY_BROWSER_STOP = 157,
    TESSELT_KEY_EJECT = 158,
    TESSELT_KEY_LAUNCH_APP_1 = 159,
    TESSELT_KEY_LAUNCH_APP_2 = 160,
    TESSELT_KEY_LAUNCH_MAIL = 161,
    TESSELT_KEY_MEDIA_PLAY_PAUSE = 162,
    TESSELT_KEY_MEDIA_SELECT = 163,
    TESSELT_KEY_MEDIA_STOP = 164,
    TESSELT_KEY_MEDIA_TRACK_NEXT = 165,
    TESSELT_KEY_MEDIA_TRACK_PREVIOUS = 166,
    TESSELT_KEY_POWER = 167,
    TESSELT_KEY_SLEEP = 168,
    TESSELT_KEY_AUDIO_VOLUME_DOWN = 169,
    TESSELT_KEY_AUDIO_VOLUME_MUTE = 170,
    TESSELT_KEY_AUDIO_VOLUME_UP = 171,
    TESSELT_KEY_WAKE_UP = 172,
    TESSELT_KEY_COPY = 173,
    TESSELT_KEY_CUT = 174,
    TESSELT_KEY_PASTE = 175,
    TESSELT_KEY_LAST = TESSELT_KEY_PASTE,
};

TesseltResult tesselt_key_event_new(const TesseltAllocator* allocator,
                                    TesseltKeyEvent* out) TESSELT_NOEXCEPT;
void tesselt_key_event_free(TesseltKeyEvent event) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_action(TesseltKeyEvent event,
                                           TesseltKeyAction action) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_key(TesseltKeyEvent event, TesseltKey key) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_mods(TesseltKeyEvent event, TesseltMods mods) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_consumed_mods(TesseltKeyEvent event,
                                                  TesseltMods mods) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_unshifted_codepoint(TesseltKeyEvent event,
                                                        uint32_t codepoint) TESSELT_NOEXCEPT;
TesseltResult tesselt_key_event_set_composing(TesseltKeyEvent event,
                                              bool composing) TESSELT_NOEXCEPT;
/* The event borrows the text: it must stay valid until the encode call. */
TesseltResult tesselt_key_event_set_utf8(TesseltKeyEvent event, const uint8_t* text,
                                         size_t length) TESSELT_NOEXCEPT;

/* ---- Key encoder ---- */

typedef uint32_t TesseltKeyEncoderOption;
enum {
    TESSELT_KEY_ENCODER_OPT_CURSOR_KEY_APPLICATION = 1,    /* bool */
    TESSELT_KEY_ENCODER_OPT_KEYPAD_KEY_APPLICATION = 2,    /* bool */
    TESSELT_KEY_ENCODER_OPT_IGNORE_KEYPAD_APPLICATION = 3, /* bool */
    TESSELT_KEY_ENCODER_OPT_ALT_ESC_PREFIX = 4,            /* bool */
    TESSELT_KEY_ENCODER_OPT_MODIFY_OTHER_KEYS_STATE_2 = 5, /* bool */
    TESSELT_KEY_ENCODER_OPT_KITTY_FLAGS = 6,               /* uint8_t, low 5 bits */
    TESSELT_KEY_ENCODER_OPT_OPTION_AS_ALT = 7,      /* int32_t, a TESSELT_OPTION_AS_ALT_* value */
    TESSELT_KEY_ENCODER_OPT_BACKARROW_KEY_MODE = 8, /* bool */
};

enum {
    TESSELT_OPTION_AS_ALT_NEVER = 0,
    TESSELT_OPTION_AS_ALT_BOTH = 1,
    TESSELT_OPTION_AS_ALT_LEFT = 2,
    TESSELT_OPTION_AS_ALT_RIGHT = 3,
};

enum {
    TESSELT_KITTY_KEY_DISAMBIGUATE = 1,
    TESSELT_KITTY_KEY_REPORT_EVENTS = 2,
    TESSELT_KITTY_KEY_REPORT_ALTERNATES = 4,
    TESSELT_KITTY_KEY_REPORT_ALL = 8,
    TESSELT_KITTY_KEY_REPORT_TEXT = 16,
};

TesseltResult tesselt_key_encoder_new(const TesseltAllocator* allocator,
                                      TesseltKeyEncoder* out) TESSELT_NOEXCEPT;
void tesselt_key_encoder_free(TesseltKeyEncoder encoder) TESSELT_NOEXCEPT;
/* A null value turns the option off (0). Booleans are read from bit 0 of one byte. */
TesseltResult tesselt_key_encoder_set(TesseltKeyEncoder encoder, TesseltKeyEncoderOption option,
                                      const void* value) TESSELT_NOEXCEPT;
/* With a null or too small buffer: -3 and the needed length in *out_length. */
TesseltResult tesselt_key_encoder_encode(TesseltKeyEncoder encoder, TesseltKeyEvent event,
                                         uint8_t* buffer, size_t capacity,
                                         size_t* out_length) TESSELT_NOEXCEPT;

/* ---- Mouse events ---- */

typedef struct TesseltMouseEventObject* TesseltMouseEvent;
typedef struct TesseltMouseEncoderObject* TesseltMouseEncoder;

typedef uint32_t TesseltMouseAction;
enum {
    TESSELT_MOUSE_ACTION_PRESS = 0,
    TESSELT_MOUSE_ACTION_RELEASE = 1,
    TESSELT_MOUSE_ACTION_MOTION = 2,
};

/* 1 left, 2 right, 3 middle, 4-7 wheel (4, 5 vertical; 6, 7 horizontal), 8-11 further buttons. */
typedef uint32_t TesseltMouseButton;
enum {
    TESSELT_MOUSE_BUTTON_UNKNOWN = 0,
    TESSELT_MOUSE_BUTTON_LEFT = 1,
    TESSELT_MOUSE_BUTTON_RIGHT = 2,
    TESSELT_MOUSE_BUTTON_MIDDLE = 3,
    TESSELT_MOUSE_BUTTON_WHEEL_UP = 4,
    TESSELT_MOUSE_BUTTON_WHEEL_DOWN = 5,
    TESSELT_MOUSE_BUTTON_WHEEL_LEFT = 6,
    TESSELT_MOUSE_BUTTON_WHEEL_RIGHT = 7,
    TESSELT_MOUSE_BUTTON_LAST = 11,
};

/* Surface coordinates in pixels from the surface's top-left corner, padding included. */
typedef struct TesseltMousePosition {
    float x;
    float y;
} TesseltMousePosition;

TesseltResult tesselt_mouse_event_new(const TesseltAllocator* allocator,
                                      TesseltMouseEvent* out) TESSELT_NOEXCEPT;
void tesselt_mouse_event_free(TesseltMouseEvent event) TESSELT_NOEXCEPT;
TesseltResult tesselt_mouse_event_set_action(TesseltMouseEvent event,
                                             TesseltMouseAction action) TESSELT_NOEXCEPT;
TesseltResult tesselt_mouse_event_set_button(TesseltMouseEvent event,
                                             TesseltMouseButton button) TESSELT_NOEXCEPT;
TesseltResult tesselt_mouse_event_clear_button(TesseltMouseEvent event) TESSELT_NOEXCEPT;
TesseltResult tesselt_mouse_event_set_mods(TesseltMouseEvent event,
                                           TesseltMods mods) TESSELT_NOEXCEPT;
TesseltResult tesselt_mouse_event_set_position(TesseltMouseEvent event,
                                               TesseltMousePosition position) TESSELT_NOEXCEPT;

/* ---- Mouse encoder ---- */

typedef int32_t TesseltMouseTrackingMode;
enum {
    TESSELT_MOUSE_TRACKING_NONE = 0,
    TESSELT_MOUSE_TRACKING_X10 = 1,
    TESSELT_MOUSE_TRACKING_NORMAL = 2,
    TESSELT_MOUSE_TRACKING_BUTTON = 3,
    TESSELT_MOUSE_TRACKING_ANY = 4,
};

typedef int32_t TesseltMouseFormat;
enum {
    TESSELT_MOUSE_FORMAT_X10 = 0,
    TESSELT_MOUSE_FORMAT_UTF8 = 1,
    TESSELT_MOUSE_FORMAT_SGR = 2,
    TESSELT_MOUSE_FORMAT_URXVT = 3,
    TESSELT_MOUSE_FORMAT_SGR_PIXELS = 4,
};

/* A sized struct: size holds sizeof(TesseltMouseEncoderSize) (40) or more, every byte past the
 * known fields zero. All values are pixels; cell width and height must be at least 1. */
typedef struct TesseltMouseEncoderSize {
    uint64_t size;
    uint32_t screen_width;
    uint32_t screen_height;
    uint32_t cell_width;
    uint32_t cell_height;
    uint32_t padding_top;
    uint32_t padding_bottom;
    uint32_t padding_right;
    uint32_t padding_left;
} TesseltMouseEncoderSize;

typedef uint32_t TesseltMouseEncoderOption;
enum {
    TESSELT_MOUSE_ENCODER_OPT_TRACKING_MODE = 1,      /* TesseltMouseTrackingMode */
    TESSELT_MOUSE_ENCODER_OPT_FORMAT = 2,             /* TesseltMouseFormat */
    TESSELT_MOUSE_ENCODER_OPT_SIZE = 3,               /* TesseltMouseEncoderSize */
    TESSELT_MOUSE_ENCODER_OPT_ANY_BUTTON_PRESSED = 4, /* bool */
    TESSELT_MOUSE_ENCODER_OPT_TRACK_LAST_CELL = 5,    /* bool */
};

TesseltResult tesselt_mouse_encoder_new(const TesseltAllocator* allocator,
                                        TesseltMouseEncoder* out) TESSELT_NOEXCEPT;
void tesselt_mouse_encoder_free(TesseltMouseEncoder encoder) TESSELT_NOEXCEPT;
/* A null value restores the option's default. */
TesseltResult tesselt_mouse_encoder_set(TesseltMouseEncoder encoder,
                                        TesseltMouseEncoderOption option,
                                        const void* value) TESSELT_NOEXCEPT;
/* Length 0 with result 0 when the event is not reported; -3 and the needed length when the
 * report does not fit (a null buffer counts as capacity 0). */
TesseltResult tesselt_mouse_encoder_encode(TesseltMouseEncoder encoder, TesseltMouseEvent event,
                                           uint8_t* buffer, size_t capacity,
                                           size_t* out_length) TESSELT_NOEXCEPT;

/* ---- Focus reports ---- */

typedef uint32_t TesseltFocusEvent;
enum {
    TESSELT_FOCUS_GAINED = 0,
    TESSELT_FOCUS_LOST = 1,
};

TesseltResult tesselt_focus_encode(TesseltFocusEvent event, uint8_t* buffer, size_t capacity,
                                   size_t* out_length) TESSELT_NOEXCEPT;

/* ==== End of keys, mouse and focus ============================================================ */

#ifdef __cplusplus
}
#endif

#endif /* ZARIRIROVI_H */
