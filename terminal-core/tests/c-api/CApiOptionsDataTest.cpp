/*
 * Drives the terminal's numbered option setter and data getter through their id ranges, defaults,
 * limits and refusals. A recurring pattern is to set an option, read it back through a data id,
 * then set it to null and see the default return. Where an effect is checked without a data id,
 * tests look into the C++ core behind the handle, and they also write to the core to stand in for
 * what a running program would have changed. Each test gets a fresh 20 by 6 terminal, so no
 * setting carries over to the next.
 */
#include <array>
#include <cstring>
#include <string>

#include "support/CApiTestSupport.h"

namespace zaririrovi::testing {
namespace {

class CApiOptions : public CApiTerminalTest {
  protected:
    void SetUp() override { make(20, 6); }

    // T must be exactly the type that the data id writes, because the getter receives only an
    // untyped pointer. Calls that ignore the return value check the result code alone. On a result
    // such as no value, out keeps its zeroed start unless the getter wrote to it.
    template <typename T>
    T get(TesseltTerminalData data, TesseltResult expected = TESSELT_SUCCESS) {
        T out{};
        EXPECT_EQ(tesselt_terminal_get(term, data, &out), expected) << data;
        return out;
    }

    // Borrows the bytes of s without copying, so the string must outlive the returned value. That
    // is why callers keep it in a named local.
    static TesseltString text(const std::string& s) {
        return TesseltString{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
    }
    // Expects a non-null pointer even when the length is zero, and copies by length, so no
    // terminating zero is needed.
    static std::string str(const TesseltString& s) {
        EXPECT_NE(s.ptr, nullptr);
        return std::string(reinterpret_cast<const char*>(s.ptr), s.len);
    }
};

// Pins the order of the checks. An id past the range is reported as unknown even when the terminal
// is null, so the id is judged before the handle. For the getter, a null output comes first of
// all: id 43 with no output is an invalid value, not an unknown id.
TEST_F(CApiOptions, IdBoundaries) {
    uint64_t value = 0;
    EXPECT_EQ(tesselt_terminal_set(term, 0, &value), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_set(term, 49, &value), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_terminal_set(nullptr, 49, &value), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_terminal_set(nullptr, TESSELT_OPT_BELL, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_get(term, 43, &value), TESSELT_UNKNOWN_ID);
    EXPECT_EQ(tesselt_terminal_get(term, 0, &value), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_get(term, 43, nullptr), TESSELT_INVALID_VALUE);
    EXPECT_EQ(tesselt_terminal_get(nullptr, 43, &value), TESSELT_UNKNOWN_ID);
    // With a null terminal, every id from 1 to 42 gives an invalid value and not an unknown id,
    // which shows that the getter knows the whole range.
    for (uint32_t id = 1; id <= 42; ++id) {
        EXPECT_EQ(tesselt_terminal_get(nullptr, id, &value), TESSELT_INVALID_VALUE) << id;
    }
}

TEST_F(CApiOptions, NewTerminalData) {
    EXPECT_EQ(get<uint16_t>(TESSELT_DATA_COLS), 20);
    EXPECT_EQ(get<uint16_t>(TESSELT_DATA_ROWS), 6);
    EXPECT_EQ(get<uint32_t>(TESSELT_DATA_ACTIVE_SCREEN), 0u);
    EXPECT_TRUE(get<bool>(TESSELT_DATA_CURSOR_VISIBLE));
    EXPECT_FALSE(get<bool>(TESSELT_DATA_MOUSE_REPORTING));
    const TesseltString title = get<TesseltString>(TESSELT_DATA_TITLE);
    // An unset title is an empty string with a real pointer, so a reader need not treat null as a
    // special case.
    EXPECT_NE(title.ptr, nullptr);
    EXPECT_EQ(title.len, 0u);
    // With no scrollback yet, the total is just the six rows on screen.
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_TOTAL_ROWS), 6u);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_SCROLLBACK_ROWS), 0u);
    EXPECT_EQ(get<uint32_t>(TESSELT_DATA_WIDTH_PX), 0u);
    // No colour is set to begin with, and the effective foreground has no value either, since
    // there is neither a default nor an override to take it from.
    for (TesseltTerminalData id : {TESSELT_DATA_DEFAULT_FOREGROUND, TESSELT_DATA_DEFAULT_BACKGROUND,
                                   TESSELT_DATA_DEFAULT_CURSOR_COLOR, TESSELT_DATA_FOREGROUND}) {
        get<TesseltColorRgb>(id, TESSELT_NO_VALUE);
    }
    get<TesseltSelection>(TESSELT_DATA_SELECTION, TESSELT_NO_VALUE);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_BYTES), 10'000u);
    get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_ROWS, TESSELT_NO_VALUE);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_IMAGE_STORAGE_LIMIT), 10'000'000u);
    // 0x4000000 is 67,108,864 bytes, or 64 MiB.
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_BYTE_LIMIT), 0x4000000u);
    EXPECT_TRUE(get<bool>(TESSELT_DATA_PARSER_IDLE));
    EXPECT_FALSE(get<bool>(TESSELT_DATA_AT_PROMPT));
    EXPECT_FALSE(get<bool>(TESSELT_DATA_HANDLER_ERROR));
    EXPECT_TRUE(get<bool>(TESSELT_DATA_VIEWPORT_AT_BOTTOM));
    // The scrollbar's length equals its total and its offset is zero, because there is nothing to
    // scroll to.
    const auto bar = get<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
    EXPECT_EQ(bar.total, 6u);
    EXPECT_EQ(bar.offset, 0u);
    EXPECT_EQ(bar.length, 6u);
    // The getter fills all 256 entries at once. Entry 255 ends the grey ramp that starts at index
    // 232: 8 + 10 * 23 = 238.
    const auto palette = get<std::array<TesseltColorRgb, 256>>(TESSELT_DATA_DEFAULT_PALETTE);
    EXPECT_EQ(palette[1].r, 0xcc);
    EXPECT_EQ(palette[255].r, 238);
}

