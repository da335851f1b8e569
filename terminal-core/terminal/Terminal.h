#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "apc/GlyphRegistry.h"
#include "base/Allocator.h"
#include "base/CoreError.h"
#include "osc/MouseShape.h"
#include "parser/CsiCommandKinds.h"
#include "parser/CsiSequence.h"
#include "parser/PaletteSgrScan.h"
#include "screen/CharsetTranslation.h"
#include "screen/InputReporting.h"
#include "screen/Screen.h"
#include "screen/ScrollingRegion.h"
#include "terminal/CursorDefaults.h"
#include "terminal/DndExchange.h"
#include "terminal/ModeState.h"
#include "terminal/Tabstops.h"
#include "terminal/TerminalColors.h"
#include "terminal/TerminalFlags.h"
#include "terminal/TerminalOptions.h"
#include "terminal/TerminalText.h"

namespace zaririrovi {

namespace osc {
struct SemanticPrompt;
}

// The three forms of the alternate-screen switch: modes 47, 1047 and 1049.
enum class ScreenSwitchKind : uint8_t { mode47 = 0, mode1047 = 1, mode1049 = 2 };

// The root of a terminal: the primary and alternate screens, modes, tab stops, colours, the
// scrolling region and the cursor defaults, with the operations that move the cursor, scroll
// and edit the active screen. One caller at a time.
class Terminal final {
public:
    // general: screen records and everything but page memory; pages: page blocks.
    Terminal(Allocator& general, Allocator& pages) noexcept;
    ~Terminal();

    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // InvalidValue for zero columns or rows; OutOfMemory; the terminal is then unusable.
    Status init(TerminalOptions options) noexcept;

    Screen& screen() noexcept { return *active_; }
    Screen& primary() noexcept { return *screens_[0]; }
    Screen* alternate() noexcept { return screens_[1]; }
    bool alternateActive() const noexcept { return activeKey_ == 1; }
    uint64_t generation(unsigned slot) const noexcept { return generations_[slot]; }
    // Counts the writes of program output: while it stands still, no screen's text changed but
    // through the shape changes the page lists count themselves (resize, pruning).
    uint64_t outputRevision() const noexcept { return outputRevision_; }
    void noteOutput() noexcept { ++outputRevision_; }
    uint16_t rows() const noexcept { return rows_; }
    uint16_t cols() const noexcept { return cols_; }

    // Switches to the alternate screen and back as mode 47 does (switchScreen): the alternate
    // screen is built on first use; the cursor's position, style and flags go with it both ways.
    Status enterAlternateScreen() noexcept;
    void leaveAlternateScreen() noexcept;

    // A snapshot restore: builds the alternate screen (as the first switch to it would) without
    // switching; OutOfMemory. Then makes the screen of key (0 or 1, built) the active one,
    // without any effect of a switch.
    Status createAlternateScreen() noexcept;
    void setActiveScreenKey(uint32_t key) noexcept;

    // Back to the state of a new terminal without reallocating it.
    void fullReset() noexcept;

    // --- cursor, index and scrolling

    // Line feed: moves down, or scrolls the region when at its bottom margin.
    Status index() noexcept;
    // Scrolls the region up n lines; the cursor stays.
    Status scrollUp(uint16_t n) noexcept;
    // Scrolls the region down n lines; the cursor stays.
    void scrollDown(uint16_t n) noexcept;

    // --- editing

    void insertBlanks(uint16_t n) noexcept;
    void deleteChars(uint16_t n) noexcept;
    void eraseChars(uint16_t n) noexcept;
    void eraseLine(EraseLineMode mode, bool selective) noexcept;
    void eraseDisplay(EraseDisplayMode mode, bool selective) noexcept;
    void insertLines(uint16_t n) noexcept;
    void deleteLines(uint16_t n) noexcept;

    // --- printing (TerminalPrint.cpp, TerminalPrintRun.cpp, TerminalAsciiRun.cpp)

