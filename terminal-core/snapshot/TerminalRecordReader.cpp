/*
 * Decodes the terminal record strictly in payload order and builds the terminal halfway through.
 * The fixed part goes into a plain struct, and the tab stops and palette are read next, because
 * the terminal can only be initialised once its size, colours and limits are known. Then the tab
 * stops are moved in, the alternate screen is created if announced, and the remaining fixed values
 * are applied with out-of-range ones replaced. The directory and title strings come last and are
 * read straight into the live terminal, so a failure there leaves it partly filled.
 */
#include "snapshot/TerminalRecordReader.h"

#include <optional>

#include "snapshot/OwnedBytes.h"
#include "snapshot/PayloadFields.h"
#include "snapshot/RecordPayloadReader.h"
#include "snapshot/SnapshotColors.h"

namespace zaririrovi {

namespace {

// Stored in place of a scrollback limit to say that there is none; 0 is passed on as a real limit.
constexpr uint64_t absentLimit = 0xFFFFFFFFFFFFFFFF;

// The fixed part as stored.
struct Fixed {
    uint16_t cols = 0, rows = 0;
    uint32_t widthPx = 0, heightPx = 0;
    uint16_t top = 0, bottom = 0, left = 0, right = 0;
    uint8_t statusDisplay = 0;
    uint16_t activeKey = 0, screenCount = 0;
    uint32_t previous = 0;
    uint8_t styleIsDefault = 0, cursorShape = 0, cursorBlink = 0, promptRedraw = 0,
            modifyOtherKeys = 0, mouseTracking = 0, mouseFormat = 0, shiftCapture = 0,
            pointerShape = 0, cursorFlag = 0;
    uint64_t modes = 0, savedModes = 0, defaultModes = 0;
    DynamicColor background, foreground, cursor;
    uint64_t byteLimit = 0, rowLimit = 0;
};

// The order of the arguments is the byte order of the record and must match writeFixed; the order
// of the members in Fixed has no effect. The three colours lie between the modes and the limits,
// which is why the reading is split in two.
Status readFixed(RecordPayloadReader& in, Fixed& f) {
    FieldReader fields(in);
    fields(f.cols, f.rows, f.widthPx, f.heightPx, f.top, f.bottom, f.left, f.right)(
        f.statusDisplay, f.activeKey, f.screenCount, f.previous)(
        f.styleIsDefault, f.cursorShape, f.cursorBlink, f.promptRedraw, f.modifyOtherKeys)(
        f.mouseTracking, f.mouseFormat, f.shiftCapture, f.pointerShape, f.cursorFlag)(
        f.modes, f.savedModes, f.defaultModes);
    if (!fields.status()) return fields.status();
    for (DynamicColor* color : {&f.background, &f.foreground, &f.cursor}) {
        Result<DynamicColor> read = SnapshotColors::readDynamicColor(in);
        if (!read) return read.error();
        *color = *read;
    }
    return fields(f.byteLimit, f.rowLimit).status();
}

// The counterpart of the writer's function: 1 is false, 2 is true, and 0 or anything above 2 means
// unset.
std::optional<bool> threeState(uint8_t value) {
    if (value == 1) return false;
    if (value == 2) return true;
    return std::nullopt;
}

std::optional<uint64_t> limitOf(uint64_t stored) {
    if (stored == absentLimit) return std::nullopt;
    return stored;
}

// A u32-length string of the payload into text; a length past the payload's end is the
// payload's EndOfStream, and nothing is allocated for it.
Status readString(RecordPayloadReader& in, Allocator& allocator, TerminalText& text) {
    uint32_t length = 0;
    if (Status s = readField(in, length); !s) return s;
    // An empty string leaves text untouched and needs no buffer.
    if (length == 0) return Status::success();
    OwnedBytes bytes(allocator);
    if (!bytes.read(in, length)) {
        // read() reports both kinds of failure as false, so the buffer is asked which one it was.
        return bytes.outOfMemory() ? CoreError::outOfMemory : CoreError::endOfStream;
    }
    return text.assign(bytes.view());
}

Status readTabStops(RecordPayloadReader& in, Tabstops& stops, uint16_t cols) {
    // Starting from no stops makes the payload's bits the only source of them.
    stops.clearAll();
    std::array<std::byte, 64> chunk{};
    // One bit per column, rounded up to whole bytes: 80 columns take 10 bytes, 81 take 11. They
    // are read in chunks of up to 64 bytes, that is 512 columns.
    const size_t total = (size_t{cols} + 7) / 8;
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(chunk.size(), total - done);
        if (Status s = in.readExact({chunk.data(), n}); !s) return s;
        for (size_t i = 0; i < n; ++i) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                // The lowest bit is the leftmost column: bit 2 of byte 1 is column 10.
                if ((static_cast<uint8_t>(chunk[i]) >> bit & 1) != 0) stops.set((done + i) * 8 + bit);
            }
        }
        done += n;
    }
    return Status::success();
}