TEST_F(CApiOptions, ColoursAndPalette) {
    const TesseltColorRgb fg{1, 2, 3};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_FOREGROUND, &fg), TESSELT_SUCCESS);
    EXPECT_EQ(get<TesseltColorRgb>(TESSELT_DATA_FOREGROUND).b, 3);
    EXPECT_EQ(get<TesseltColorRgb>(TESSELT_DATA_DEFAULT_FOREGROUND).g, 2);
    // The effective colour prefers the override over the default, while the default is still read
    // unchanged on its own id.
    core().colors.foreground.overrideColor = ColorRgb{9, 9, 9};  // as OSC 10 sets it
    EXPECT_EQ(get<TesseltColorRgb>(TESSELT_DATA_FOREGROUND).r, 9);
    EXPECT_EQ(get<TesseltColorRgb>(TESSELT_DATA_DEFAULT_FOREGROUND).r, 1);
    // Null removes the default altogether, so the read that follows has no value; there is no
    // built-in colour behind it.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_FOREGROUND, nullptr), TESSELT_SUCCESS);
    get<TesseltColorRgb>(TESSELT_DATA_DEFAULT_FOREGROUND, TESSELT_NO_VALUE);

    std::array<TesseltColorRgb, 256> table{};
    // Red carries the index and green its complement, so a shifted or swapped entry would show:
    // entry 10 has green 245 and entry 200 has red 200.
    for (size_t i = 0; i < table.size(); ++i) table[i] = {uint8_t(i), uint8_t(255 - i), 7};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PALETTE, table.data()), TESSELT_SUCCESS);
    EXPECT_EQ(get<decltype(table)>(TESSELT_DATA_DEFAULT_PALETTE)[10].g, 245);
    EXPECT_EQ(get<decltype(table)>(TESSELT_DATA_PALETTE)[200].r, 200);
    // Unlike the foreground, the palette has built-in values to fall back on, so entry 1 is 0xcc
    // again.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PALETTE, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(get<decltype(table)>(TESSELT_DATA_PALETTE)[1].r, 0xcc);
}

