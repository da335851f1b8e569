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

typedef uint32_t TesseltMouseTrackingMode;
enum {
    TESSELT_MOUSE_TRACKING_NONE = 0,
    TESSELT_MOUSE_TRACKING_X10 = 1,
    TESSELT_MOUSE_TRACKING_NORMAL = 2,
    TESSELT_MOUSE_TRACKING_BUTTON = 3,
    TESSELT_MOUSE_TRACKING_ANY = 4,
};

typedef uint32_t TesseltMouseFormat;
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

/* ==== Terminal ================================================================================
 * The terminal object, output feeding, options, data, host callbacks, viewport scrolling,
 * points, grid references, tracked pins, cell and row fields and codepoint width.
 *
 * Conventions: strings cross as (pointer, length) of UTF-8 without a terminating NUL; a string
 * the core returns is never a null pointer. Returned strings are borrowed until the next call
 * that changes the terminal. A sized struct begins with its own size in bytes; it must cover
 * every field the core reads, and every byte past the known fields must be zero. */

typedef struct TesseltTerminalObject* TesseltTerminal;
typedef struct TesseltTrackedPinObject* TesseltTrackedPin;

/* Frees bytes the core allocated for the caller, through the given table (null: the C heap).
 * A null pointer or a zero length does nothing. */
void tesselt_free(const TesseltAllocator* allocator, void* memory, size_t length) TESSELT_NOEXCEPT;

typedef struct TesseltColorRgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
} TesseltColorRgb;

typedef struct TesseltString {
    const uint8_t* ptr;
    uint64_t len;
} TesseltString;

/* ---- Lifecycle and output ---- */

TesseltResult tesselt_terminal_new(const TesseltAllocator* allocator, TesseltTerminal* out,
                                   uint16_t cols, uint16_t rows) TESSELT_NOEXCEPT;
/* Pins still bound to the terminal are detached, not freed: free them afterwards. */
void tesselt_terminal_free(TesseltTerminal terminal) TESSELT_NOEXCEPT;
TesseltResult tesselt_terminal_resize(TesseltTerminal terminal, uint16_t cols, uint16_t rows,
                                      uint32_t cell_width_px,
                                      uint32_t cell_height_px) TESSELT_NOEXCEPT;
/* Program output, in any split: sequences and UTF-8 carry over between calls. */
void tesselt_terminal_vt_write(TesseltTerminal terminal, const uint8_t* bytes,
                               size_t length) TESSELT_NOEXCEPT;
/* The primary screen's 48-bit change counter. */
TesseltResult tesselt_terminal_change_counter(TesseltTerminal terminal,
                                              uint64_t* out) TESSELT_NOEXCEPT;

typedef uint32_t TesseltCompressMode;
enum {
    TESSELT_COMPRESS_STEP = 0,      /* one incremental step */
    TESSELT_COMPRESS_FULL_PASS = 1, /* every eligible page */
};
enum {
    TESSELT_COMPRESS_PROGRESS_MORE = 1, /* call again */
    TESSELT_COMPRESS_PROGRESS_DONE = 2, /* nothing left to compress */
};
TesseltResult tesselt_terminal_compress_pages(TesseltTerminal terminal, TesseltCompressMode mode,
                                              uint32_t* out_progress) TESSELT_NOEXCEPT;

/* ---- Viewport scrolling ---- */

typedef uint32_t TesseltViewportScrollTag;
enum {
    TESSELT_SCROLL_TOP = 0,       /* the first row of the scrollback */
    TESSELT_SCROLL_BOTTOM = 1,    /* follow the active area */
    TESSELT_SCROLL_DELTA_ROW = 2, /* value.delta rows, negative up */
    TESSELT_SCROLL_ROW = 3,       /* value.row from the top of the scrollback */
    TESSELT_SCROLL_PROMPT = 4,    /* value.delta prompt marks, negative up */
};

typedef union TesseltViewportScrollValue {
    int64_t delta;
    uint64_t row;
    uint64_t reserved[2];
} TesseltViewportScrollValue;

typedef struct TesseltViewportScroll {
    TesseltViewportScrollTag tag;
    TesseltViewportScrollValue value;
} TesseltViewportScroll;

TesseltResult tesselt_terminal_scroll_viewport(TesseltTerminal terminal,
                                               TesseltViewportScroll scroll) TESSELT_NOEXCEPT;

/* ---- Points, grid references and tracked pins ---- */

typedef uint32_t TesseltPointTag;
enum {
    TESSELT_POINT_ACTIVE = 0,   /* row 0: the top row of the active area */
    TESSELT_POINT_VIEWPORT = 1, /* row 0: the top row the viewport shows */
    TESSELT_POINT_SCREEN = 2,   /* row 0: the oldest row kept, scrollback included */
    TESSELT_POINT_HISTORY = 3,  /* counted as the screen space */
};

typedef struct TesseltPointCoordinate {
    uint16_t x;
    uint16_t padding;
    uint32_t y;
} TesseltPointCoordinate;

typedef union TesseltPointValue {
    TesseltPointCoordinate coordinate;
    uint64_t reserved[2]; /* the host writes zero past the coordinate */
} TesseltPointValue;

typedef struct TesseltPoint {
    TesseltPointTag tag;
    TesseltPointValue value;
} TesseltPoint;

/* One cell of the active screen, good until the terminal next changes. y is the row within the
 * node, not a screen row. */
typedef struct TesseltGridRef {
    void* node;
    uint16_t x;
    uint16_t y;
} TesseltGridRef;