    // Prints one codepoint (low 21 bits) at the cursor of the active screen: width, grapheme
    // joining, wrapping, insert mode, character sets and the cursor's attributes. Fails only
    // when wrapping or placing grapheme data fails.
    Status print(uint32_t codepoint) noexcept;
    // Prints codepoints in order with the result of print for each, writing runs of cells in
    // bulk where it can; stops at the first error.
    Status printRun(const uint32_t* codepoints, size_t count) noexcept;
    // Prints a run of bytes 0x20-0x7F with the result of print for each byte; stops at the
    // first error.
    Status printAsciiRun(const uint8_t* bytes, size_t length) noexcept;
    // printAsciiRun for a run that may be read past its end: `readable` (at least `length`)
    // bytes from `bytes` are valid memory, so short runs can be read a word at a time.
    Status printAsciiRun(const uint8_t* bytes, size_t length, size_t readable) noexcept;
    // Prints the leading bytes 0x20-0x7E of `bytes` as printAsciiRun would, finding where they
    // end while writing them; sets `printed` to their count (also after a failure).
    Status printAsciiText(const uint8_t* bytes, size_t length, size_t& printed) noexcept;
    // Colour-dense output: from `bytes` on, cells each after one 256-colour SGR (PaletteSgrScan.h),
    // as many as can be carried out in one step, as the SGRs and the characters one at a time
    // would leave them (TerminalPaletteCells.cpp). Returns the bytes taken, 0 for none.
    size_t printPaletteCells(const uint8_t* bytes, size_t length) noexcept;
    // The bulk ASCII loop while the cursor writes a hyperlink.
    Status printAsciiRunHyperlinked(const uint8_t* bytes, size_t length) noexcept;
    // The soft wrap when a character does not fit: index, then back to the left margin.
    Status printWrap() noexcept;
    // Writes one cell at the cursor with the cursor's attributes, repairing the wide
    // neighbours it breaks; the cursor does not move.
    void printCell(uint32_t codepoint, WidthKind kind) noexcept;

    // The last printed character (untranslated), for REP and the stream front end.
    std::optional<uint32_t> previousChar;
    // 0 the main display, 1 the status line (printing then writes nothing).
    uint32_t activeStatusDisplay = 0;

    // --- saved cursor, modes and screen switching (TerminalModes.cpp)

    // DECSC: the cursor's style, position, pending wrap, protection, origin mode and character
    // sets into the active screen's saved cursor (TerminalSavedCursor.cpp). Never fails.
    Status saveCursor() noexcept;
    // DECRC: puts back what saveCursor kept, or the defaults when nothing was saved; the
    // position is clamped to the screen. Problems are logged, never returned.
    Status restoreCursor() noexcept;

    // Sets or resets a known mode and carries out its side effects on the terminal: mouse
    // tracking and format, column switching (only while mode 40 is set), origin, left/right
    // margins, the alternate screens and 1048's cursor save. The stream handler adds the host
    // side of 2026 and the reports of 2033 and 2048. Errors come from the column switch and the
    // screen switch; the mode bit stays as set.
    Status setMode(Mode mode, bool enabled) noexcept;
    // A mode's value as a mode report (DECRQM) gives it: its bit, except 132-column mode on a
    // grid the host sizes, which is set exactly when the grid has 132 columns (a switch the
    // host declined leaves the bit set on a grid that did not change).
    bool reportedMode(Mode mode) const noexcept;
    // To the alternate screen (enabled) or back to the primary. 47 and 1047 carry the cursor
    // both ways and 1047 clears the alternate screen when leaving it; 1049 saves the primary's
    // cursor and clears the alternate screen on entry and restores the cursor on return. Only
    // the creation of the alternate screen can fail (OutOfMemory, or Screen::init's error).
    Status switchScreen(ScreenSwitchKind kind, bool enabled) noexcept;

    // The OSC 72 drag-and-drop exchange and its state.
    DndExchange& dragAndDrop() noexcept { return dnd_; }