TEST_F(CApiOptions, TextsAndTheirLimits) {
    const std::string title = "build: make -j8";
    const TesseltString value = text(title);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_TITLE, &value), TESSELT_SUCCESS);
    EXPECT_EQ(str(get<TesseltString>(TESSELT_DATA_TITLE)), title);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PWD, &value), TESSELT_SUCCESS);
    EXPECT_EQ(str(get<TesseltString>(TESSELT_DATA_PWD)), title);
    // Null clears the title to an empty string, and str also checks that the pointer is still not
    // null.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_TITLE, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(str(get<TesseltString>(TESSELT_DATA_TITLE)), "");

    struct Case {
        TesseltTerminalOption option;
        size_t length;
        TesseltResult expected;
    };
    // The limits are inclusive: 128 bytes for the name and 1024 for the temporary file text. The
    // order matters, because the checks after the loop depend on the last accepted value of each
    // option: the empty name, and the 1024 bytes set just before the refused 1025.
    for (const Case c : {Case{TESSELT_OPT_TERMINAL_NAME, 128, TESSELT_SUCCESS},
                         Case{TESSELT_OPT_TERMINAL_NAME, 129, TESSELT_INVALID_VALUE},
                         Case{TESSELT_OPT_TERMINAL_NAME, 0, TESSELT_SUCCESS},
                         Case{TESSELT_OPT_TEMPORARY_FILE_TEXT, 1024, TESSELT_SUCCESS},
                         Case{TESSELT_OPT_TEMPORARY_FILE_TEXT, 1025, TESSELT_INVALID_VALUE}}) {
        SCOPED_TRACE(c.length);
        const std::string s(c.length, 'x');
        const TesseltString v = text(s);
        EXPECT_EQ(tesselt_terminal_set(term, c.option, &v), c.expected);
    }
    // The accepted name of length zero replaced the 128 bytes set earlier.
    EXPECT_TRUE(term->handler().terminalName().empty());
    // The refused 1025 bytes left the 1024 before them in place.
    EXPECT_EQ(get<TesseltString>(TESSELT_DATA_TEMPORARY_FILE_TEXT).len, 1024u);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_TEMPORARY_FILE_TEXT, nullptr),
              TESSELT_SUCCESS);
    EXPECT_EQ(get<TesseltString>(TESSELT_DATA_TEMPORARY_FILE_TEXT).len, 0u);
}

TEST_F(CApiOptions, ModesAndTheirDefaults) {
    const TesseltModeValue grapheme{2027, true};
    // Setting a default also changes the current value at once, as the first query shows; the
    // query after the full reset shows that the default is what a reset restores.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE_DEFAULT, &grapheme), TESSELT_SUCCESS);
    // The struct works in both directions: the mode number goes in and the value comes out.
    // Starting from false means that a true result must come from the getter.
    TesseltModeValue query{2027, false};
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MODE, &query), TESSELT_SUCCESS);
    EXPECT_TRUE(query.value);
    core().fullReset();
    query.value = false;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MODE, &query), TESSELT_SUCCESS);
    EXPECT_TRUE(query.value);

    const TesseltModeValue alternate{1049, true};
    // Mode 1049 may be set as a current value but is refused as a default.
    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE_DEFAULT, &alternate),
              TESSELT_INVALID_VALUE);
    // When a program sets 1049 it switches to the alternate screen. Through this option only the
    // stored flag changes, so screen 0 stays active.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &alternate), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint32_t>(TESSELT_DATA_ACTIVE_SCREEN), 0u);  // no side effect
    // The top bit, 0x8000, marks an ANSI mode as opposed to a DEC private one, so 0x8004 is ANSI
    // mode 4, insert.
    const TesseltModeValue insertAnsi{0x8004, true};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &insertAnsi), TESSELT_SUCCESS);
    // Unknown numbers are refused for writing and reading alike: private 2, ANSI 3 and 9999.
    for (uint16_t unknown : {uint16_t{2}, uint16_t{0x8003}, uint16_t{9999}}) {
        TesseltModeValue bad{unknown, true};
        EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &bad), TESSELT_INVALID_VALUE);
        EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MODE, &bad), TESSELT_INVALID_VALUE);
    }
    // Here null cannot mean a return to the default, since it would not say which mode is meant.
    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, nullptr), TESSELT_INVALID_VALUE);
    // The mouse-reporting flag follows from the tracking modes, so setting mode 1000 is enough to
    // turn it on.
    const TesseltModeValue mouse{1000, true};
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MODE, &mouse), TESSELT_SUCCESS);
    EXPECT_TRUE(get<bool>(TESSELT_DATA_MOUSE_REPORTING));
}

TEST_F(CApiOptions, CursorDefaultsApplyWhileTheProgramChoseNone) {
    // The value 4 lies outside the accepted styles and is refused; 2 is underline, and null goes
    // back to block.
    uint32_t style = 4;
    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_STYLE, &style),
              TESSELT_INVALID_VALUE);
    style = 2;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_STYLE, &style),
              TESSELT_SUCCESS);
    // The cursor has not been given a style by a program, so a new default shows on the live
    // cursor at once.
    EXPECT_EQ(core().screen().cursor().shape, CursorShape::underline);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_STYLE, nullptr),
              TESSELT_SUCCESS);
    EXPECT_EQ(core().screen().cursor().shape, CursorShape::block);
    const bool on = true;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_BLINK, &on), TESSELT_SUCCESS);
    EXPECT_TRUE(core().modes.get(Mode::cursorBlinking));
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_BLINK, nullptr),
              TESSELT_SUCCESS);
    EXPECT_FALSE(core().modes.get(Mode::cursorBlinking));
    // Puts the cursor in the state it has once a program has picked a style. From here on, a new
    // default must leave the live shape alone, so it stays block from the earlier step.
    core().cursorDefaults.styleIsDefault = false;
    style = 0;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_DEFAULT_CURSOR_STYLE, &style),
              TESSELT_SUCCESS);
    EXPECT_EQ(core().screen().cursor().shape, CursorShape::block);
}