TesseltResult tesselt_terminal_grid_ref(TesseltTerminal terminal, TesseltPoint point,
                                        TesseltGridRef* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_terminal_grid_ref_point(TesseltTerminal terminal, const TesseltGridRef* ref,
                                              TesseltPointTag tag,
                                              TesseltPointCoordinate* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_grid_ref_cell(const TesseltGridRef* ref, uint64_t* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_grid_ref_row(const TesseltGridRef* ref, uint64_t* out) TESSELT_NOEXCEPT;
/* Moves the ref n rows down the screen, its column limited to the row's last; TESSELT_NO_VALUE,
 * the ref unchanged, when fewer than n rows follow it. A walk of rows from one ref finds each
 * without the search from the oldest page a point's ref takes. */
TesseltResult tesselt_grid_ref_down(TesseltGridRef* ref, uint32_t n) TESSELT_NOEXCEPT;
/* ---- Style words ----
 * A cell's style is two 64-bit words (grid refs, the render state's cells, the cursor style);
 * both zero for the default style.
 *   word 0: bits 0-31 the foreground colour, bits 32-63 the background colour;
 *   word 1: bits 0-31 the underline colour, bits 32-39 the flags, bits 40-42 the underline
 *           kind, bits 43-63 zero.
 * Flags (bit 32 upwards): 0x01 bold, 0x02 italic, 0x04 faint, 0x08 blink, 0x10 inverse,
 * 0x20 invisible, 0x40 strikethrough, 0x80 overline. Underline kinds: 0 none, 1 single,
 * 2 double, 3 curly, 4 dotted, 5 dashed.
 * A colour is 32 bits: byte 0 its kind, 0 none (the default colour), 1 palette (byte 1 the
 * palette index), 2 RGB (bytes 1, 2, 3 red, green, blue); unused bytes are zero. */
TesseltResult tesselt_grid_ref_style(const TesseltGridRef* ref, uint64_t* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_grid_ref_graphemes(const TesseltGridRef* ref, uint32_t* out,
                                         size_t capacity, size_t* out_count) TESSELT_NOEXCEPT;
TesseltResult tesselt_grid_ref_hyperlink_uri(const TesseltGridRef* ref, uint8_t* out,
                                             size_t capacity, size_t* out_length) TESSELT_NOEXCEPT;

TesseltResult tesselt_tracked_pin_new(TesseltTerminal terminal, TesseltPoint point,
                                      TesseltTrackedPin* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_tracked_pin_set(TesseltTrackedPin pin, TesseltTerminal terminal,
                                      TesseltPoint point) TESSELT_NOEXCEPT;
TesseltResult tesselt_tracked_pin_point(TesseltTrackedPin pin, TesseltPointTag tag,
                                        TesseltPointCoordinate* out) TESSELT_NOEXCEPT;
bool tesselt_tracked_pin_is_valid(TesseltTrackedPin pin) TESSELT_NOEXCEPT;
void tesselt_tracked_pin_free(TesseltTrackedPin pin) TESSELT_NOEXCEPT;

/* ---- Cell and row fields, codepoint width ---- */

typedef uint32_t TesseltRowField;
enum {
    TESSELT_ROW_SOFT_WRAPPED = 1,        /* bool */
    TESSELT_ROW_WRAP_CONTINUATION = 2,   /* bool */
    TESSELT_ROW_HAS_GRAPHEMES = 3,       /* bool */
    TESSELT_ROW_HAS_STYLES = 4,          /* bool */
    TESSELT_ROW_HAS_HYPERLINKS = 5,      /* bool */
    TESSELT_ROW_SEMANTIC_PROMPT = 6,     /* uint32_t: 0 none, 1 prompt, 2 continuation */
    TESSELT_ROW_KITTY_PLACEHOLDER = 7,   /* bool */
    TESSELT_ROW_DIRTY = 8,               /* bool */
};

typedef uint32_t TesseltCellField;
enum {
    TESSELT_CELL_CODEPOINT = 1,          /* uint32_t */
    TESSELT_CELL_CONTENT_TAG = 2,        /* uint32_t: 0 text, 1 text + graphemes, 2 bg palette,
                                            3 bg RGB */
    TESSELT_CELL_WIDE = 3,               /* uint32_t: 0 narrow, 1 wide, 2 spacer tail, 3 head */
    TESSELT_CELL_HAS_TEXT = 4,           /* bool */
    TESSELT_CELL_HAS_STYLE = 5,          /* bool */
    TESSELT_CELL_STYLE_ID = 6,           /* uint16_t */
    TESSELT_CELL_HYPERLINK = 7,          /* bool */
    TESSELT_CELL_PROTECTED = 8,          /* bool */
    TESSELT_CELL_SEMANTIC_CONTENT = 9,   /* uint32_t: 0 output, 1 input, 2 prompt */
    TESSELT_CELL_BG_PALETTE_INDEX = 10,  /* uint8_t */
    TESSELT_CELL_BG_RGB = 11,            /* TesseltColorRgb */
};

TesseltResult tesselt_row_get(uint64_t row, TesseltRowField field, void* out) TESSELT_NOEXCEPT;
TesseltResult tesselt_cell_get(uint64_t cell, TesseltCellField field, void* out) TESSELT_NOEXCEPT;
/* The number of codepoints forming the first cluster; its width in cells into out_width. */
size_t tesselt_codepoints_width(const uint32_t* codepoints, size_t count,
                                uint8_t* out_width) TESSELT_NOEXCEPT;

/* ---- Host callbacks ---- */

/* Size record of the size callback and of size reports: the grid in cells and one cell in
 * pixels. */
typedef struct TesseltSizeReportSize {
    uint16_t rows;
    uint16_t cols;
    uint32_t cell_width;
    uint32_t cell_height;
} TesseltSizeReportSize;

/* The device-attributes callback's answer: DA1 reports the conformance level and the first
 * feature_count features (at most 64), DA2 the device type, firmware version and ROM cartridge
 * number, DA3 the unit id. */
typedef struct TesseltDeviceAttributes {
    uint16_t conformance_level;
    uint16_t features[64];
    uint64_t feature_count;
    uint16_t device_type;
    uint16_t firmware_version;
    uint16_t rom_cartridge;
    uint32_t unit_id;
} TesseltDeviceAttributes;

typedef struct TesseltDesktopNotification {
    TesseltString title;
    TesseltString body;
} TesseltDesktopNotification;

typedef uint32_t TesseltProgressState;
enum {
    TESSELT_PROGRESS_REMOVE = 0,
    TESSELT_PROGRESS_SET = 1,
    TESSELT_PROGRESS_ERROR = 2,
    TESSELT_PROGRESS_INDETERMINATE = 3,
    TESSELT_PROGRESS_PAUSE = 4,
};
enum { TESSELT_PROGRESS_ABSENT = 255 };

typedef struct TesseltProgressReport {
    TesseltProgressState state;
    uint8_t progress; /* 0-100, TESSELT_PROGRESS_ABSENT when none */
} TesseltProgressReport;

typedef uint32_t TesseltSemanticPromptKind;
enum {
    TESSELT_SEMANTIC_PROMPT_STARTED = 1,
    TESSELT_SEMANTIC_INPUT_STARTED = 2,
    TESSELT_SEMANTIC_OUTPUT_STARTED = 3,
    TESSELT_SEMANTIC_COMMAND_ENDED = 4,
};

typedef struct TesseltSemanticPrompt {
    TesseltSemanticPromptKind kind;
    /* For TESSELT_SEMANTIC_PROMPT_STARTED, the mark's "k" option: 0 initial (also when the mark
     * has none), 1 right, 2 continuation, 3 secondary. 0 for the other kinds. */
    uint32_t prompt_kind;
    uint8_t exit_status_present;
    int32_t exit_status;
    TesseltString command_line;
    TesseltString error_text;
} TesseltSemanticPrompt;

typedef struct TesseltResizeCells {
    uint16_t rows; /* 0 when not given */
    uint16_t cols; /* 0 when not given */
} TesseltResizeCells;

typedef struct TesseltResizeRequest {
    uint32_t kind; /* 0: a size in character cells */
    union {
        TesseltResizeCells cells;
        uint64_t reserved;
    } value;
} TesseltResizeRequest;

typedef uint32_t TesseltAgentState;
enum {
    TESSELT_AGENT_IDLE = 0,
    TESSELT_AGENT_WORKING = 1,
    TESSELT_AGENT_DONE = 2,
    TESSELT_AGENT_BLOCKED = 3,
    TESSELT_AGENT_ERROR = 4,
    TESSELT_AGENT_CLEAR = 5,
};

typedef struct TesseltAgentStatus {
    TesseltAgentState state;
    uint32_t kind;    /* 0 none, 1 permission, 2 question, 3 auth */
    uint8_t progress; /* 0-100, TESSELT_PROGRESS_ABSENT when none */
    TesseltString id;
    TesseltString app;
    TesseltString title;
    TesseltString message;
} TesseltAgentStatus;

typedef uint32_t TesseltUnrecognizedKind;
enum {
    TESSELT_UNRECOGNIZED_APC = 0,
    TESSELT_UNRECOGNIZED_OSC = 1,
};

typedef struct TesseltUnrecognizedCapture {
    uint8_t truncated; /* the capture reached its limit */
    TesseltString data;
    uint32_t terminated_by_bel; /* OSC only: 1 BEL, 0 ST */
} TesseltUnrecognizedCapture;

typedef struct TesseltUnrecognizedSequence {
    TesseltUnrecognizedKind kind;
    TesseltUnrecognizedCapture capture;
} TesseltUnrecognizedSequence;

typedef uint32_t TesseltClipboardKind;
enum {
    TESSELT_CLIPBOARD_STANDARD = 0,
    TESSELT_CLIPBOARD_SELECTION = 1,
    TESSELT_CLIPBOARD_PRIMARY = 2,
};

typedef struct TesseltClipboardItem {
    TesseltString mime_type;
    TesseltString data;
} TesseltClipboardItem;

typedef uint32_t TesseltClipboardWriteStatus;
enum {
    TESSELT_CLIPBOARD_WRITE_DONE = 0,
    TESSELT_CLIPBOARD_WRITE_DENIED = 1,
    TESSELT_CLIPBOARD_WRITE_UNSUPPORTED = 2,
    TESSELT_CLIPBOARD_WRITE_BUSY = 3,
    TESSELT_CLIPBOARD_WRITE_INVALID = 4,
    TESSELT_CLIPBOARD_WRITE_FAILED = 5,
};

/* A sized struct: size at least 13. */
typedef struct TesseltClipboardWriteReply {
    uint64_t size;
    TesseltClipboardWriteStatus status;
    uint8_t remember;
} TesseltClipboardWriteReply;

/* Clipboard requests (OSC 52 and the kitty clipboard): the callback answers by calling
 * request->complete(request, &reply) BEFORE it returns. The request, its token and its arrays
 * live only for the call: a request kept for later and completed afterwards reaches freed
 * memory. A request the callback leaves unanswered counts as not done; an unanswered read is
 * answered to the program with an empty clipboard. */
typedef struct TesseltClipboardWriteRequest TesseltClipboardWriteRequest;
struct TesseltClipboardWriteRequest {
    TesseltClipboardKind clipboard;
    const TesseltClipboardItem* items;
    uint64_t item_count;
    TesseltString name;
    uint8_t granted;
    uint8_t password_given;
    void* token;
    void (*complete)(const TesseltClipboardWriteRequest* request,
                     const TesseltClipboardWriteReply* reply);
};

typedef uint32_t TesseltClipboardReadStatus;
enum {
    TESSELT_CLIPBOARD_READ_DATA = 0,
    TESSELT_CLIPBOARD_READ_DENIED = 1,
    TESSELT_CLIPBOARD_READ_UNSUPPORTED = 2,
    TESSELT_CLIPBOARD_READ_BUSY = 3,
    TESSELT_CLIPBOARD_READ_FAILED = 4,
};

/* A sized struct: size at least 49. */
typedef struct TesseltClipboardReadReply {
    uint64_t size;
    TesseltClipboardReadStatus status;
    const TesseltClipboardItem* items;
    uint64_t item_count;
    const TesseltString* offered_mime_types;
    uint64_t offered_count;
    uint8_t remember;
} TesseltClipboardReadReply;

typedef struct TesseltClipboardReadRequest TesseltClipboardReadRequest;
struct TesseltClipboardReadRequest {
    TesseltClipboardKind clipboard;
    const TesseltString* mime_types;
    uint64_t mime_type_count;
    uint8_t list;
    TesseltString name;
    uint8_t granted;
    uint8_t password_given;
    void* token;
    void (*complete)(const TesseltClipboardReadRequest* request,
                     const TesseltClipboardReadReply* reply);
};

/* Every callback gets the terminal and the user data of TESSELT_OPT_USERDATA first. Records
 * passed by pointer are lent for the call only.
 * The three query callbacks answer with their return value:
 *   size: true with *out filled, and the size report is written; false: no report.
 *   colour scheme: true with *out_dark 1 (dark) or 0 (light), and the report is written;
 *     false, or another value: no report.
 *   device attributes: true with *out filled (it starts zeroed), and the reply uses it; false:
 *     the built-in attributes (level 62, feature 22, device type 1) are reported. */
typedef void (*TesseltWriteFn)(TesseltTerminal, void*, const uint8_t* bytes, size_t length);
typedef void (*TesseltNotifyFn)(TesseltTerminal, void*);
typedef TesseltString (*TesseltStringFn)(TesseltTerminal, void*);
typedef bool (*TesseltSizeFn)(TesseltTerminal, void*, TesseltSizeReportSize* out);
typedef bool (*TesseltColorSchemeFn)(TesseltTerminal, void*, uint32_t* out_dark);
typedef bool (*TesseltDeviceAttributesFn)(TesseltTerminal, void*, TesseltDeviceAttributes* out);
typedef void (*TesseltClipboardWriteFn)(TesseltTerminal, void*,
                                        const TesseltClipboardWriteRequest* request);
typedef void (*TesseltClipboardReadFn)(TesseltTerminal, void*,
                                       const TesseltClipboardReadRequest* request);
typedef void (*TesseltDesktopNotificationFn)(TesseltTerminal, void*,
                                             const TesseltDesktopNotification* notification);
typedef void (*TesseltProgressFn)(TesseltTerminal, void*, const TesseltProgressReport* report);
typedef void (*TesseltUnrecognizedFn)(TesseltTerminal, void*,
                                      const TesseltUnrecognizedSequence* sequence);
typedef void (*TesseltSynchronizedOutputFn)(TesseltTerminal, void*, bool enabled);
typedef void (*TesseltSemanticPromptFn)(TesseltTerminal, void*,
                                        const TesseltSemanticPrompt* prompt);
typedef void (*TesseltAgentStatusFn)(TesseltTerminal, void*, const TesseltAgentStatus* status);
typedef void (*TesseltResizeRequestFn)(TesseltTerminal, void*,
                                       const TesseltResizeRequest* request);

/* ---- Selections (set as an option, read as data) ---- */

typedef struct TesseltSelection {
    TesseltGridRef start; /* the anchor end */
    TesseltGridRef end;   /* the moving end */
    bool rectangle;
} TesseltSelection;

/* Whether the point's cell lies inside the selection; -2 for refs or a point that do not resolve
 * on the active screen. */
TesseltResult tesselt_terminal_selection_contains(TesseltTerminal terminal,
                                                  const TesseltSelection* selection,
                                                  TesseltPoint point, bool* out) TESSELT_NOEXCEPT;
/* First to last non-blank cell of the active screen, scrollback included; -4 when all blank. */
TesseltResult tesselt_terminal_select_all(TesseltTerminal terminal,
                                          TesseltSelection* out) TESSELT_NOEXCEPT;
/* The output of the command the cell belongs to (shell-integration marks); -4 when the cell is
 * not output or no output is found. */
TesseltResult tesselt_terminal_select_output(TesseltTerminal terminal, const TesseltGridRef* ref,
                                             TesseltSelection* out) TESSELT_NOEXCEPT;

/* ---- Selection gestures ----
 * Mouse selection as a state machine in the core: the host keeps one gesture per view and one
 * event per kind, fills the event and hands it to the gesture, which yields the selection to set
 * as TESSELT_OPT_SELECTION. A gesture is registered with the terminal it anchors on: freeing the
 * terminal first detaches it, and freeing the gesture later only releases its handle. */

typedef struct TesseltSelectionGestureObject* TesseltSelectionGesture;
typedef struct TesseltSelectionGestureEventObject* TesseltSelectionGestureEvent;

typedef uint32_t TesseltSelectionGestureKind;
enum {
    TESSELT_GESTURE_PRESS = 0,
    TESSELT_GESTURE_RELEASE = 1,
    TESSELT_GESTURE_DRAG = 2,
    TESSELT_GESTURE_AUTOSCROLL_TICK = 3,
    TESSELT_GESTURE_SELECT_WORD_AND_FINISH = 4,
};

typedef uint32_t TesseltSelectionGestureEventOption;
enum {
    TESSELT_GESTURE_EVENT_CELL = 1,           /* TesseltGridRef (press, release, drag) */
    TESSELT_GESTURE_EVENT_POSITION = 2,       /* TesseltGesturePosition (press, drag, tick) */
    TESSELT_GESTURE_EVENT_MAX_DISTANCE = 3,   /* double (press) */
    TESSELT_GESTURE_EVENT_TIME = 4,           /* uint64_t, the host's unit (press) */
    TESSELT_GESTURE_EVENT_INTERVAL = 5,       /* uint64_t, same unit (press) */
    TESSELT_GESTURE_EVENT_WORD_BOUNDARIES = 6,/* TesseltCodepoints (all but release) */
    TESSELT_GESTURE_EVENT_MODE_MAP = 7,       /* uint32_t[3]: modes of clicks 1, 2, 3+ (press) */
    TESSELT_GESTURE_EVENT_RECTANGLE = 8,      /* bool (drag, tick) */
    TESSELT_GESTURE_EVENT_GEOMETRY = 9,       /* TesseltGestureGeometry (drag, tick) */
    TESSELT_GESTURE_EVENT_VIEWPORT_CELL = 10, /* TesseltPointCoordinate (tick) */
};

enum {
    TESSELT_GESTURE_MODE_CELL = 0,
    TESSELT_GESTURE_MODE_WORD = 1,
    TESSELT_GESTURE_MODE_LINE = 2,
    TESSELT_GESTURE_MODE_OUTPUT = 3,
};

typedef struct TesseltGesturePosition {
    double x;
    double y;
} TesseltGesturePosition;

typedef struct TesseltGestureGeometry {
    uint32_t columns;
    uint32_t cell_width;
    uint32_t left_padding;
    uint32_t surface_height;
} TesseltGestureGeometry;

typedef struct TesseltCodepoints {
    const uint32_t* ptr;
    uint64_t len;
} TesseltCodepoints;

typedef uint32_t TesseltSelectionGestureData;
enum {
    TESSELT_GESTURE_DATA_CLICK_COUNT = 1, /* uint8_t */
    TESSELT_GESTURE_DATA_MOVED = 2,       /* bool */
    TESSELT_GESTURE_DATA_AUTOSCROLL = 3,  /* uint32_t: 0 none, 1 up, 2 down */
    TESSELT_GESTURE_DATA_MODE = 4,        /* uint32_t, TESSELT_GESTURE_MODE_* */
    TESSELT_GESTURE_DATA_ANCHOR = 5,      /* TesseltGridRef; -4 when none or not live */
};

TesseltResult tesselt_selection_gesture_new(const TesseltAllocator* allocator,
                                            TesseltSelectionGesture* out) TESSELT_NOEXCEPT;
/* terminal may be null; the anchor is untracked when its terminal is still alive. */
void tesselt_selection_gesture_free(TesseltSelectionGesture gesture,
                                    TesseltTerminal terminal) TESSELT_NOEXCEPT;
TesseltResult tesselt_selection_gesture_event_new(const TesseltAllocator* allocator,
                                                  TesseltSelectionGestureEvent* out,
                                                  TesseltSelectionGestureKind kind)
    TESSELT_NOEXCEPT;
void tesselt_selection_gesture_event_free(TesseltSelectionGestureEvent event) TESSELT_NOEXCEPT;
TesseltResult tesselt_selection_gesture_event_set(TesseltSelectionGestureEvent event,
                                                  TesseltSelectionGestureEventOption option,
                                                  const void* value) TESSELT_NOEXCEPT;
TesseltResult tesselt_selection_gesture_get(TesseltSelectionGesture gesture,
                                            TesseltTerminal terminal,
                                            TesseltSelectionGestureData data,
                                            void* out) TESSELT_NOEXCEPT;
/* 0 with the selection (out may be null), -4 when the step yields none. */
TesseltResult tesselt_selection_gesture_handle_event(TesseltSelectionGesture gesture,
                                                     TesseltTerminal terminal,
                                                     TesseltSelectionGestureEvent event,
                                                     TesseltSelection* out) TESSELT_NOEXCEPT;

/* ---- Search over the screens and their scrollback ----
 * One needle searched on both screens. The host drives it in steps: update, tick, read the
 * progress, repeat until it reads COMPLETE. Matching folds ASCII letters only; the needle is
 * any bytes. Freeing the terminal first detaches its searches: they then answer -2 until the
 * host frees them. */

typedef struct TesseltSearchObject* TesseltSearch;

typedef uint32_t TesseltSearchOption;
enum {
    TESSELT_SEARCH_OPT_NEEDLE = 1,    /* TesseltString; null or empty clears the search */
    TESSELT_SEARCH_OPT_NO_SCROLL = 4, /* int32_t 0 or 1; 1: selecting never scrolls */
};

typedef uint32_t TesseltSearchData;
enum {
    TESSELT_SEARCH_DATA_PROGRESS = 1,         /* int32_t, TESSELT_SEARCH_PROGRESS_* */
    TESSELT_SEARCH_DATA_NEEDLE = 2,           /* TesseltString, borrowed; -4 when inactive */
    TESSELT_SEARCH_DATA_TOTAL = 3,            /* uint64_t, matches on the active screen */
    TESSELT_SEARCH_DATA_SELECTED_INDEX = 4,   /* uint64_t, 0 = lowest match; -4 when none */
    TESSELT_SEARCH_DATA_SELECTED = 5,         /* TesseltSelection; -4 when none */
    TESSELT_SEARCH_DATA_MATCHES = 6,          /* TesseltSelectionArray, in index order */
    TESSELT_SEARCH_DATA_VIEWPORT_MATCHES = 7, /* TesseltSelectionArray, top to bottom */
    TESSELT_SEARCH_DATA_NO_SCROLL = 8,        /* int32_t */
};

enum {
    TESSELT_SEARCH_PROGRESS_TICK = 0,     /* tick again */
    TESSELT_SEARCH_PROGRESS_UPDATE = 1,   /* update needed: the history wants feeding */
    TESSELT_SEARCH_PROGRESS_COMPLETE = 2, /* nothing left to do */
};

/* Caller storage for several selections: len is written always (-3 when capacity is short). */
typedef struct TesseltSelectionArray {
    TesseltSelection* ptr;
    uint64_t capacity;
    uint64_t len;
} TesseltSelectionArray;

TesseltResult tesselt_search_new(const TesseltAllocator* allocator, TesseltSearch* out,
                                 TesseltTerminal terminal) TESSELT_NOEXCEPT;
void tesselt_search_free(TesseltSearch search) TESSELT_NOEXCEPT;
TesseltResult tesselt_search_set(TesseltSearch search, TesseltSearchOption option,
                                 const void* value) TESSELT_NOEXCEPT;
TesseltResult tesselt_search_get(TesseltSearch search, TesseltSearchData data,
                                 void* out) TESSELT_NOEXCEPT;
/* Follows the terminal's screens, reloads the active area and feeds the history. */
TesseltResult tesselt_search_update(TesseltSearch search) TESSELT_NOEXCEPT;
/* One step per screen; out_progress (may be null) as TESSELT_SEARCH_DATA_PROGRESS. */
TesseltResult tesselt_search_tick(TesseltSearch search, int32_t* out_progress) TESSELT_NOEXCEPT;
/* Next moves down the screen (wrapping to the highest match), previous up; the viewport is
 * scrolled to the match unless it is visible or NO_SCROLL is set. -4 when nothing is selected. */
TesseltResult tesselt_search_select_next(TesseltSearch search) TESSELT_NOEXCEPT;
TesseltResult tesselt_search_select_previous(TesseltSearch search) TESSELT_NOEXCEPT;

/* ---- Options ---- */

/* The value is a pointer: for user data and callbacks the pointer itself, else a pointer to the
 * value (a null pointer restores the default). */
typedef uint32_t TesseltTerminalOption;
enum {
    TESSELT_OPT_USERDATA = 1,
    TESSELT_OPT_WRITE = 2,                  /* TesseltWriteFn */
    TESSELT_OPT_BELL = 3,                   /* TesseltNotifyFn */
    TESSELT_OPT_ENQUIRY = 4,                /* TesseltStringFn */
    TESSELT_OPT_XTVERSION = 5,              /* TesseltStringFn */
    TESSELT_OPT_TITLE_CHANGED = 6,          /* TesseltNotifyFn */
    TESSELT_OPT_SIZE = 7,                   /* TesseltSizeFn */
    TESSELT_OPT_COLOR_SCHEME = 8,           /* TesseltColorSchemeFn */
    TESSELT_OPT_DEVICE_ATTRIBUTES = 9,      /* TesseltDeviceAttributesFn */
    TESSELT_OPT_TITLE = 10,                 /* TesseltString */
    TESSELT_OPT_PWD = 11,                   /* TesseltString */
    TESSELT_OPT_DEFAULT_FOREGROUND = 12,    /* TesseltColorRgb */
    TESSELT_OPT_DEFAULT_BACKGROUND = 13,    /* TesseltColorRgb */
    TESSELT_OPT_DEFAULT_CURSOR_COLOR = 14,  /* TesseltColorRgb */
    TESSELT_OPT_PALETTE = 15,               /* TesseltColorRgb[256] */
    TESSELT_OPT_IMAGE_STORAGE_LIMIT = 16,   /* uint64_t bytes */
    TESSELT_OPT_IMAGE_FILES_ALLOWED = 17,   /* bool */
    TESSELT_OPT_TEMPORARY_FILE_TEXT = 18,   /* TesseltString, at most 1024 bytes */
    TESSELT_OPT_SHARED_MEMORY_ALLOWED = 19, /* bool */
    TESSELT_OPT_APC_PAYLOAD_LIMITS = 20,    /* uint64_t bytes */
    TESSELT_OPT_KITTY_PAYLOAD_LIMIT = 21,   /* uint64_t bytes */
    TESSELT_OPT_SELECTION = 22,             /* TesseltSelection */
    TESSELT_OPT_DEFAULT_CURSOR_STYLE = 23,  /* uint32_t 0-3 */
    TESSELT_OPT_DEFAULT_CURSOR_BLINK = 24,  /* bool */
    TESSELT_OPT_GLYPH_REGISTRATION = 25,    /* bool */
    TESSELT_OPT_PWD_CHANGED = 26,           /* TesseltNotifyFn */
    TESSELT_OPT_CLIPBOARD_WRITE = 27,       /* TesseltClipboardWriteFn */
    TESSELT_OPT_MAX_SCROLLBACK_BYTES = 28,  /* uint64_t */
    TESSELT_OPT_MAX_SCROLLBACK_ROWS = 29,   /* uint64_t */
    TESSELT_OPT_DESKTOP_NOTIFICATION = 30,  /* TesseltDesktopNotificationFn */
    TESSELT_OPT_PROGRESS = 31,              /* TesseltProgressFn */
    /* Records the raw bytes of an unfinished sequence after each write (at most this many; 0
     * frees the record), so that a snapshot can carry them and a restore replay them. */
    TESSELT_OPT_PENDING_TAIL = 32,          /* uint64_t maximum length */
    TESSELT_OPT_TITLE_REPORT = 33,          /* bool */
    TESSELT_OPT_MODE_DEFAULT = 34,          /* TesseltModeValue */
    TESSELT_OPT_MODE = 35,                  /* TesseltModeValue */
    TESSELT_OPT_UNRECOGNIZED = 36,          /* TesseltUnrecognizedFn */
    TESSELT_OPT_CAPTURE_LIMIT = 37,         /* uint64_t bytes */
    TESSELT_OPT_TERMINAL_NAME = 38,         /* TesseltString, at most 128 bytes */
    TESSELT_OPT_CLIPBOARD_READ = 39,        /* TesseltClipboardReadFn */
    TESSELT_OPT_CLIPBOARD_LIMIT = 40,       /* uint64_t bytes */
    /* Which row a resize keeps in place: true (the default) the cursor's distance from the
     * bottom of the screen, false the top row of the screen. */
    TESSELT_OPT_CURSOR_ANCHORED_RESIZE = 41, /* bool */
    TESSELT_OPT_SYNCHRONIZED_OUTPUT = 42,   /* TesseltSynchronizedOutputFn */
    TESSELT_OPT_SEMANTIC_PROMPT = 43,       /* TesseltSemanticPromptFn */
    TESSELT_OPT_FULL_RESET = 44,            /* TesseltNotifyFn */
    TESSELT_OPT_CHECKSUM_REPORT = 45,       /* bool */
    /* How the rectangle checksum (DECRQCRA) counts, restored by soft and full reset: bit 0 no
     * negation, bit 1 attributes left out, bit 2 blanks always count, bit 3 blanks count as
     * spaces, bit 4 whole code points of wide characters. 32 or more: -2. */
    TESSELT_OPT_CHECKSUM_SETTING = 46,      /* uint8_t below 32 */
    TESSELT_OPT_AGENT_STATUS = 47,          /* TesseltAgentStatusFn */
    TESSELT_OPT_RESIZE_REQUEST = 48,        /* TesseltResizeRequestFn */
};

/* A mode number (ANSI modes carry 0x8000) and its value. */
typedef struct TesseltModeValue {
    uint16_t mode;
    bool value;
} TesseltModeValue;

TesseltResult tesselt_terminal_set(TesseltTerminal terminal, TesseltTerminalOption option,
                                   const void* value) TESSELT_NOEXCEPT;

/* ---- Data ---- */

typedef uint32_t TesseltTerminalData;
enum {
    TESSELT_DATA_COLS = 1,                   /* uint16_t */
    TESSELT_DATA_ROWS = 2,                   /* uint16_t */
    TESSELT_DATA_CURSOR_X = 3,               /* uint16_t */
    TESSELT_DATA_CURSOR_Y = 4,               /* uint16_t */
    TESSELT_DATA_CURSOR_PENDING_WRAP = 5,    /* bool */
    TESSELT_DATA_ACTIVE_SCREEN = 6,          /* uint32_t: 0 primary, 1 alternate */
    TESSELT_DATA_CURSOR_VISIBLE = 7,         /* bool */
    TESSELT_DATA_KITTY_KEYBOARD_FLAGS = 8,   /* uint8_t */
    TESSELT_DATA_SCROLLBAR = 9,              /* TesseltScrollbar */
    TESSELT_DATA_CURSOR_STYLE = 10,          /* uint64_t[2] */
    TESSELT_DATA_MOUSE_REPORTING = 11,       /* bool */
    TESSELT_DATA_TITLE = 12,                 /* TesseltString */
    TESSELT_DATA_PWD = 13,                   /* TesseltString */
    TESSELT_DATA_TOTAL_ROWS = 14,            /* uint64_t */
    TESSELT_DATA_SCROLLBACK_ROWS = 15,       /* uint64_t */
    TESSELT_DATA_WIDTH_PX = 16,              /* uint32_t */
    TESSELT_DATA_HEIGHT_PX = 17,             /* uint32_t */
    TESSELT_DATA_FOREGROUND = 18,            /* TesseltColorRgb */
    TESSELT_DATA_BACKGROUND = 19,            /* TesseltColorRgb */
    TESSELT_DATA_CURSOR_COLOR = 20,          /* TesseltColorRgb */
    TESSELT_DATA_PALETTE = 21,               /* TesseltColorRgb[256] */
    TESSELT_DATA_DEFAULT_FOREGROUND = 22,    /* TesseltColorRgb */
    TESSELT_DATA_DEFAULT_BACKGROUND = 23,    /* TesseltColorRgb */
    TESSELT_DATA_DEFAULT_CURSOR_COLOR = 24,  /* TesseltColorRgb */
    TESSELT_DATA_DEFAULT_PALETTE = 25,       /* TesseltColorRgb[256] */
    TESSELT_DATA_IMAGE_STORAGE_LIMIT = 26,   /* uint64_t */
    TESSELT_DATA_IMAGE_FILES_ALLOWED = 27,   /* bool */
    TESSELT_DATA_TEMPORARY_FILE_TEXT = 28,   /* TesseltString */
    TESSELT_DATA_SHARED_MEMORY_ALLOWED = 29, /* bool */
    TESSELT_DATA_VIEWPORT_COUNTER = 30,      /* uint64_t: the count itself, not an address */
    TESSELT_DATA_SELECTION = 31,             /* TesseltSelection */
    TESSELT_DATA_VIEWPORT_AT_BOTTOM = 32,    /* bool */
    TESSELT_DATA_HANDLER_ERROR = 33,         /* bool */
    TESSELT_DATA_MAX_SCROLLBACK_BYTES = 34,  /* uint64_t */
    TESSELT_DATA_MAX_SCROLLBACK_ROWS = 35,   /* uint64_t */
    TESSELT_DATA_PENDING_TAIL_MAX = 36,      /* uint64_t */
    TESSELT_DATA_MODE = 37,                  /* TesseltModeValue: mode in, value out */
    TESSELT_DATA_PARSER_IDLE = 38,           /* bool */
    TESSELT_DATA_AT_PROMPT = 39,             /* bool */
    TESSELT_DATA_BYTE_LIMIT = 40,            /* uint64_t */
    TESSELT_DATA_POINTER_SHAPE = 41,         /* uint32_t */
    TESSELT_DATA_MEMORY_USAGE = 42,          /* TesseltMemoryUsage (sized) */
};

typedef struct TesseltScrollbar {
    uint64_t total;  /* rows of the page list */
    uint64_t offset; /* the viewport's top row from the top of the scrollback */
    uint64_t length; /* the viewport's rows */
} TesseltScrollbar;

typedef struct TesseltScreenMemory {
    uint64_t pages;
    uint64_t virtual_bytes;
    uint64_t resident_bytes;
    uint64_t compressed_pages;
    uint64_t compressed_bytes;
    uint64_t image_bytes;
} TesseltScreenMemory;

/* A sized struct: size at least 112. */
typedef struct TesseltMemoryUsage {
    uint64_t size;
    uint64_t compression_supported;
    TesseltScreenMemory primary;
    TesseltScreenMemory alternate;
} TesseltMemoryUsage;

TesseltResult tesselt_terminal_get(TesseltTerminal terminal, TesseltTerminalData data,
                                   void* out) TESSELT_NOEXCEPT;

/* ---- Encoders loaded from a terminal ---- */

/* Copies modes 1, 66, 67, 1035, 1036, modifyOtherKeys level 2 and the active screen's kitty
 * flags; sets the option-as-alt choice to never. */
TesseltResult tesselt_key_encoder_set_from_terminal(TesseltKeyEncoder encoder,
                                                    TesseltTerminal terminal) TESSELT_NOEXCEPT;
/* Copies the mouse tracking mode and format; a change of either forgets the last reported
 * cell, so loading them before every event keeps motion de-duplication working. */
TesseltResult tesselt_mouse_encoder_set_from_terminal(TesseltMouseEncoder encoder,
                                                      TesseltTerminal terminal) TESSELT_NOEXCEPT;

/* ==== End of terminal ========================================================================= */

/* ==== Render state ===========================================================================
 * The host's copy of a terminal for drawing, updated every frame under the engine lock and read
 * afterwards without it: dirty level, colours, cursor, and the rows and cells through two
 * iterators. Iterators point into the state and are valid until its next update. */

typedef struct TesseltRenderStateObject* TesseltRenderState;
typedef struct TesseltRenderStateRowIteratorObject* TesseltRenderStateRowIterator;
typedef struct TesseltRenderStateRowCellsObject* TesseltRenderStateRowCells;

typedef uint32_t TesseltRenderStateDirty;
enum {
    TESSELT_RENDER_STATE_DIRTY_NONE = 0,
    TESSELT_RENDER_STATE_DIRTY_PARTIAL = 1, /* some rows changed: their dirty flags say which */
    TESSELT_RENDER_STATE_DIRTY_FULL = 2,    /* redraw everything */
};

typedef uint32_t TesseltRenderStateData;
enum {
    TESSELT_RENDER_STATE_DATA_COLS = 1,                 /* uint16_t */
    TESSELT_RENDER_STATE_DATA_ROWS = 2,                 /* uint16_t */
    TESSELT_RENDER_STATE_DATA_DIRTY = 3,                /* TesseltRenderStateDirty */
    TESSELT_RENDER_STATE_DATA_ROW_ITERATOR = 4,         /* TesseltRenderStateRowIterator*: reset */
    TESSELT_RENDER_STATE_DATA_BACKGROUND = 5,           /* TesseltColorRgb */
    TESSELT_RENDER_STATE_DATA_FOREGROUND = 6,           /* TesseltColorRgb */
    TESSELT_RENDER_STATE_DATA_CURSOR_COLOR = 7,         /* TesseltColorRgb; -4 when absent */
    TESSELT_RENDER_STATE_DATA_CURSOR_COLOR_PRESENT = 8, /* bool */
    TESSELT_RENDER_STATE_DATA_PALETTE = 9,              /* TesseltColorRgb[256] */
    TESSELT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE = 10, /* uint32_t: 0 bar, 1 block, 2 underline, 3 hollow */
    TESSELT_RENDER_STATE_DATA_CURSOR_VISIBLE = 11,      /* bool */
    TESSELT_RENDER_STATE_DATA_CURSOR_BLINKING = 12,     /* bool */
    TESSELT_RENDER_STATE_DATA_CURSOR_TERMINAL_FLAG = 13, /* bool */
    TESSELT_RENDER_STATE_DATA_CURSOR_IN_VIEWPORT = 14,  /* bool */
    TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X = 15,   /* uint16_t; -4 outside the viewport */
    TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y = 16,   /* uint16_t; -4 outside the viewport */
    TESSELT_RENDER_STATE_DATA_CURSOR_WIDE_TAIL = 17,    /* bool; -4 outside the viewport */
    TESSELT_RENDER_STATE_DATA_CURSOR = 18,              /* TesseltRenderStateCursor */
    TESSELT_RENDER_STATE_DATA_COLORS = 19,              /* TesseltRenderStateColors */
    TESSELT_RENDER_STATE_DATA_MARGINS = 20,             /* uint32_t: above | below << 16 */
    TESSELT_RENDER_STATE_DATA_MARGIN_REQUEST = 21,      /* uint32_t: above | below << 16 */
    TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR = 22,  /* TesseltPlacementIterator**: fills it */
    TESSELT_RENDER_STATE_DATA_PLACEMENT_GENERATION = 23, /* uint64_t: changes when the draws do */
    /* uint16_t: for a partial state, the viewport rows its content moved up since the dirty marks
       were last cleared (row r now shows what row r + n showed; the rows that came in are dirty);
       0 otherwise */
    TESSELT_RENDER_STATE_DATA_SCROLLED_ROWS = 24,
};

/* A sized struct: size at least 24. The viewport fields are written only when in_viewport. */
typedef struct TesseltRenderStateCursor {
    uint64_t size;
    uint8_t in_viewport;
    uint8_t reserved0;
    uint16_t viewport_x;
    uint16_t viewport_y;
    uint8_t wide_tail;
    uint8_t visible;
    uint8_t blinking;
    uint8_t terminal_flag;
    uint8_t reserved1[2];
    uint32_t visual_style;
} TesseltRenderStateCursor;

/* A sized struct: size at least 786. cursor is written only when cursor_present. */
typedef struct TesseltRenderStateColors {
    uint64_t size;
    TesseltColorRgb background;
    TesseltColorRgb foreground;
    TesseltColorRgb cursor;
    uint8_t cursor_present;
    TesseltColorRgb palette[256];
} TesseltRenderStateColors;

/* ---- Kitty images ----
 * Two kinds of image placement reach the screen. Ordinary placements come as draw records of
 * the placements touching the viewport; placements drawn through placeholder cells come as runs
 * of placeholder cells per row, each resolved to the part of the image its cells show. Records
 * are little-endian; an image reference names the stored image until the terminal next changes.
 * The host may skip re-uploading its image draws while the placement generation stays the same. */

typedef uint32_t TesseltPlacementKind;
enum {
    TESSELT_PLACEMENT_KIND_RELATIVE = 1, /* placed relative to a parent placement */
    TESSELT_PLACEMENT_KIND_PIN = 2,      /* anchored at a cell of the page list */
};

typedef uint32_t TesseltPlacementLayer;
enum {
    TESSELT_PLACEMENT_LAYER_BELOW_BACKGROUND = 0, /* z below -1073741824 */
    TESSELT_PLACEMENT_LAYER_BELOW_TEXT = 1,       /* z below 0 */
    TESSELT_PLACEMENT_LAYER_ABOVE_TEXT = 2,
};

/* One ordinary placement to draw (80 bytes). Sizes and offsets in pixels, source in image
 * pixels, viewport position in cells (it may lie above or left of the viewport: clip). */
typedef struct TesseltPlacementDraw {
    uint64_t image;
    TesseltPlacementKind kind;
    uint32_t placement_id; /* 0 when the program gave none */
    uint32_t image_id;
    TesseltPlacementLayer layer;
    int32_t z;
    int32_t viewport_x;
    int32_t viewport_y;
    uint32_t grid_cols;
    uint32_t grid_rows;
    uint32_t offset_x; /* inside the first cell */
    uint32_t offset_y;
    uint32_t width;
    uint32_t height;
    uint32_t source_x;
    uint32_t source_y;
    uint32_t source_width;
    uint32_t source_height;
    uint32_t reserved;
} TesseltPlacementDraw;

typedef uint8_t TesseltPlacementRunState;
enum {
    TESSELT_PLACEMENT_RUN_UNRESOLVED = 0,
    TESSELT_PLACEMENT_RUN_RESOLVED = 2,
};

/* A run of placeholder cells of one row (88 bytes). The first eight fields are the resolution,
 * zero unless state is resolved (found may be set alone: the placement exists but shows nothing
 * here); destination in screen pixels from the run's first cell, source in image pixels. */
typedef struct TesseltVirtualPlacementRun {
    uint64_t placement_key; /* placement id x 2 + 1 for a client id */
    uint64_t found_image_id;
    uint8_t found;
    uint8_t reserved0[7];
    uint64_t image;
    int32_t destination_x;
    int32_t destination_y;
    int32_t destination_width;
    int32_t destination_height;
    uint32_t source_x;
    uint32_t source_y;
    uint32_t source_width;
    uint32_t source_height;
    uint32_t image_id;     /* from the cells: foreground colour and third mark */
    uint32_t placement_id; /* from the cells' underline colour; 0 when none */
    uint32_t image_row;
    uint32_t image_col;    /* of the first cell */
    uint16_t col;          /* first grid column */
    uint16_t cells;
    TesseltPlacementRunState state;
    uint8_t reserved1[3];
} TesseltVirtualPlacementRun;

/* The runs of one row. */
typedef struct TesseltPlacementRunList {
    const TesseltVirtualPlacementRun* runs;
    uint64_t count;
    uint64_t capacity;
} TesseltPlacementRunList;

/* Filled by TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR (twenty 64-bit words); the core leaves
 * caller[] alone and zeroes reserved[]. Valid until the state's next update. */
typedef struct TesseltPlacementIterator {
    uint64_t caller[2];
    const TesseltPlacementRunList* row_runs; /* one per row, from the first row */
    uint64_t row_count;
    int64_t row_offset; /* the first row's position relative to the viewport's first row */
    const TesseltPlacementDraw* draws;
    uint64_t draw_count;
    uint64_t reserved[13];
} TesseltPlacementIterator;

TesseltResult tesselt_render_state_new(const TesseltAllocator* allocator,
                                       TesseltRenderState* out) TESSELT_NOEXCEPT;
void tesselt_render_state_free(TesseltRenderState state) TESSELT_NOEXCEPT;
/* Copies what changed in the terminal; -1 when memory ran out (the next update is then full). */
TesseltResult tesselt_render_state_update(TesseltRenderState state,
                                          TesseltTerminal terminal) TESSELT_NOEXCEPT;
/* The frame is drawn: dirty level none, no row dirty. */
TesseltResult tesselt_render_state_clear_dirty(TesseltRenderState state) TESSELT_NOEXCEPT;
/* Writes the style records of changed rows; call after every update, before reading styles. */
TesseltResult tesselt_render_state_apply_color_spans(TesseltRenderState state) TESSELT_NOEXCEPT;
TesseltResult tesselt_render_state_get(TesseltRenderState state, TesseltRenderStateData data,
                                       void* out) TESSELT_NOEXCEPT;

/* ---- Rows ---- */

typedef uint32_t TesseltRenderStateRowData;
enum {
    TESSELT_RENDER_STATE_ROW_DATA_DIRTY = 1,     /* bool */
    TESSELT_RENDER_STATE_ROW_DATA_ROW = 2,       /* uint64_t row word (see tesselt_row_get) */
    TESSELT_RENDER_STATE_ROW_DATA_CELLS = 3,     /* TesseltRenderStateRowCells*: reset */
    TESSELT_RENDER_STATE_ROW_DATA_SELECTION = 4, /* TesseltRowSelection; -4 when none */
    TESSELT_RENDER_STATE_ROW_DATA_CELL_WORDS = 5, /* TesseltCellWords */
    TESSELT_RENDER_STATE_ROW_DATA_POSITION = 6,  /* int32_t from the viewport's first row */
    TESSELT_RENDER_STATE_ROW_DATA_SOURCE = 7,    /* TesseltRowSource */
};

/* A sized struct: size at least 12. end is inclusive. */
typedef struct TesseltRowSelection {
    uint64_t size;
    uint16_t start;
    uint16_t end;
} TesseltRowSelection;

/* A row's cell words (see tesselt_cell_get), one per column. */
typedef struct TesseltCellWords {
    const uint64_t* ptr;
    uint64_t len;
} TesseltCellWords;

/* The serial of the page the row was copied from, and the row's index in that page plus one. */
typedef struct TesseltRowSource {
    uint64_t page_serial;
    uint64_t row;
} TesseltRowSource;

TesseltResult tesselt_render_state_row_iterator_new(
    const TesseltAllocator* allocator, TesseltRenderStateRowIterator* out) TESSELT_NOEXCEPT;
void tesselt_render_state_row_iterator_free(TesseltRenderStateRowIterator iterator) TESSELT_NOEXCEPT;
/* Moves to the next row; false at the end (the last row stays current). */
bool tesselt_render_state_row_iterator_next(TesseltRenderStateRowIterator iterator) TESSELT_NOEXCEPT;
TesseltResult tesselt_render_state_row_iterator_get(TesseltRenderStateRowIterator iterator,
                                                    TesseltRenderStateRowData data,
                                                    void* out) TESSELT_NOEXCEPT;

/* ---- Cells ---- */

typedef uint32_t TesseltRenderStateCellData;
enum {
    TESSELT_RENDER_STATE_CELL_DATA_CELL = 1,        /* uint64_t cell word */
    TESSELT_RENDER_STATE_CELL_DATA_STYLE = 2,       /* uint64_t[2]; zero when unstyled */
    TESSELT_RENDER_STATE_CELL_DATA_TEXT_LENGTH = 3, /* uint32_t codepoints */
    TESSELT_RENDER_STATE_CELL_DATA_CODEPOINTS = 4,  /* TesseltCellText of uint32_t */
    TESSELT_RENDER_STATE_CELL_DATA_BACKGROUND = 5,  /* TesseltColorRgb; -4 when none */
    TESSELT_RENDER_STATE_CELL_DATA_FOREGROUND = 6,  /* TesseltColorRgb; -4 when none */
    TESSELT_RENDER_STATE_CELL_DATA_SELECTED = 7,    /* bool */
    TESSELT_RENDER_STATE_CELL_DATA_STYLED = 8,      /* bool */
    TESSELT_RENDER_STATE_CELL_DATA_UTF8 = 9,        /* TesseltCellText of bytes */
};

/* A buffer the core fills: ptr and capacity (in elements) from the caller, len written back (the
 * length needed when -3 is returned). */
typedef struct TesseltCellText {
    void* ptr;
    uint64_t capacity;
    uint64_t len;
} TesseltCellText;

TesseltResult tesselt_render_state_row_cells_new(const TesseltAllocator* allocator,
                                                 TesseltRenderStateRowCells* out) TESSELT_NOEXCEPT;
void tesselt_render_state_row_cells_free(TesseltRenderStateRowCells cells) TESSELT_NOEXCEPT;
bool tesselt_render_state_row_cells_next(TesseltRenderStateRowCells cells) TESSELT_NOEXCEPT;
TesseltResult tesselt_render_state_row_cells_get(TesseltRenderStateRowCells cells,
                                                 TesseltRenderStateCellData data,
                                                 void* out) TESSELT_NOEXCEPT;

/* ==== End of render state ===================================================================== */

/* ==== Paste ===================================================================================
 * Pasted or inserted text sent to the program: the host's data provider hands the text over in
 * the first type of "text/plain", "text/plain;charset=utf-8", "UTF8_STRING", "TEXT", "STRING" it
 * offers; control bytes become spaces; bracketed paste (mode 2004) adds its markers, otherwise
 * line feeds become carriage returns. Result -5: the provider returned false; -7: the text is
 * unsafe (see tesselt_paste_is_safe) and allow_unsafe is clear. Nothing is sent on failure.
 * Paste events: when the program turned on mode 5522 and a clipboard-read callback is installed,
 * a clipboard paste (source 0) is instead announced to the program (OSC 5522 with the offered
 * types and a one-shot password; the provider is not called) and the program reads it through
 * that callback; -5 when no random bytes were available. */

typedef uint32_t TesseltPasteSource;
enum {
    TESSELT_PASTE_CLIPBOARD = 0,
    TESSELT_PASTE_TEXT_INPUT = 1,
};

/* Stores bytes of the pasted data; false when it could not. */
typedef bool (*TesseltPasteAppendFn)(void* context, const uint8_t* bytes, size_t length);
/* Delivers the data in the given type through append (any number of calls); false: no data. */
typedef bool (*TesseltPasteProviderFn)(void* userdata, const uint8_t* type, size_t type_length,
                                       TesseltPasteAppendFn append, void* append_context);

/* A sized struct: size at least 49, bytes past the 56 known ones zero. */
typedef struct TesseltPasteOptions {
    uint64_t size;
    uint32_t clipboard; /* 0 standard, other: primary selection */
    TesseltPasteSource source;
    const TesseltString* types; /* the host's order of preference; null: none */
    uint64_t type_count;
    TesseltPasteProviderFn provider;
    void* provider_userdata;
    uint8_t allow_unsafe; /* bit 0: skip the safety test */
} TesseltPasteOptions;

TesseltResult tesselt_terminal_paste(TesseltTerminal terminal, const TesseltPasteOptions* options,
                                     bool* out_pasted) TESSELT_NOEXCEPT;

/* 1 safe, 0 unsafe: a line feed, a carriage return or ESC [201~ makes text unsafe. */
int tesselt_paste_is_safe(const uint8_t* bytes, size_t length) TESSELT_NOEXCEPT;

/* Encodes text in place as a bracketed paste sends it, without the markers: the control bytes a
 * paste never sends become spaces (ESC among them); line feeds and every other byte stay. What a
 * host shows as the text a paste will send. A null bytes pointer does nothing. */
void tesselt_paste_encode_text(uint8_t* bytes, size_t length) TESSELT_NOEXCEPT;

/* ==== End of paste ============================================================================ */

/* ==== Snapshots ===============================================================================
 * A whole terminal as TESSLSNP bytes, and a new terminal restored from them. Results -5 (the
 * write callback returned false) and -6 (a size does not fit its field or limit) come from
 * here. */

/* Takes the next chunk of the snapshot; false stops the write (-5). */
typedef bool (*TesseltSnapshotWriteFn)(void* userdata, const uint8_t* bytes, size_t length);

/* Writes the terminal's snapshot through write in chunks of at most 4096 bytes (a larger single
 * piece arrives whole). The terminal is not changed. -2 for a null terminal or callback, for
 * unfinished input that cannot be captured (TESSELT_OPT_PENDING_TAIL off or overflowed) and for
 * state a reader could not accept; -1 out of memory; -5; -6. After a failure, discard the
 * bytes already delivered. */
TesseltResult tesselt_terminal_write_snapshot(TesseltTerminal terminal,
                                              TesseltSnapshotWriteFn write,
                                              void* userdata) TESSELT_NOEXCEPT;

typedef struct TesseltSnapshotReaderObject* TesseltSnapshotReader;

typedef uint32_t TesseltSnapshotReaderOption;
enum {
    TESSELT_SNAPSHOT_OPT_MAX_CONTINUATION = 1, /* uint64_t bytes, default 68157440 */
    TESSELT_SNAPSHOT_OPT_KEEP_RECORDING = 2,   /* bool: the restored terminal keeps capturing */
    TESSELT_SNAPSHOT_OPT_COMPRESS_HISTORY = 3, /* bool: restored scrollback is compressed */
    TESSELT_SNAPSHOT_OPT_IMAGE_LIMIT = 4,      /* uint64_t bytes; null: 10000000 */
};

typedef uint32_t TesseltSnapshotReaderData;
enum {
    TESSELT_SNAPSHOT_DATA_MAX_CONTINUATION = 1,      /* uint64_t */
    TESSELT_SNAPSHOT_DATA_BYTES_READ = 2,            /* uint64_t */
    TESSELT_SNAPSHOT_DATA_PRIMARY_HISTORY = 3,       /* uint64_t rows */
    TESSELT_SNAPSHOT_DATA_ALTERNATE_HISTORY = 4,     /* uint64_t rows */
    TESSELT_SNAPSHOT_DATA_KEEP_RECORDING = 8,        /* uint8_t */
    TESSELT_SNAPSHOT_DATA_COMPRESS_HISTORY = 9,      /* uint8_t */
    TESSELT_SNAPSHOT_DATA_IMAGE_LIMIT = 10,          /* uint64_t */
    TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGES = 15,       /* uint32_t */
    TESSELT_SNAPSHOT_DATA_ALTERNATE_IMAGES = 16,     /* uint32_t */
    TESSELT_SNAPSHOT_DATA_PRIMARY_IMAGE_BYTES = 17,  /* uint64_t pending image data */
    TESSELT_SNAPSHOT_DATA_ALTERNATE_IMAGE_BYTES = 18 /* uint64_t pending image data */
};

/* A reader over bytes the caller keeps valid until the reader is freed (null only with length
 * 0). -2 for a null out pointer or bytes, -1 out of memory. */
TesseltResult tesselt_snapshot_reader_new(const TesseltAllocator* allocator,
                                          TesseltSnapshotReader* out, const uint8_t* bytes,
                                          size_t length) TESSELT_NOEXCEPT;
/* Does not free a terminal the reader restored. */
void tesselt_snapshot_reader_free(TesseltSnapshotReader reader) TESSELT_NOEXCEPT;
/* Before the restore only (-2 after); value null resets the option; -8 for an unknown id. */
TesseltResult tesselt_snapshot_reader_set(TesseltSnapshotReader reader,
                                          TesseltSnapshotReaderOption option,
                                          const void* value) TESSELT_NOEXCEPT;
/* Restores once: 0 and a new terminal (the caller frees it); -2 for any damage or a second
 * call; -1 out of memory; -6 pending input above the maximum continuation. */
TesseltResult tesselt_snapshot_reader_restore(TesseltSnapshotReader reader,
                                              TesseltTerminal* out) TESSELT_NOEXCEPT;
/* -4 when the value does not exist (yet); -8 for an unknown id. */
TesseltResult tesselt_snapshot_reader_get(TesseltSnapshotReader reader,
                                          TesseltSnapshotReaderData data,
                                          void* out) TESSELT_NOEXCEPT;

/* ==== End of snapshots ======================================================================== */

/* ==== Formatter ===============================================================================
 * A terminal's content as plain text, VT (text with the sequences that rebuild the screen when a
 * terminal replays it) or HTML. Options persist in the handle; every format call reads the
 * terminal as it is at that moment, and the three output calls give the same bytes.
 *
 * Lifetime: a formatter refers to its terminal without owning it. Free every formatter before
 * the terminal it was made over (tesselt_formatter_free, then tesselt_terminal_free). A stored
 * selection holds plain grid refs, valid until the terminal's pages next change: a format call
 * whose selection no longer lies in the active screen's pages returns -2 and writes nothing. */

typedef struct TesseltFormatterObject* TesseltFormatter;

typedef uint32_t TesseltFormatKind;
enum {
    TESSELT_FORMAT_PLAIN = 0,
    TESSELT_FORMAT_VT = 1,
    TESSELT_FORMAT_HTML = 2,
};

typedef uint32_t TesseltFormatterOption;
enum {
    TESSELT_FORMATTER_OPT_FORMAT = 1,    /* uint32_t TesseltFormatKind; null: plain */
    TESSELT_FORMATTER_OPT_UNWRAP = 2,    /* bool, join soft-wrapped rows; null: off */
    TESSELT_FORMATTER_OPT_TRIM = 3,      /* bool, plain: spaces count as blanks; null: on */
    TESSELT_FORMATTER_OPT_SELECTION = 4, /* TesseltSelection; null: the whole active screen */
    TESSELT_FORMATTER_OPT_EXTRA = 5,     /* uint32_t TesseltFormatterExtra bits; null: 0x181 */
};

typedef uint32_t TesseltFormatterExtra;
enum {
    TESSELT_FORMATTER_EXTRA_PALETTE = 1 << 0,          /* VT: OSC 4; HTML: CSS variables */
    TESSELT_FORMATTER_EXTRA_MODES = 1 << 1,            /* VT: modes off their defaults */
    TESSELT_FORMATTER_EXTRA_SCROLLING_REGION = 1 << 2, /* VT: margins */
    TESSELT_FORMATTER_EXTRA_TABSTOPS = 1 << 3,         /* VT: tab stops */
    TESSELT_FORMATTER_EXTRA_PWD = 1 << 4,              /* VT: working directory (OSC 7) */
    TESSELT_FORMATTER_EXTRA_KEYBOARD = 1 << 5,         /* VT: modifyOtherKeys level 2 */
    TESSELT_FORMATTER_EXTRA_CURSOR = 1 << 6,           /* VT: cursor position, pending wrap */
    TESSELT_FORMATTER_EXTRA_STYLE = 1 << 7,            /* VT: the cursor's pen style */
    TESSELT_FORMATTER_EXTRA_HYPERLINK = 1 << 8,        /* VT: the cursor's open hyperlink */
    TESSELT_FORMATTER_EXTRA_PROTECTION = 1 << 9,       /* VT: character protection */
    TESSELT_FORMATTER_EXTRA_KITTY_KEYBOARD = 1 << 10,  /* VT: kitty keyboard flags */
    TESSELT_FORMATTER_EXTRA_CHARSETS = 1 << 11,        /* VT: G0-G3 and their invocations */
};

/* Takes bytes of the output; false stops it (the format call then returns -5). */
typedef bool (*TesseltFormatterWriteFn)(void* user_data, const uint8_t* bytes, size_t length);

/* Defaults: plain, unwrap off, trim on, no selection, extras 0x181. -2 for a null out or
 * terminal (out then null), -1 out of memory. */
TesseltResult tesselt_formatter_new(const TesseltAllocator* allocator, TesseltFormatter* out,
                                    TesseltTerminal terminal) TESSELT_NOEXCEPT;
void tesselt_formatter_free(TesseltFormatter formatter) TESSELT_NOEXCEPT;
/* -8 for an unknown option, -2 for a bad value (nothing stored). */
TesseltResult tesselt_formatter_set(TesseltFormatter formatter, TesseltFormatterOption option,
                                    const void* value) TESSELT_NOEXCEPT;
/* Into the caller's buffer (null: capacity 0). -3 when it does not fit: out_length then holds
 * the length needed and the buffer an unspecified prefix. */
TesseltResult tesselt_formatter_format_buf(TesseltFormatter formatter, uint8_t* buffer,
                                           size_t capacity,
                                           size_t* out_length) TESSELT_NOEXCEPT;
/* Into a buffer of exactly the output's length, allocated with allocator (null: the C heap);
 * free it with tesselt_free(allocator, pointer, length). Empty output: null and 0. */
TesseltResult tesselt_formatter_format_alloc(TesseltFormatter formatter,
                                             const TesseltAllocator* allocator,
                                             uint8_t** out_pointer,
                                             size_t* out_length) TESSELT_NOEXCEPT;
/* Through write_fn, in pieces of up to 4096 bytes staged by the core (larger writes go straight
 * through). -5 when write_fn refused (what it took stays delivered), -6 when the byte count
 * would pass 2^64 - 1. */
TesseltResult tesselt_formatter_format_cb(TesseltFormatter formatter,
                                          TesseltFormatterWriteFn write_fn,
                                          void* user_data) TESSELT_NOEXCEPT;

/* ==== End of formatter ======================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* ZARIRIROVI_H */
