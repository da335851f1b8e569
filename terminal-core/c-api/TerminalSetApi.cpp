// tesselt_terminal_set: the host's callbacks, colours, limits, flags, the selection, modes and
// the pending-tail recorder of a terminal.
#include <cstddef>
#include <cstring>
#include <optional>

#include "c-api/CPoint.h"
#include "c-api/CopiedValue.h"
#include "c-api/CoreResult.h"
#include "c-api/SelectionRefs.h"
#include "c-api/TerminalHandle.h"
#include "screen/ScreenSelectionClear.h"
#include "zaririrovi.h"

using zaririrovi::ColorRgb;
using zaririrovi::ImageStorage;
using zaririrovi::PageList;
using zaririrovi::Screen;
using zaririrovi::TerminalFlags;

namespace {

// These two defaults come back when the host passes null for the scrollback byte limit or the
// image limit.
constexpr uint64_t kDefaultScrollbackBytes = 10'000;
constexpr uint64_t kDefaultImageLimit = 10'000'000;
// Ids above this one are answered with TESSELT_UNKNOWN_ID before setOption sees them, so a new
// highest option must move this constant as well as add a case.
constexpr uint32_t kLastOption = TESSELT_OPT_RESIZE_REQUEST;
// Exclusive bound: settings 0 to 31 are accepted and 32 is refused.
constexpr uint8_t kChecksumSettingLimit = 32;

using zaririrovi::c_api::read;

// A callback option: the value pointer is the function.
template <typename Fn>
TesseltResult setCallback(TesseltTerminalObject& t, Fn& slot, const void* value) {
    // The function arrives in the bits of a data pointer, so they are copied with memcpy instead
    // of being cast. This needs both pointer kinds to have the same size. A null value clears the
    // slot.
    static_assert(sizeof(Fn) == sizeof(const void*));
    std::memcpy(&slot, &value, sizeof slot);
    // Must follow the store, because the stream's host slots are set up according to which
    // callbacks are present at that moment.
    t.installHostSlots();
    return TESSELT_SUCCESS;
}

bool readBool(const void* value) {
    // Just bit 0 counts, so 1 and 3 read as true while 0 and 2 read as false. Null reads as false,
    // which makes null turn a flag option off.
    return value != nullptr && (read<uint8_t>(value) & 1) != 0;
}

std::optional<ColorRgb> readColor(const void* value) {
    // Null becomes an absent colour, which is different from black (0, 0, 0).
    if (value == nullptr) return std::nullopt;
    const auto rgb = read<TesseltColorRgb>(value);
    return ColorRgb{rgb.r, rgb.g, rgb.b};
}

TesseltResult setDefaultColor(TesseltTerminalObject& t, zaririrovi::DynamicColor& color,
                              const void* value) {
    color.defaultColor = readColor(value);
    t.terminal.flags.set(TerminalFlags::colorsChangedBit, true);
    return TESSELT_SUCCESS;
}

TesseltResult setPalette(TesseltTerminalObject& t, const void* value) {
    // Starting from the built-in table means a null value restores it. A non-null value must point
    // at a full table, since the loop reads table.size() entries and replaces them all.
    zaririrovi::Palette table = zaririrovi::builtinPalette;
    if (value != nullptr) {
        const auto* entries = static_cast<const TesseltColorRgb*>(value);
        for (size_t i = 0; i < table.size(); ++i) {
            table[i] = ColorRgb{entries[i].r, entries[i].g, entries[i].b};
        }
    }
    // The flag below is raised after this succeeds, so running out of memory does not announce a
    // colour change.
    if (!t.terminal.colors.palette.changeDefault(t.allocator, table)) return TESSELT_OUT_OF_MEMORY;
    t.terminal.flags.set(TerminalFlags::colorsChangedBit, true);
    return TESSELT_SUCCESS;
}

// Keeps the handle's own copy; longer than the limit is an invalid value.
TesseltResult setTemporaryFileText(TesseltTerminalObject& t, const void* value) {
    // The new text is checked, allocated and copied before the old one is released, so a refused
    // or failed call leaves the previous text in place. Null and empty text both end as a null
    // pointer with length 0.
    uint8_t* copy = nullptr;
    size_t length = 0;
    if (value != nullptr) {
        const auto text = read<TesseltString>(value);
        // A text of exactly 1024 bytes fits; 1025 is refused.
        if (text.len > TesseltTerminalObject::temporaryFileTextCapacity) {
            return TESSELT_INVALID_VALUE;
        }
        if (text.len != 0 && text.ptr == nullptr) return TESSELT_INVALID_VALUE;
        length = text.len;
        if (length != 0) {
            copy = static_cast<uint8_t*>(t.allocator.allocate(length, 1));
            if (copy == nullptr) return TESSELT_OUT_OF_MEMORY;
            std::memcpy(copy, text.ptr, length);
        }
    }
    if (t.temporaryFileText != nullptr) {
        // The allocator is given the length used at allocation, so pointer and length must always
        // change together. The old bytes are gone after this, and setOption follows a success with
        // applyImageMedia to pass the new pointer on.
        t.allocator.deallocate(t.temporaryFileText, t.temporaryFileTextLength, 1);
    }
    t.temporaryFileText = copy;
    t.temporaryFileTextLength = length;
    return TESSELT_SUCCESS;
}

TesseltResult setTerminalName(TesseltTerminalObject& t, const void* value) {
    std::string_view name;
    if (value != nullptr) {
        const auto text = read<TesseltString>(value);
        if (text.len != 0 && text.ptr == nullptr) return TESSELT_INVALID_VALUE;
        // Checked against the handler's own maximum before a view is made. The handler can still
        // turn the name down, and that is reported as an invalid value too. A null value passes an
        // empty name.
        if (text.len > zaririrovi::TerminalStreamHandler::maxTerminalName) {
            return TESSELT_INVALID_VALUE;
        }
        name = std::string_view(reinterpret_cast<const char*>(text.ptr), text.len);
    }
    return t.handler().setTerminalName(name) ? TESSELT_SUCCESS : TESSELT_INVALID_VALUE;
}

TesseltResult setSelection(TesseltTerminalObject& t, const void* value) {
    // The selection goes to the screen that is active now, so points are resolved against that
    // screen's pages and not the other one's.
    Screen& screen = t.terminal.screen();
    if (value == nullptr) {
        zaririrovi::clearSelection(screen);
        return TESSELT_SUCCESS;
    }
    const auto selection = read<TesseltSelection>(value);
    PageList& pages = screen.pages();
    // Both ends must name a cell of a node of this screen's page list.
    const std::optional<zaririrovi::Pin> startPin = zaririrovi::checkedPin(pages, selection.start);
    const std::optional<zaririrovi::Pin> endPin = zaririrovi::checkedPin(pages, selection.end);
    if (!startPin || !endPin) return TESSELT_INVALID_VALUE;
    // Both ends get their own tracked pin, even when they name the same cell. Tracking can fail,
    // so it is done before the current selection is touched.
    zaririrovi::Result<zaririrovi::Pin*> start = pages.trackPin(*startPin);
    if (!start) return zaririrovi::resultOf(start.error());
    zaririrovi::Result<zaririrovi::Pin*> end = pages.trackPin(*endPin);
    if (!end) {
        // The first pin has no owner yet; without this release it would stay in the page list
        // after the failure.
        pages.untrackPin(*start);
        return zaririrovi::resultOf(end.error());
    }
    // Nothing can fail from here on, so the old selection is dropped at this point and not
    // earlier. Each error path above returns with it intact.
    zaririrovi::clearSelection(screen);
    zaririrovi::Selection made;
    // Each end stores the position as it is now together with the tracked record, which the page
    // list keeps on its content.
    made.start.value = **start;
    made.start.tracked = *start;
    made.end.value = **end;
    made.end.tracked = *end;
    // The flag is read again as a raw byte from the caller's struct, so that bit 0 alone decides,
    // as for the other host flags.
    made.rectangle =
        readBool(static_cast<const uint8_t*>(value) + offsetof(TesseltSelection, rectangle));
    screen.selection = made;
    screen.renderDirty |= zaririrovi::selectionChangedBit;
    return TESSELT_SUCCESS;
}

// Applies the cursor defaults at once while no program chose a cursor style.
void applyCursorDefaults(TesseltTerminalObject& t) {
    zaririrovi::CursorDefaults& defaults = t.terminal.cursorDefaults;
    // Once a program has picked a style, new defaults are just stored and the visible cursor stays
    // as it is.
    if (!defaults.styleIsDefault) return;
    t.terminal.modes.set(zaririrovi::Mode::cursorBlinking,
                         zaririrovi::ModeState::cursorBlinkingFor(defaults.blink));
    // Changes the cursor of the active screen; the blink mode above belongs to the terminal as a
    // whole.
    t.terminal.screen().cursor().shape = defaults.shape;
}

TesseltResult setCursorStyle(TesseltTerminalObject& t, const void* value) {
    const uint32_t style = value == nullptr ? 1 : read<uint32_t>(value);
    // The range test comes before the cast, so the enum receives 0 to 3. Null selects 1, and 4 is
    // refused with the old default kept.
    if (style > 3) return TESSELT_INVALID_VALUE;
    t.terminal.cursorDefaults.shape = static_cast<zaririrovi::CursorShape>(style);
    applyCursorDefaults(t);
    return TESSELT_SUCCESS;
}

TesseltResult setCursorBlink(TesseltTerminalObject& t, const void* value) {
    t.terminal.cursorDefaults.blink = readBool(value);
    applyCursorDefaults(t);
    return TESSELT_SUCCESS;
}

// The modes whose change has side effects cannot take a new default.
bool defaultSettable(zaririrovi::Mode mode) {
    using zaririrovi::Mode;
    // Unlisted modes fall through to true, so a mode added later accepts a host default unless it
    // is named here. The list limits TESSELT_OPT_MODE_DEFAULT; TESSELT_OPT_MODE can still set the
    // current value of these modes.
    switch (mode) {
        case Mode::columns132:
        case Mode::origin:
        case Mode::mouseX10:
        case Mode::cursorBlinking:
        case Mode::alternateScreenLegacy:
        case Mode::leftRightMargins:
        case Mode::mouseNormalTracking:
        case Mode::mouseButtonTracking:
        case Mode::mouseAnyTracking:
        case Mode::mouseUtf8Format:
        case Mode::mouseSgrFormat:
        case Mode::mouseUrxvtFormat:
        case Mode::mouseSgrPixelsFormat:
        case Mode::alternateScreen:
        case Mode::saveRestoreCursor:
        case Mode::alternateScreenSaveClear:
        case Mode::synchronizedOutput:
        case Mode::statusReportOnSet:
            return false;
        default:
            return true;
    }
}

TesseltResult setMode(TesseltTerminalObject& t, const void* value, bool alsoDefault) {
    // Null has no default meaning here, since the value also carries the mode to change.
    if (value == nullptr) return TESSELT_INVALID_VALUE;
    const auto number = read<uint16_t>(value);
    // The host's bool is read as a byte: any non-zero bit 0 is true.
    const bool on =
        readBool(static_cast<const uint8_t*>(value) + offsetof(TesseltModeValue, value));
    const std::optional<zaririrovi::Mode> mode = zaririrovi::modeFromKey(number);
    // Both tests run before the first write, so a refused call changes neither the current value
    // nor the default.
    if (!mode || (alsoDefault && !defaultSettable(*mode))) return TESSELT_INVALID_VALUE;
    t.terminal.modes.set(*mode, on);
    if (alsoDefault) t.terminal.modes.setDefault(*mode, on);
    return TESSELT_SUCCESS;
}

TesseltResult setScrollbackBytes(TesseltTerminalObject& t, const void* value) {
    const uint64_t limit = value == nullptr ? kDefaultScrollbackBytes : read<uint64_t>(value);
    Screen& primary = t.terminal.primary();
    PageList& pages = primary.pages();
    // The two limits are set together, so the row limit is read back and passed again to keep it.
    // setScrollbackRows does the same with the byte limit.
    pages.setScrollbackLimits(limit, pages.maxScrollbackRows());
    // Zero means no history at all: the existing rows are erased, the cursor is reloaded because
    // the page list under it changed, and the viewport returns to the active area before
    // scrollback is marked off.
    if (limit == 0) {
        pages.eraseHistory();
        primary.cursorReload();
        pages.scrollToActive();
        primary.noScrollback = true;
    } else {
        // A non-zero limit turns scrollback on again after an earlier 0. Pruning straight away
        // applies a smaller limit to the history already held.
        primary.noScrollback = false;
        pages.prune(zaririrovi::PruneMode::bytes);
    }
    return TESSELT_SUCCESS;
}

TesseltResult setScrollbackRows(TesseltTerminalObject& t, const void* value) {
    // Null means no row limit, unlike the byte limit, where null restores a fixed default.
    const uint64_t limit = value == nullptr ? PageList::noLimit : read<uint64_t>(value);
    PageList& pages = t.terminal.primary().pages();
    pages.setScrollbackLimits(pages.maxBytes(), limit);
    pages.prune(zaririrovi::PruneMode::rows);
    return TESSELT_SUCCESS;
}

TesseltResult setPendingTail(TesseltTerminalObject& t, const void* value) {
    t.vt.setCaptureLimit(value == nullptr ? 0 : read<uint64_t>(value));
    return TESSELT_SUCCESS;
}

TesseltResult setImageLimit(TesseltTerminalObject& t, const void* value) {
    const uint64_t limit = value == nullptr ? kDefaultImageLimit : read<uint64_t>(value);
    t.terminal.primary().setImageLimit(limit);
    // The alternate screen may not exist, so it is updated just when there is one.
    if (Screen* alternate = t.terminal.alternate()) alternate->setImageLimit(limit);
    return TESSELT_SUCCESS;
}

// Options 17, 18 and 19 reach the image storage of every screen (and, through the primary's,
// an alternate screen made later).
TesseltResult applyImageMedia(TesseltTerminalObject& t) {
    // The settings are rebuilt in full from the handle's fields on each call, so the three options
    // can arrive in any order. Allowing files and then setting the text sends both the second
    // time.
    ImageStorage::MediumSettings media;
    media.temporaryDirectory = std::string_view(reinterpret_cast<const char*>(t.temporaryFileText),
                                                t.temporaryFileTextLength);
    media.filesAllowed = t.imageFilesAllowed;
    media.sharedMemoryAllowed = t.sharedMemoryAllowed;
    t.terminal.primary().images().setMediumSettings(media);
    if (Screen* alternate = t.terminal.alternate()) alternate->images().setMediumSettings(media);
    return TESSELT_SUCCESS;
}

TesseltResult setApcLimit(std::optional<uint64_t> limit, uint64_t& value, bool& set) {
    // The flag separates an explicit limit of 0 (set, 0) from no limit given (not set, 0), which
    // the value alone could not show.
    set = limit.has_value();
    value = limit.value_or(0);
    return TESSELT_SUCCESS;
}

std::optional<uint64_t> readOptionalU64(const void* value) {
    if (value == nullptr) return std::nullopt;
    return read<uint64_t>(value);
}

// Expects an id between 1 and kLastOption and a live handle, both checked by tesselt_terminal_set.
// The type behind value depends on the option: a function, a struct, a number, a flag byte or the
// user pointer itself.
TesseltResult setOption(TesseltTerminalObject& t, uint32_t option, const void* value) {
    zaririrovi::HostCallbacks& c = t.callbacks;
    switch (option) {
        case TESSELT_OPT_USERDATA:
            // The pointer is stored as it is and never read here; writeToProgram hands it back to
            // the write callback.
            c.userdata = const_cast<void*>(value);
            return TESSELT_SUCCESS;
        case TESSELT_OPT_WRITE:
            return setCallback(t, c.write, value);
        case TESSELT_OPT_BELL:
            return setCallback(t, c.bell, value);
        case TESSELT_OPT_ENQUIRY:
            return setCallback(t, c.enquiry, value);
        case TESSELT_OPT_XTVERSION:
            return setCallback(t, c.xtversion, value);
        case TESSELT_OPT_TITLE_CHANGED:
            return setCallback(t, c.titleChanged, value);
        case TESSELT_OPT_SIZE:
            return setCallback(t, c.size, value);
        case TESSELT_OPT_COLOR_SCHEME:
            return setCallback(t, c.colorScheme, value);
        case TESSELT_OPT_DEVICE_ATTRIBUTES:
            return setCallback(t, c.deviceAttributes, value);
        case TESSELT_OPT_TITLE:
            return t.setText(TesseltTerminalObject::Text::title, value);
        case TESSELT_OPT_PWD:
            return t.setText(TesseltTerminalObject::Text::pwd, value);
        case TESSELT_OPT_DEFAULT_FOREGROUND:
            return setDefaultColor(t, t.terminal.colors.foreground, value);
        case TESSELT_OPT_DEFAULT_BACKGROUND:
            return setDefaultColor(t, t.terminal.colors.background, value);
        case TESSELT_OPT_DEFAULT_CURSOR_COLOR:
            return setDefaultColor(t, t.terminal.colors.cursor, value);
        case TESSELT_OPT_PALETTE:
            return setPalette(t, value);
        case TESSELT_OPT_IMAGE_STORAGE_LIMIT:
            return setImageLimit(t, value);
        case TESSELT_OPT_IMAGE_FILES_ALLOWED:
            t.imageFilesAllowed = readBool(value);
            return applyImageMedia(t);
        case TESSELT_OPT_TEMPORARY_FILE_TEXT:
            // A failed copy returns early, so the image storage keeps the settings it had.
            if (TesseltResult r = setTemporaryFileText(t, value); r != TESSELT_SUCCESS) return r;
            return applyImageMedia(t);
        case TESSELT_OPT_SHARED_MEMORY_ALLOWED:
            t.sharedMemoryAllowed = readBool(value);
            return applyImageMedia(t);
        case TESSELT_OPT_APC_PAYLOAD_LIMITS:
            // This option sets the glyph and the kitty limit together, and the next one sets kitty
            // alone, so the later call wins. Passing 1000 here and then 500 there leaves glyph at
            // 1000 and kitty at 500. Null goes through to the handler and clears the set flag.
            setApcLimit(readOptionalU64(value), t.glyphPayloadLimit, t.glyphPayloadLimitSet);
            t.handler().apc.setGlyphPayloadLimit(static_cast<const uint64_t*>(value));
            t.handler().apc.setKittyPayloadLimit(static_cast<const uint64_t*>(value));
            return setApcLimit(readOptionalU64(value), t.kittyPayloadLimit, t.kittyPayloadLimitSet);
        case TESSELT_OPT_KITTY_PAYLOAD_LIMIT:
            t.handler().apc.setKittyPayloadLimit(static_cast<const uint64_t*>(value));
            return setApcLimit(readOptionalU64(value), t.kittyPayloadLimit, t.kittyPayloadLimitSet);
        case TESSELT_OPT_SELECTION:
            return setSelection(t, value);
        case TESSELT_OPT_DEFAULT_CURSOR_STYLE:
            return setCursorStyle(t, value);
        case TESSELT_OPT_DEFAULT_CURSOR_BLINK:
            return setCursorBlink(t, value);
        case TESSELT_OPT_GLYPH_REGISTRATION:
            t.glyphRegistrationAllowed = readBool(value);
            t.handler().apc.setGlyphEnabled(t.glyphRegistrationAllowed);
            // Switching registration off also drops the glyphs already registered, using the
            // terminal's allocator.
            if (!t.glyphRegistrationAllowed) t.terminal.glyphs.clear(t.terminal.allocator());
            return TESSELT_SUCCESS;
        case TESSELT_OPT_PWD_CHANGED:
            return setCallback(t, c.pwdChanged, value);
        case TESSELT_OPT_CLIPBOARD_WRITE:
            return setCallback(t, c.clipboardWrite, value);
        case TESSELT_OPT_MAX_SCROLLBACK_BYTES:
            return setScrollbackBytes(t, value);
        case TESSELT_OPT_MAX_SCROLLBACK_ROWS:
            return setScrollbackRows(t, value);
        case TESSELT_OPT_DESKTOP_NOTIFICATION:
            return setCallback(t, c.desktopNotification, value);
        case TESSELT_OPT_PROGRESS:
            return setCallback(t, c.progress, value);
        case TESSELT_OPT_PENDING_TAIL:
            return setPendingTail(t, value);
        case TESSELT_OPT_TITLE_REPORT:
            t.handler().titleReportAllowed = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_OPT_MODE_DEFAULT:
            return setMode(t, value, true);
        case TESSELT_OPT_MODE:
            return setMode(t, value, false);
        case TESSELT_OPT_UNRECOGNIZED:
            return setCallback(t, c.unrecognized, value);
        case TESSELT_OPT_CAPTURE_LIMIT:
            t.captureLimit = value == nullptr ? 0 : read<uint64_t>(value);
            // One limit feeds both the OSC parser and the APC handler, so the two must be updated
            // together. Null stores 0.
            t.vt.parser().osc.setUnknownPayloadLimit(t.captureLimit);
            t.handler().apc.setCaptureLimit(t.captureLimit);
            return TESSELT_SUCCESS;
        case TESSELT_OPT_TERMINAL_NAME:
            return setTerminalName(t, value);
        case TESSELT_OPT_CLIPBOARD_READ:
            return setCallback(t, c.clipboardRead, value);
        case TESSELT_OPT_CLIPBOARD_LIMIT:
            // Null restores 0x4000000 (67,108,864), while an explicit 0 is passed on as 0.
            t.handler().kittyClipboardLimit = value == nullptr
                                                  ? TesseltTerminalObject::defaultClipboardLimit
                                                  : read<uint64_t>(value);
            return TESSELT_SUCCESS;
        case TESSELT_OPT_CURSOR_ANCHORED_RESIZE:
            // Null turns this flag on, the reverse of what readBool gives, so it is tested first.
            t.terminal.flags.set(TerminalFlags::cursorAnchoredResizeBit,
                                 value == nullptr || readBool(value));
            return TESSELT_SUCCESS;
        case TESSELT_OPT_SYNCHRONIZED_OUTPUT:
            return setCallback(t, c.synchronizedOutput, value);
        case TESSELT_OPT_SEMANTIC_PROMPT:
            return setCallback(t, c.semanticPrompt, value);
        case TESSELT_OPT_FULL_RESET:
            return setCallback(t, c.fullReset, value);
        case TESSELT_OPT_CHECKSUM_REPORT:
            t.handler().checksumReportAllowed = readBool(value);
            return TESSELT_SUCCESS;
        case TESSELT_OPT_CHECKSUM_SETTING: {
            const uint8_t setting = value == nullptr ? 0 : read<uint8_t>(value);
            // Refused before either store, so the default and the live flags keep the same
            // setting.
            if (setting >= kChecksumSettingLimit) return TESSELT_INVALID_VALUE;
            t.terminal.cursorDefaults.checksumSetting = setting;
            t.terminal.flags.setChecksumSetting(setting);
            return TESSELT_SUCCESS;
        }
        case TESSELT_OPT_AGENT_STATUS:
            return setCallback(t, c.agentStatus, value);
        case TESSELT_OPT_RESIZE_REQUEST: {
            // A host that takes resize requests sizes the grid: 80/132-column switching asks it.
            const TesseltResult result = setCallback(t, c.resizeRequest, value);
            // Reads the slot that setCallback has just filled, so it must come second. Clearing
            // the callback sets this back to true.
            t.terminal.columnSwitchResizes = c.resizeRequest == nullptr;
            return result;
        }
        default:
            // Reached by ids in range that have no case above.
            return TESSELT_INVALID_VALUE;
    }
}

}  // namespace

TesseltResult tesselt_terminal_set(TesseltTerminal terminal, TesseltTerminalOption option,
                                   const void* value) noexcept {
    // The id is judged before the handle, so an id past the last option gives TESSELT_UNKNOWN_ID
    // even with a null terminal, while 0 is an invalid value.
    if (option == 0) return TESSELT_INVALID_VALUE;
    if (option > kLastOption) return TESSELT_UNKNOWN_ID;
    if (terminal == nullptr) return TESSELT_INVALID_VALUE;
    return setOption(*terminal, option, value);
}