    // --- resize (TerminalResize.cpp)

    // A new grid size, with the cell size in pixels when the pixel size is to be recomputed.
    struct ResizeRequest {
        uint32_t cellWidth = 0;
        uint32_t cellHeight = 0;
        bool hasPixelSize = false;
        uint16_t cols = 0;
        uint16_t rows = 0;
    };
    // Resizes both screens (the primary re-wraps its text while autowrap is on), the tab stops
    // (back to the defaults when the width changes) and the scrolling region (the whole
    // screen); synchronized output ends. An alternate screen that cannot be resized is replaced
    // by a blank one, or dropped. InvalidValue for a zero size; OutOfMemory or the primary
    // screen's error leave the size, tab stops, pixel size and modes as they were.
    Status resize(const ResizeRequest& request) noexcept;
    Status resize(uint16_t cols, uint16_t rows) noexcept {
        return resize(ResizeRequest{.cols = cols, .rows = rows});
    }

    // The grid in pixels (0 until a resize gives the cell size), read by the image code.
    uint32_t widthPx = 0;
    uint32_t heightPx = 0;
    ImageGridMetrics imageGrid() const noexcept { return {widthPx, heightPx, cols_, rows_}; }

    // --- cursor motion, margins, tabs and attributes carried out for control sequences

    // CUP/HVP: 1-based row and column (0 counts as 1), inside the margins in origin mode;
    // clamped to the screen. Clears pending wrap.
    void setCursorPos(uint16_t row, uint16_t column) noexcept;
    // CHA/HPA: column of the current row, 1-based as setCursorPos.
    void cursorToColumn(uint16_t column) noexcept;
    // CUU, CUD, CUF: n (0 counts as 1) capped at the margin the cursor is inside of.
    void cursorUp(uint16_t n) noexcept;
    void cursorDown(uint16_t n) noexcept;
    void cursorRight(uint16_t n) noexcept;
    // VPA (1-based row), VPR and HPR (relative; 0 moves nothing), keeping the other coordinate.
    void cursorRowAbsolute(uint16_t row) noexcept;
    void cursorRowRelative(uint16_t n) noexcept;
    void cursorColumnRelative(uint16_t n) noexcept;
    // CBT: back n tab stops, never left of column 0 (the left margin in origin mode).
    void cursorBackTab(uint16_t n) noexcept;

    // DECIC/DECDC: n blank columns inserted at, or n columns deleted from, the cursor column
    // in every row of the scrolling region (nothing when the cursor is outside it).
    void insertColumns(uint16_t n) noexcept;
    void deleteColumns(uint16_t n) noexcept;

    // DECSTBM and DECSLRM: 1-based, 0 means the screen edge; refused unless top < bottom
    // (left < right; DECSLRM only while mode 69 is set); the cursor goes home.
    void setTopAndBottomMargin(uint16_t top, uint16_t bottom) noexcept;
    void setLeftAndRightMargin(uint16_t left, uint16_t right) noexcept;
    // CSI s under mode 69: the left/right margins back to the screen edges, cursor home.
    void resetLeftAndRightMargins() noexcept;

    // DECST8C, TBC 0 / CTC 2, TBC 3 / CTC 5.
    void resetTabStops() noexcept;
    void clearTabStopAtCursor() noexcept;
    void clearAllTabStops() noexcept;

    // DECSCUSR 0-6: shape and blinking; 0 follows the host's defaults.
    void setCursorStyle(uint8_t style) noexcept;
    // SGR: applies the attributes to the cursor style and commits it. On failure the previous
    // style is kept (the default when even that cannot be committed) and the error returned.
    Status setAttributes(const CsiParameters& parameters) noexcept;
    // SGR of 256-colour forms alone (38;5;n, 48;5;n): the cursor style's palette colours, as
    // setAttributes sets them.
    Status setPaletteColours(PaletteColours colours) noexcept;