TEST_F(CApiOptions, ScrollbackLimits) {
    feedLines(0, 30);
    // Thirty lines take 31 rows, because the cursor moves on to a row of its own; 31 less the six
    // visible rows leaves 25.
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_SCROLLBACK_ROWS), 25u);
    const uint64_t zero = 0;
    // A limit of zero discards the existing history right away, not just the rows still to come,
    // and the scrollbar shrinks back to the screen.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &zero),
              TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_SCROLLBACK_ROWS), 0u);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_BYTES), 0u);
    const auto bar = get<TesseltScrollbar>(TESSELT_DATA_SCROLLBAR);
    EXPECT_EQ(bar.total, 6u);
    EXPECT_EQ(bar.offset, 0u);
    EXPECT_EQ(bar.length, 6u);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, nullptr),
              TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_BYTES), 10'000u);
    const uint64_t rows = 1000;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_ROWS, &rows), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_ROWS), 1000u);
    // The two limits clear differently: without a row limit the getter has no value, while the
    // byte limit above returned to 10,000.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_ROWS, nullptr),
              TESSELT_SUCCESS);
    get<uint64_t>(TESSELT_DATA_MAX_SCROLLBACK_ROWS, TESSELT_NO_VALUE);
}

TEST_F(CApiOptions, SelectionRoundTripAndFollowsOutput) {
    feedLines(0, 3);
    TesseltSelection selection{};
    // There is no scrollback yet, so active rows 0 and 2 are also screen rows 0 and 2, the
    // coordinates expected again after more output.
    ASSERT_EQ(tesselt_terminal_grid_ref(term, point(TESSELT_POINT_ACTIVE, 1, 0), &selection.start),
              TESSELT_SUCCESS);
    ASSERT_EQ(tesselt_terminal_grid_ref(term, point(TESSELT_POINT_ACTIVE, 4, 2), &selection.end),
              TESSELT_SUCCESS);
    selection.rectangle = true;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &selection), TESSELT_SUCCESS);
    // Breaking one end is enough for a refusal. The selection set before must survive it, as the
    // read further down depends on it.
    TesseltSelection broken = selection;
    broken.end.node = nullptr;
    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &broken), TESSELT_INVALID_VALUE);
    feedLines(3, 10);  // the selected rows scroll up into scrollback
    // The ends are read back as refs that moved along with their rows. They are compared as screen
    // coordinates, which stay the same when rows pass into scrollback.
    const auto read = get<TesseltSelection>(TESSELT_DATA_SELECTION);
    EXPECT_TRUE(read.rectangle);
    TesseltPointCoordinate at{};
    ASSERT_EQ(tesselt_terminal_grid_ref_point(term, &read.start, TESSELT_POINT_SCREEN, &at),
              TESSELT_SUCCESS);
    EXPECT_EQ(at.x, 1);
    EXPECT_EQ(at.y, 0u);
    ASSERT_EQ(tesselt_terminal_grid_ref_point(term, &read.end, TESSELT_POINT_SCREEN, &at),
              TESSELT_SUCCESS);
    EXPECT_EQ(at.y, 2u);
    // The selection keeps one tracked pin for each end. Clearing it must release both, or the page
    // list would go on updating pins that nobody uses.
    const size_t tracked = core().screen().pages().trackedPins().size();
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_SELECTION, nullptr), TESSELT_SUCCESS);
    get<TesseltSelection>(TESSELT_DATA_SELECTION, TESSELT_NO_VALUE);
    EXPECT_EQ(core().screen().pages().trackedPins().size(), tracked - 2);
}