// Needs the initialised terminal and, for the active screen, the alternate screen already created.
void applyFixed(Terminal& t, const Fixed& f) {
    t.widthPx = f.widthPx;
    t.heightPx = f.heightPx;
    // Each half is judged on its own: with 24 rows, top 5 and bottom 30 leave the rows at full
    // height, while a valid left and right are still taken.
    ScrollingRegion region = ScrollingRegion::full(f.rows, f.cols);
    if (f.top <= f.bottom && f.bottom < f.rows) {
        region.top = f.top;
        region.bottom = f.bottom;
    }
    if (f.left <= f.right && f.right < f.cols) {
        region.left = f.left;
        region.right = f.right;
    }
    t.region = region;
    t.activeStatusDisplay = f.statusDisplay <= 1 ? f.statusDisplay : 0;
    // Surrogates and values from 0x110000 up become no previous character.
    const bool validCodepoint = f.previous < 0x110000 && (f.previous < 0xD800 || f.previous > 0xDFFF);
    t.previousChar = validCodepoint ? std::optional<uint32_t>(f.previous) : std::nullopt;
    t.cursorDefaults.styleIsDefault = f.styleIsDefault != 0;
    t.inputReporting.promptRedraw = static_cast<PromptRedraw>(f.promptRedraw <= 2 ? f.promptRedraw : 0);
    t.inputReporting.modifyOtherKeysLevel2 = f.modifyOtherKeys == 1;
    t.inputReporting.mouseTracking = static_cast<MouseTracking>(f.mouseTracking <= 4 ? f.mouseTracking : 0);
    t.inputReporting.mouseFormat = static_cast<MouseFormat>(f.mouseFormat <= 4 ? f.mouseFormat : 0);
    t.flags.setShiftEscape(threeState(f.shiftCapture));
    t.pointerShape = static_cast<MouseShape>(f.pointerShape <= 33 ? f.pointerShape : 8);
    t.flags.set(TerminalFlags::cursorFlagBit, f.cursorFlag == 1);
    t.modes.values = f.modes & knownModesMask;
    t.modes.saved = f.savedModes & knownModesMask;
    t.modes.defaults = f.defaultModes & knownModesMask;
    // Key 1 counts only when the record also announces two screens; otherwise the primary stays
    // active.
    if (f.activeKey == 1 && f.screenCount == 2) t.setActiveScreenKey(1);
}

Status readPayload(RecordPayloadReader& in, Allocator& allocator, Terminal& terminal,
                   uint16_t& screenCount) {
    Fixed f;
    if (Status s = readFixed(in, f); !s) return s;
    // Checked before anything is sized from these values, and before applyFixed, whose fallback
    // region relies on at least one row and column.
    if (f.cols == 0 || f.rows == 0) return CoreError::invalidDimensions;
    if (f.screenCount != 1 && f.screenCount != 2) return CoreError::invalidScreenCount;
    Result<Tabstops> stops = Tabstops::create(allocator, f.cols);
    if (!stops) return stops.error();
    // The stops precede the palette in the payload, so they wait in a local until the terminal is
    // initialised.
    if (Status s = readTabStops(in, *stops, f.cols); !s) return s;

    TerminalOptions options;
    if (Status s = SnapshotColors::readPalette(in, allocator, options.colors.palette); !s) return s;
    options.colors.background = f.background;
    options.colors.foreground = f.foreground;
    options.colors.cursor = f.cursor;
    options.scrollbackByteLimit = limitOf(f.byteLimit);
    options.scrollbackRowLimit = limitOf(f.rowLimit);
    options.defaultModes = f.defaultModes & knownModesMask;
    options.columns = f.cols;
    options.rows = f.rows;
    options.defaultCursorShape = static_cast<CursorShape>(f.cursorShape <= 3 ? f.cursorShape : 1);
    options.defaultCursorBlink = threeState(f.cursorBlink);
    if (Status built = terminal.init(std::move(options)); !built) {
        // The caller sees a value refused by init as bad dimensions; other errors pass through
        // unchanged.
        return built.error() == CoreError::invalidValue ? CoreError::invalidDimensions : built;
    }
    terminal.tabstops = std::move(*stops);
    if (f.screenCount == 2) {
        if (Status s = terminal.createAlternateScreen(); !s) return s;
    }
    applyFixed(terminal, f);
    // Set before the strings are read, so it may hold a value even when the read then fails.
    screenCount = f.screenCount;
    if (Status s = readString(in, allocator, terminal.pwd); !s) return s;
    return readString(in, allocator, terminal.title);
}

}  // namespace

Status TerminalRecordReader::read(SnapshotInput& input, const RecordHeader& header,
                                  Allocator& allocator, Terminal& terminal,
                                  uint16_t& screenCount) noexcept {
    // A record of another kind is refused before any of its payload is consumed.
    if (!header.is(RecordTag::terminal)) return CoreError::unexpectedRecordTag;
    RecordPayloadReader in(input, header);
    if (Status s = readPayload(in, allocator, terminal, screenCount); !s) return s;
    // Decoding every field is not enough for success: the result is whatever finish() reports.
    return in.finish();
}

}  // namespace zaririrovi
