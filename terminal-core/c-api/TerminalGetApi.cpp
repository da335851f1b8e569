// tesselt_terminal_get: one datum of a terminal into the host's location. Nothing is
// allocated; strings and the selection are borrowed until the terminal next changes.
#include <cstring>

#include "c-api/CPoint.h"
#include "c-api/CopiedValue.h"
#include "c-api/TerminalHandle.h"
#include "zaririrovi.h"

using zaririrovi::ColorRgb;
using zaririrovi::Mode;
using zaririrovi::PageList;
using zaririrovi::Screen;
using zaririrovi::ViewportKind;

// Answers the host's queries about a terminal, one value per call. The entry turns away bad
// arguments, then a single switch in getData picks the value, with helpers for those that take
// more than a field read. The id alone fixes the type written, so the host must supply room for
// exactly that type. For the mode and memory usage queries, out is also an input and must be
// filled in before the call. The asserts pin the struct sizes shared with the host.
static_assert(sizeof(TesseltColorRgb) == 3);
static_assert(sizeof(TesseltString) == 16);
static_assert(sizeof(TesseltScrollbar) == 24);
static_assert(sizeof(TesseltMemoryUsage) == 112);
static_assert(sizeof(TesseltSelection) == 40);
static_assert(sizeof(TesseltModeValue) == 4);