TEST_F(CApiOptions, FlagsLimitsAndSettings) {
    const bool on = true, off = false;
    const uint64_t limit = 1234;
    struct BoolCase {
        TesseltTerminalOption option;
        TesseltTerminalData data;
    };
    // Both permissions are off in a new terminal, and null switches them off again.
    for (const BoolCase c : {BoolCase{TESSELT_OPT_IMAGE_FILES_ALLOWED, TESSELT_DATA_IMAGE_FILES_ALLOWED},
                             BoolCase{TESSELT_OPT_SHARED_MEMORY_ALLOWED,
                                      TESSELT_DATA_SHARED_MEMORY_ALLOWED}}) {
        EXPECT_FALSE(get<bool>(c.data));
        ASSERT_EQ(tesselt_terminal_set(term, c.option, &on), TESSELT_SUCCESS);
        EXPECT_TRUE(get<bool>(c.data));
        ASSERT_EQ(tesselt_terminal_set(term, c.option, nullptr), TESSELT_SUCCESS);
        EXPECT_FALSE(get<bool>(c.data));
    }
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_IMAGE_STORAGE_LIMIT, &limit), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_IMAGE_STORAGE_LIMIT), 1234u);
    // The clipboard limit is read back under the byte limit id, whose default is the 64 MiB seen
    // in a new terminal.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CLIPBOARD_LIMIT, &limit), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_BYTE_LIMIT), 1234u);
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CLIPBOARD_LIMIT, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_BYTE_LIMIT), 0x4000000u);

    // This flag is on by default, so the test turns it off first; otherwise the return through
    // null would show no change.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CURSOR_ANCHORED_RESIZE, &off),
              TESSELT_SUCCESS);
    EXPECT_FALSE(core().flags.test(TerminalFlags::cursorAnchoredResizeBit));
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CURSOR_ANCHORED_RESIZE, nullptr),
              TESSELT_SUCCESS);
    EXPECT_TRUE(core().flags.test(TerminalFlags::cursorAnchoredResizeBit));

    // Settings run from 0 to 31, so 32 is the first value refused.
    uint8_t setting = 32;
    EXPECT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CHECKSUM_SETTING, &setting),
              TESSELT_INVALID_VALUE);
    setting = 31;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_CHECKSUM_SETTING, &setting), TESSELT_SUCCESS);
    EXPECT_EQ(core().flags.checksumSetting(), 31);
    // The setting belongs to the host, so a full reset of the terminal must not clear it.
    core().fullReset();
    EXPECT_EQ(core().flags.checksumSetting(), 31);

    void* marker = &setting;
    // For this option the pointer is itself the value: the terminal stores the address and not the
    // byte it points to.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_USERDATA, marker), TESSELT_SUCCESS);
    EXPECT_EQ(term->callbacks.userdata, marker);
}

TEST_F(CApiOptions, PendingTailMaximum) {
    const uint64_t maximum = 64;
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PENDING_TAIL, &maximum), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_PENDING_TAIL_MAX), 64u);
    // Null sets the maximum to zero, and the getter reports that as a plain value and not as no
    // value.
    ASSERT_EQ(tesselt_terminal_set(term, TESSELT_OPT_PENDING_TAIL, nullptr), TESSELT_SUCCESS);
    EXPECT_EQ(get<uint64_t>(TESSELT_DATA_PENDING_TAIL_MAX), 0u);
}

TEST_F(CApiOptions, MemoryUsageNeedsTheWholeStruct) {
    TesseltMemoryUsage usage{};
    // The caller states the struct's size in its first field before the call. The known struct
    // needs 112 bytes, so 111 is one too few and is refused.
    usage.size = 111;
    EXPECT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MEMORY_USAGE, &usage),
              TESSELT_INVALID_VALUE);
    usage.size = 112;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MEMORY_USAGE, &usage), TESSELT_SUCCESS);
    EXPECT_EQ(usage.compression_supported, 1u);
    EXPECT_GE(usage.primary.pages, 1u);
    // Nothing has been compressed yet, so all of the page memory is resident.
    EXPECT_EQ(usage.primary.resident_bytes, usage.primary.virtual_bytes);
    // The terminal has not entered the alternate screen, which therefore has no pages or bytes to
    // count.
    EXPECT_EQ(usage.alternate.pages, 0u);
    EXPECT_EQ(usage.alternate.virtual_bytes, 0u);
    // A larger struct keeps the bytes past the known fields.
    struct Larger {
        TesseltMemoryUsage known;
        uint64_t extra;
    } larger{};
    // The declared size covers the extra field too, as when a caller was built with a longer
    // struct. The getter must fill only the fields it knows and leave both extra and the stated
    // size as they were.
    larger.known.size = sizeof larger;
    larger.extra = 0xABCD;
    ASSERT_EQ(tesselt_terminal_get(term, TESSELT_DATA_MEMORY_USAGE, &larger), TESSELT_SUCCESS);
    EXPECT_EQ(larger.extra, 0xABCDu);
    EXPECT_EQ(larger.known.size, sizeof larger);
}

}  // namespace
}  // namespace zaririrovi::testing
