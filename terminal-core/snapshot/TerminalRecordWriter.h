#pragma once

#include <cstdint>

#include "base/CoreError.h"
#include "screen/Screen.h"
#include "snapshot/RecordWriter.h"
#include "terminal/Terminal.h"

namespace zaririrovi {

// The terminal-level records of a snapshot.
//
// Terminal record (tag 1), fixed part of 103 bytes: u16 cols, u16 rows, u32 width and u32
// height in pixels, u16 scrolling region top, bottom, left, right, u8 active status display,
// u16 active screen key, u16 screen count, u32 previous printed code point (0xFFFFFFFF none),
// u8 cursor style follows the default, u8 default cursor shape, u8 default cursor blinking
// (3-state), u8 prompt redraw, u8 modifyOtherKeys level 2, u8 mouse tracking, u8 mouse format,
// u8 mouse shift capture (3-state), u8 pointer shape, u8 the cursor flag the renderer gets, u64
// current, saved and default modes, the background, foreground and cursor dynamic colours (8
// bytes each), u64 the primary screen's scrollback byte and row limits (all ones: none). Then the
// tab stops (ceil(cols / 8) bytes), the palette, and u32-length working directory and title.
//
// Screen record (tag 2): u16 key, u16 active page count, u64 history rows, u16 cursor column
// and row, u8 cursor shape, u8 cursor flags (bit 0 pending wrap, 1 protected, 2-3 semantic
// content, 4 semantic flag), the 16-byte pen style, u32 next implicit hyperlink id, u16 charset
// state, u8 protection, u8 kitty keyboard index and its 8 entries, u8 + u8 prompt click
// handling, u8 saved cursor present and then (u16 column, u16 row, pen style, u8 flags: bit 0
// protected, 1 pending wrap, 2 origin; u16 charset state), and the cursor hyperlink (u8 0, or
// the hyperlink encoding).
struct TerminalRecordWriter {
    static constexpr size_t fixedSize = 103;
    static constexpr uint32_t noCodepoint = 0xFFFFFFFF;

    // InvalidDimensions, InvalidScrollingRegion, InvalidActiveScreenKey,
    // InvalidPreviousCodepoint, InvalidTabStops, StringTooLong, InvalidPalette; then the record
    // writer's errors.
    static Status writeTerminal(RecordWriter& writer, Terminal& terminal) noexcept;
    // InvalidCharsetState, InvalidUri, InvalidExplicitId, StringTooLong; then the record
    // writer's errors.
    static Status writeScreen(RecordWriter& writer, const Screen& screen, uint16_t key,
                              uint16_t activePages) noexcept;
};

}  // namespace zaririrovi