namespace {

// Ids above this are reported as unknown before the switch is reached, so it must move along when
// a later datum is added.
constexpr uint32_t kLastData = TESSELT_DATA_MEMORY_USAGE;

using zaririrovi::c_api::put;

// An unset color writes nothing, so out keeps its old content and the host must look at the result
// first.
TesseltResult putColor(void* out, const std::optional<ColorRgb>& color) {
    if (!color) return TESSELT_NO_VALUE;
    return put(out, TesseltColorRgb{color->red, color->green, color->blue});
}

// Writes the whole palette, so out needs room for palette.size() entries of three bytes each:
// entry 5 starts at byte 15.
TesseltResult putPalette(void* out, const zaririrovi::Palette& palette) {
    auto* entries = static_cast<TesseltColorRgb*>(out);
    for (size_t i = 0; i < palette.size(); ++i) {
        const TesseltColorRgb rgb{palette[i].red, palette[i].green, palette[i].blue};
        std::memcpy(&entries[i], &rgb, sizeof rgb);
    }
    return TESSELT_SUCCESS;
}

// Returns the total rows, the viewport's first row counted from the top, and the visible rows.
TesseltScrollbar scrollbar(Screen& screen) {
    PageList& pages = screen.pages();
    const uint64_t rows = screen.rows();
    // With a byte limit of 0 the bar covers just the screen: 24 rows give {24, 0, 24}.
    if (pages.maxBytes() == 0) return {rows, 0, rows};
    const uint64_t total = pages.totalRows();
    uint64_t offset = 0;
    switch (pages.viewportKind()) {
        case ViewportKind::top:
            break;
        case ViewportKind::active:
            // With 100 rows in total and 24 visible, the offset is 76. The comparison keeps the
            // unsigned subtraction from wrapping when there are fewer rows than the screen shows.
            offset = total > rows ? total - rows : 0;
            break;
        case ViewportKind::pin:
            // Looks up the pinned row only when no cached one exists, then stores it for later
            // calls, so this query writes to the page list. A pin that has no screen position
            // counts as row 0.
            if (!pages.viewportRowCache()) {
                const std::optional<zaririrovi::Point> top =
                    pages.pointFromPin(zaririrovi::PointTag::screen, pages.viewportPin());
                pages.setViewportRowCache(top ? top->y : 0);
            }
            offset = *pages.viewportRowCache();
            break;
    }
    return {total, offset, rows};
}

// Sums up one screen by walking its page nodes. A null screen, as for an alternate one that does
// not exist, gives all zeros.
TesseltScreenMemory screenMemory(const Screen* screen) {
    TesseltScreenMemory memory{};
    if (screen == nullptr) return memory;
    const PageList& pages = screen->pages();
    memory.virtual_bytes = pages.pageBytes();
    for (const zaririrovi::PageNode* node = pages.first(); node != nullptr; node = node->next) {
        ++memory.pages;
        if (node->isCompressed()) {
            ++memory.compressed_pages;
            memory.compressed_bytes += node->compressed.size();
            // Compression hands the whole block back: only the compressed bytes stay resident.
            memory.resident_bytes += node->compressed.size();
        } else {
            // An uncompressed page counts with its full memory size, so resident_bytes is a mix of
            // full and compressed pages.
            memory.resident_bytes += node->header().memorySize;
        }
    }
    memory.image_bytes = screen->images().totalBytes();
    return memory;
}

TesseltResult memoryUsage(TesseltTerminalObject& t, void* out) {
    uint64_t size = 0;
    // The host states the size of its struct in the leading field, which is checked before
    // anything is written. A size of 104 is refused, while 120 is accepted and echoed back, so a
    // host with a larger struct still works.
    std::memcpy(&size, out, sizeof size);
    if (size < sizeof(TesseltMemoryUsage)) return TESSELT_INVALID_VALUE;
    TesseltMemoryUsage usage{};
    usage.size = size;
    usage.compression_supported = 1;
    usage.primary = screenMemory(&t.terminal.primary());
    usage.alternate = screenMemory(t.terminal.alternate());
    return put(out, usage);
}

// The host puts the mode's key into the struct and gets the same struct back with the value filled
// in. A key that names no mode is an invalid value, not a missing one.
TesseltResult modeValue(TesseltTerminalObject& t, void* out) {
    TesseltModeValue query{};
    std::memcpy(&query, out, sizeof query);
    const std::optional<Mode> mode = zaririrovi::modeFromKey(query.mode);
    if (!mode) return TESSELT_INVALID_VALUE;
    query.value = t.terminal.modes.get(*mode);
    return put(out, query);
}

// True when the cursor's row is marked as a prompt row or the cursor is in input content, so a
// continued input line without its own prompt mark counts too. The alternate screen is never at a
// prompt.
bool atPrompt(TesseltTerminalObject& t) {
    if (t.terminal.alternateActive()) return false;
    const zaririrovi::ScreenCursor& cursor = t.terminal.screen().cursor();
    const bool promptRow =
        cursor.row != nullptr && cursor.row->prompt_kind() != zaririrovi::PromptKind::none;
    return promptRow || cursor.semanticContent == zaririrovi::SemanticContent::input;
}

// An absent selection and one whose rows are gone look the same to the host. The stale one is left
// in place on the screen, not cleared.
TesseltResult selection(Screen& screen, void* out) {
    if (!screen.selection) return TESSELT_NO_VALUE;
    // Ends whose rows were discarded are no selection any more (never read).
    if (screen.selection->start.pin().garbage || screen.selection->end.pin().garbage) {
        return TESSELT_NO_VALUE;
    }
    TesseltSelection value{};
    value.start = zaririrovi::cGridRef(screen.selection->start.pin());
    value.end = zaririrovi::cGridRef(screen.selection->end.pin());
    value.rectangle = screen.selection->rectangle;
    return put(out, value);
}

TesseltResult optionalLimit(uint64_t limit, void* out) {
    // The sentinel for "no limit" is not passed on as a number, which the host could mistake for a
    // real limit.
    if (limit == PageList::noLimit) return TESSELT_NO_VALUE;
    return put(out, limit);
}

TesseltResult getData(TesseltTerminalObject& t, uint32_t data, void* out) {
    zaririrovi::Terminal& terminal = t.terminal;
    // The active screen, so the cursor, scrollbar, selection and row counts below change their
    // source when the terminal switches screens.
    Screen& screen = terminal.screen();
    const zaririrovi::ScreenCursor& cursor = screen.cursor();
    switch (data) {
        case TESSELT_DATA_COLS:
            return put<uint16_t>(out, terminal.cols());
        case TESSELT_DATA_ROWS:
            return put<uint16_t>(out, terminal.rows());
        case TESSELT_DATA_CURSOR_X:
            return put<uint16_t>(out, cursor.x);
        case TESSELT_DATA_CURSOR_Y:
            return put<uint16_t>(out, cursor.y);
        case TESSELT_DATA_CURSOR_PENDING_WRAP:
            return put<bool>(out, cursor.pendingWrap);
        case TESSELT_DATA_ACTIVE_SCREEN:
            return put<uint32_t>(out, t.activeSlot());
        case TESSELT_DATA_CURSOR_VISIBLE:
            return put<bool>(out, terminal.modes.get(Mode::cursorVisible));
        case TESSELT_DATA_KITTY_KEYBOARD_FLAGS:
            // The stack is used as a ring of eight entries, so index 9 would read entry 1. The
            // mask keeps the five flag bits of the keyboard protocol.
            return put<uint8_t>(out, screen.kittyKeyboardStack[screen.kittyKeyboardIndex & 7] &
                                         0x1F);
        case TESSELT_DATA_SCROLLBAR:
            return put(out, scrollbar(screen));
        case TESSELT_DATA_CURSOR_STYLE: {
            // The bits outside the mask carry no meaning and are zeroed, so they don't reach the
            // host. The host needs room for two 64-bit words.
            const uint64_t words[2] = {cursor.style.words[0],
                                       cursor.style.words[1] &
                                           zaririrovi::Style::word1SignificantMask};
            return put(out, words);
        }
        case TESSELT_DATA_MOUSE_REPORTING:
            return put<bool>(out, terminal.modes.get(Mode::mouseX10) ||
                                      terminal.modes.get(Mode::mouseNormalTracking) ||
                                      terminal.modes.get(Mode::mouseButtonTracking) ||
                                      terminal.modes.get(Mode::mouseAnyTracking));
        case TESSELT_DATA_TITLE:
            return put(out, t.text(TesseltTerminalObject::Text::title));
        case TESSELT_DATA_PWD:
            return put(out, t.text(TesseltTerminalObject::Text::pwd));
        case TESSELT_DATA_TOTAL_ROWS:
            return put<uint64_t>(out, screen.pages().totalRows());
        case TESSELT_DATA_SCROLLBACK_ROWS:
            // Relies on the page list holding at least one full screen of rows: 100 total and 24
            // visible leave 76.
            return put<uint64_t>(out, screen.pages().totalRows() - screen.rows());
        case TESSELT_DATA_WIDTH_PX:
            return put<uint32_t>(out, terminal.widthPx);
        case TESSELT_DATA_HEIGHT_PX:
            return put<uint32_t>(out, terminal.heightPx);
        case TESSELT_DATA_FOREGROUND:
            // The effective color is the one in use, while the default ids further down report
            // defaultColor alone.
            return putColor(out, terminal.colors.foreground.effective());
        case TESSELT_DATA_BACKGROUND:
            return putColor(out, terminal.colors.background.effective());
        case TESSELT_DATA_CURSOR_COLOR:
            return putColor(out, terminal.colors.cursor.effective());
        case TESSELT_DATA_PALETTE:
            return putPalette(out, terminal.colors.palette.current());
        case TESSELT_DATA_DEFAULT_FOREGROUND:
            return putColor(out, terminal.colors.foreground.defaultColor);
        case TESSELT_DATA_DEFAULT_BACKGROUND:
            return putColor(out, terminal.colors.background.defaultColor);
        case TESSELT_DATA_DEFAULT_CURSOR_COLOR:
            return putColor(out, terminal.colors.cursor.defaultColor);
        case TESSELT_DATA_DEFAULT_PALETTE:
            return putPalette(out, terminal.colors.palette.defaults());
        case TESSELT_DATA_IMAGE_STORAGE_LIMIT:
            return put<uint64_t>(out, screen.images().byteLimit());
        case TESSELT_DATA_IMAGE_FILES_ALLOWED:
            return put<bool>(out, t.imageFilesAllowed);
        case TESSELT_DATA_TEMPORARY_FILE_TEXT: {
            // Without a text the host still gets a non-null pointer, with length 0. The byte is
            // static because the pointer is used after this call returns.
            static const uint8_t empty[1] = {0};
            const TesseltString text = t.temporaryFileText == nullptr
                                           ? TesseltString{empty, 0}
                                           : TesseltString{t.temporaryFileText,
                                                           t.temporaryFileTextLength};
            return put(out, text);
        }
        case TESSELT_DATA_SHARED_MEMORY_ALLOWED:
            return put<bool>(out, t.sharedMemoryAllowed);
        case TESSELT_DATA_VIEWPORT_COUNTER:
            return put<uint64_t>(out, t.viewportScrolls[t.activeSlot()]);
        case TESSELT_DATA_SELECTION:
            return selection(screen, out);
        case TESSELT_DATA_VIEWPORT_AT_BOTTOM:
            return put<bool>(out, screen.pages().viewportKind() == ViewportKind::active);
        case TESSELT_DATA_HANDLER_ERROR:
            return put<bool>(out, (t.handler().errorFlag & 1) != 0);
        case TESSELT_DATA_MAX_SCROLLBACK_BYTES:
            // Both scrollback limits come from the primary screen, whichever screen is active.
            return optionalLimit(terminal.primary().pages().maxBytes(), out);
        case TESSELT_DATA_MAX_SCROLLBACK_ROWS:
            return optionalLimit(terminal.primary().pages().maxScrollbackRows(), out);
        case TESSELT_DATA_PENDING_TAIL_MAX:
            // A 0 means that capture is off.
            return put<uint64_t>(out, t.vt.pending().enabled() ? t.vt.pending().maximum() : 0);
        case TESSELT_DATA_MODE:
            return modeValue(t, out);
        case TESSELT_DATA_PARSER_IDLE:
            return put<bool>(out, t.parserIdle());
        case TESSELT_DATA_AT_PROMPT:
            return put<bool>(out, atPrompt(t));
        case TESSELT_DATA_BYTE_LIMIT:
            return put<uint64_t>(out, t.handler().kittyClipboardLimit);
        case TESSELT_DATA_POINTER_SHAPE:
            return put<uint32_t>(out, t.pointerShape());
        case TESSELT_DATA_MEMORY_USAGE:
            return memoryUsage(t, out);
        default:
            return TESSELT_UNKNOWN_ID;
    }
}

}  // namespace

TesseltResult tesselt_terminal_get(TesseltTerminal terminal, TesseltTerminalData data,
                                   void* out) noexcept {
    // The order of checks decides the result: an id past the last one is reported as unknown even
    // when the terminal is null, but a null out is invalid whatever the id.
    if (out == nullptr || data == 0) return TESSELT_INVALID_VALUE;
    if (data > kLastData) return TESSELT_UNKNOWN_ID;
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    return getData(*terminal, data, out);
}