    // DECSTR: the soft-resettable modes, margins, cursor style and protection, character
    // sets, saved cursor and host-set defaults back; the screen content and cursor position
    // stay.
    void softReset() noexcept;

    // OSC 133 (TerminalSemanticPrompt.cpp): marks prompt, input and output on the cursor and
    // its row, and stores the prompt options. Only the fresh line's index can fail.
    Status semanticPrompt(const osc::SemanticPrompt& command) noexcept;

    // C0 and ESC controls (TerminalControls.cpp)
    // Where the terminal's records and request buffers come from.
    Allocator& allocator() noexcept { return general_; }
    // CUB, HPB and BS: n (at least 1) columns left, stopping at the left margin (or column 0
    // left of it); with autowrap and reverse wraparound (45 or 1045) it wraps to rows above.
    void cursorLeft(uint16_t n) noexcept;
    // CR: to the left margin (column 0 when left of it and origin mode is off).
    void carriageReturn() noexcept;
    // HT and CHT: n tab stops right (0 does nothing), never past the right margin.
    void horizontalTab(uint16_t n) noexcept;
    // HTS: a tab stop at the cursor column.
    void tabSet() noexcept;
    // DECBI: one column left, or at the left margin the region shifted right one column.
    void backIndex() noexcept;
    // DECFI: one column right, or at the right margin the region shifted left one column.
    void forwardIndex() noexcept;
    // RI: one row up, or at the top margin the region scrolled down one line.
    void reverseIndex() noexcept;
    // DECALN: margins reset, origin mode off, every cell E in the cursor's colours, cursor home.
    Status screenAlignment() noexcept;

    ModeState modes;
    TerminalFlags flags;
    InputReporting inputReporting;
    Tabstops tabstops;
    TerminalColors colors;
    ScrollingRegion region;
    CursorDefaults cursorDefaults;
    // The window title (OSC 0/2) and the reported working directory (OSC 7); empty when none.
    TerminalText title;
    TerminalText pwd;
    // Store a copy of the bytes as they are (the stream handler cuts over-long ones first);
    // OutOfMemory keeps the previous value. The host's title and working-directory options
    // come through here too.
    Status setTitle(std::string_view text) noexcept { return title.assign(text); }
    Status setPwd(std::string_view text) noexcept { return pwd.assign(text); }
    // The mouse pointer shape a program asked for (OSC 22).
    MouseShape pointerShape = MouseShape::default_;
    // The host's setting for DECCOLM: true, it resizes the grid to 80 or 132 columns; false (a
    // host whose grid follows its window), it clears, homes and resets the margins at the size
    // the host gave. Kept by full reset.
    bool columnSwitchResizes = true;
    // Outline glyphs registered by programs (APC 25a1); its memory is the general allocator's.
    // Emptied by a full reset, freed with the terminal.
    GlyphRegistry glyphs;

private:
    Result<Screen*> makeScreen(const ScreenOptions& options) noexcept;
    void freeScreen(Screen* screen) noexcept;
    void resetScreen(Screen& screen) noexcept;

    // Shared steps of the editing operations on the cursor's row.
    void splitWideAt(uint16_t column) noexcept;
    void unwrapCursorRow() noexcept;
    void fixMarginWide(const Screen::RowRef& row) noexcept;
    void moveLines(uint16_t n, bool insert) noexcept;
    // The cursor style `next` made from `previous` committed, as setAttributes commits it.
    Status commitCursorStyle(const Style& previous, const Style& next) noexcept;

    Allocator& general_;
    Allocator& pageMemory_;
    Screen* active_ = nullptr;
    Screen* screens_[2] = {nullptr, nullptr};
    uint64_t generations_[2] = {0, 0};
    uint64_t outputRevision_ = 0;
    uint32_t activeKey_ = 0;
    uint16_t rows_ = 0;
    uint16_t cols_ = 0;

    // Printing.
    uint16_t printRightLimit() const noexcept;
    // The cursor to column x of its row (in range); inline, as the end of every column motion.
    // A compressed page (never the cursor's between operations) is restored out of line, so
    // that no call sits in the short way.
    void setCursorColumn(uint16_t x) noexcept {
        ScreenCursor& cursor = screen().cursor();
        PageNode* node = cursor.pin->node;
        if (node->isCompressed()) [[unlikely]] return setCursorColumnRestoring(x);
        cursor.x = x;
        cursor.pin->x = x;
        cursor.cell = node->access().cells(*cursor.row) + x;
    }
    void setCursorColumnRestoring(uint16_t x) noexcept;
    void printAdvance(uint16_t rightLimit) noexcept;
    void breakWideNeighbours() noexcept;
    Status printZeroWidth(uint32_t cp) noexcept;
    std::optional<Status> printJoining(uint32_t cp, uint16_t rightLimit) noexcept;
    Status printNew(uint32_t cp, Charset set, uint16_t rightLimit) noexcept;
    // Defined in BulkPrint.h.
    bool bulkPrintAllowed() const noexcept;
    template <typename Unit>
    Status printBulk(const Unit* units, size_t count) noexcept;
    Result<uint16_t> startBulkSegment(uint32_t first) noexcept;
    // Defined in BulkPrint.h.
    uint16_t inPlaceTextLimit() const noexcept;
    void endBulkSegment(Row& row, Cell* rowCells, uint32_t last, uint16_t x,
                        uint16_t limit) noexcept;
    // The general byte path, hyperlinks included (TerminalPrintRun.cpp).
    Result<size_t> printBulkSegment(const uint8_t* bytes, size_t count,
                                    const CharsetTable* table) noexcept;
    // The codepoint path, which also takes marks without width (TerminalPrintCodepoints.cpp).
    Result<size_t> printBulkSegment(const uint32_t* codepoints, size_t count,
                                    const CharsetTable* table) noexcept;
    // printBulkSegment for bytes, with the blank-row case written by vector stores
    // (TerminalAsciiRun.cpp).
    Result<size_t> printAsciiSegment(const uint8_t* bytes, size_t count,
                                     const CharsetTable* table) noexcept;
    // The leading bytes of a short run written in one step when nothing special applies; the
    // count written, 0 when the general path must take them. `readable` bytes from `bytes` may
    // be read (at least `count`). Inline in printAsciiRun, its only caller
    // (TerminalShortAsciiRun.cpp).
    inline size_t printShortAsciiRun(const uint8_t* bytes, size_t count, size_t readable) noexcept;
    // printAsciiRun after the short-run writer: byte by byte where bulk writing is not allowed,
    // else the segment writers (TerminalPrintRun.cpp).
    Status printAsciiRunGeneral(const uint8_t* bytes, size_t length) noexcept;
    // printAsciiText's one-pass case (TerminalAsciiText.cpp).
    size_t printAsciiTextInPlace(const uint8_t* bytes, size_t length) noexcept;

    // screen state: image placements carried through region scrolls
    // Where the active screen's placements must stand after its region scrolls by delta rows
    // (empty without placements); apply it once the rows moved.
    PlacementMoves collectPlacementMoves(int32_t delta, bool keepOutside) noexcept;

    // resize
    // A screen like the alternate one entered from `from`: no scrollback, from's image budget
    // and loading settings, the terminal's size.
    ScreenOptions alternateScreenOptions(const Screen& from) const noexcept;
    // After the alternate screen failed to resize: drops it, and builds a blank one of the
    // current size in its place when it was the active screen.
    void replaceAlternateScreen(Status failure) noexcept;
    // After the primary screen failed to resize: brings its page list back to the terminal's
    // size when the failure left it at another one, or else makes the terminal take the list's.
    void keepPrimaryMatching(bool anchorCursor) noexcept;

    // modes and screen switching
    Status switchColumns(bool wide) noexcept;
    void copyCursor(const Screen& from, Screen& to) noexcept;
    DndExchange dnd_{general_};
};

}  // namespace zaririrovi
