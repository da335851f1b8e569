/*
 * Serialises the terminal record and the per-screen records into the record writer's payload
 * buffer. Both entry points run their checks first, then open a record, fill the payload, and
 * either finish the record or abandon it on the first error. Runs of fixed-size fields reserve
 * their room once, are stored through a raw pointer and then committed, so each size constant must
 * equal the bytes stored; variable parts are appended between those runs. The field order is the
 * format: the terminal part must stay in step with TerminalRecordReader.
 */
#include "snapshot/TerminalRecordWriter.h"

#include <cstring>

#include "screen/CursorHyperlink.h"
#include "snapshot/SnapshotCharsets.h"
#include "snapshot/SnapshotColors.h"
#include "snapshot/SnapshotValues.h"

namespace zaririrovi {

namespace {

// 0 is unset, 1 false and 2 true, so an unset option stays distinct from one that is off.
uint8_t threeState(std::optional<bool> value) {
    return value ? (*value ? 2 : 1) : 0;
}

// All four edges are inclusive, so with 24 rows the largest bottom is 23. One bad edge fails the
// whole region here, whereas the reader replaces only the half concerned.
bool regionValid(const ScrollingRegion& r, uint16_t rows, uint16_t cols) {
    return r.top <= r.bottom && r.bottom < rows && r.left <= r.right && r.right < cols;
}

bool validCodepoint(uint32_t cp) {
    return cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF);
}

Status writeString(PayloadBuffer& out, std::string_view text) {
    // The cast to 32 bits relies on writeTerminal having refused strings above maxStringLength.
    if (Status s = out.put(static_cast<uint32_t>(text.size())); !s) return s;
    return out.append(std::as_bytes(std::span(text.data(), text.size())));
}

Status writeTabStops(PayloadBuffer& out, const Tabstops& stops, uint16_t cols) {
    const size_t bytes = (size_t{cols} + 7) / 8;
    if (Status room = out.reserve(bytes); !room) return room;
    std::byte* p = out.tail();
    // The reserved bytes are cleared first because stops are only ORed in, and the unused bits of
    // the last byte have to be 0.
    std::memset(p, 0, bytes);
    for (size_t c = 0; c < cols; ++c) {
        // Column 10 is bit 2 of byte 1, so it adds the value 4 there.
        if (stops.isSet(c)) p[c / 8] |= std::byte{static_cast<uint8_t>(1u << (c % 8))};
    }
    out.commit(bytes);
    return Status::success();
}

// The fixed part up to the colours.
constexpr size_t modesEnd = 63;

// The 63 bytes are 12 for the sizes, 8 for the region, 9 from the status display to the previous
// character, 10 single-byte settings and 24 for the three mode words. A field added or widened
// here must change modesEnd and readFixed too.
Status writeFixed(PayloadBuffer& out, Terminal& t) {
    if (Status room = out.reserve(modesEnd); !room) return room;
    std::byte* p = out.tail();
    const ScrollingRegion& r = t.region;
    p = le::store(p, t.cols());
    p = le::store(p, t.rows());
    p = le::store(p, t.widthPx);
    p = le::store(p, t.heightPx);
    p = le::store(le::store(le::store(le::store(p, r.top), r.bottom), r.left), r.right);
    p = le::store(p, static_cast<uint8_t>(t.activeStatusDisplay));
    p = le::store(p, static_cast<uint16_t>(t.alternateActive() ? 1 : 0));
    // The reader creates an alternate screen exactly when this count is 2, and accepts active key
    // 1 only together with it.
    p = le::store(p, static_cast<uint16_t>(t.alternate() != nullptr ? 2 : 1));
    p = le::store(p, t.previousChar.value_or(TerminalRecordWriter::noCodepoint));
    p = le::store(p, static_cast<uint8_t>(t.cursorDefaults.styleIsDefault));
    p = le::store(p, static_cast<uint8_t>(t.cursorDefaults.shape));
    p = le::store(p, threeState(t.cursorDefaults.blink));
    p = le::store(p, static_cast<uint8_t>(t.inputReporting.promptRedraw));
    p = le::store(p, static_cast<uint8_t>(t.inputReporting.modifyOtherKeysLevel2));
    p = le::store(p, static_cast<uint8_t>(t.inputReporting.mouseTracking));
    p = le::store(p, static_cast<uint8_t>(t.inputReporting.mouseFormat));
    p = le::store(p, threeState(t.flags.shiftEscape()));
    p = le::store(p, static_cast<uint8_t>(t.pointerShape));
    p = le::store(p, static_cast<uint8_t>(t.flags.test(TerminalFlags::cursorFlagBit)));
    p = le::store(le::store(le::store(p, t.modes.values), t.modes.saved), t.modes.defaults);
    // The colours are appended through the buffer itself, so the bytes stored so far have to be
    // committed before them.
    out.commit(modesEnd);
    for (const DynamicColor* color : {&t.colors.background, &t.colors.foreground, &t.colors.cursor}) {
        if (Status s = SnapshotColors::writeDynamicColor(out, *color); !s) return s;
    }
    // The limits come from the primary screen even while the alternate one is active.
    const PageList& primary = t.primary().pages();
    if (Status s = out.put(primary.maxBytes()); !s) return s;
    return out.put(primary.maxScrollbackRows());
}

Status writeTerminalPayload(PayloadBuffer& out, Terminal& t) {
    if (Status s = writeFixed(out, t); !s) return s;
    if (Status s = writeTabStops(out, t.tabstops, t.cols()); !s) return s;
    if (Status s = SnapshotColors::writePalette(out, t.colors.palette); !s) return s;
    if (Status s = writeString(out, t.pwd.view()); !s) return s;
    return writeString(out, t.title.view());
}

// Bit 0 is pending wrap, bit 1 protection, bits 2-3 the semantic content and bit 4 its end at the
// line. A pending wrap with content 2 that ends at the line gives 1 + 8 + 16 = 25.
uint8_t cursorFlags(const ScreenCursor& c) {
    return static_cast<uint8_t>((c.pendingWrap ? 1 : 0) | (c.protectedCells ? 2 : 0) |
                                (static_cast<unsigned>(c.semanticContent) & 3) << 2 |
                                (c.semanticEndsAtLine ? 16 : 0));
}

Status writeScreenPayload(PayloadBuffer& out, const Screen& s, uint16_t key,
                          uint16_t activePages) {
    const ScreenCursor& c = s.cursor();
    const PageList& list = s.pages();
    constexpr size_t cursorPart = 18;
    if (Status room = out.reserve(cursorPart); !room) return room;
    std::byte* p = out.tail();
    p = le::store(le::store(p, key), activePages);
    // The rows above the active area: 1000 rows in total on a 24-row screen give 976.
    p = le::store(p, list.totalRows() - list.rows());
    p = le::store(le::store(p, c.x), c.y);
    p = le::store(p, static_cast<uint8_t>(c.shape));
    le::store(p, cursorFlags(c));
    out.commit(cursorPart);
    if (Status st = SnapshotValues::writeStyle(out, c.style); !st) return st;
    constexpr size_t statePart = 19;
    if (Status room = out.reserve(statePart); !room) return room;
    // The style was appended after the first part, so the old pointer no longer marks the end and
    // has to be fetched again.
    p = out.tail();
    p = le::store(p, c.nextImplicitHyperlinkId);
    p = le::store(p, SnapshotCharsets::encode(s.charsets));
    p = le::store(p, static_cast<uint8_t>(s.protection));
    p = le::store(p, s.kittyKeyboardIndex);
    // Every slot of the stack is written, whatever the index, which keeps this part at a fixed
    // size.
    for (uint8_t entry : s.kittyKeyboardStack) p = le::store(p, entry);
    p = le::store(p, static_cast<uint8_t>(s.promptClickMode.source));
    p = le::store(p, static_cast<uint8_t>(s.promptClickMode.value));
    // Tells a reader whether the saved cursor's fields follow; with 0 the hyperlink comes next.
    le::store(p, static_cast<uint8_t>(s.savedCursor.has_value()));
    out.commit(statePart);
    if (s.savedCursor) {
        const SavedCursor& saved = *s.savedCursor;
        if (Status st = out.put(saved.x); !st) return st;
        if (Status st = out.put(saved.y); !st) return st;
        if (Status st = SnapshotValues::writeStyle(out, saved.style); !st) return st;
        // Not the layout of cursorFlags: here protection is bit 0 and pending wrap bit 1, with
        // origin in bit 2.
        const auto flags = static_cast<uint8_t>((saved.protectedCells ? 1 : 0) |
                                                (saved.pendingWrap ? 2 : 0) | (saved.origin ? 4 : 0));
        if (Status st = out.put(flags); !st) return st;
        if (Status st = out.put(SnapshotCharsets::encode(saved.charsets)); !st) return st;
    }
    // A single 0 byte stands for no hyperlink.
    if (c.hyperlink == nullptr) return out.put(uint8_t{0});
    return SnapshotValues::writeHyperlink(out, c.hyperlink->spec());
}

}  // namespace

Status TerminalRecordWriter::writeTerminal(RecordWriter& writer, Terminal& t) noexcept {
    if (t.cols() == 0 || t.rows() == 0) return CoreError::invalidDimensions;
    if (!regionValid(t.region, t.rows(), t.cols())) return CoreError::invalidScrollingRegion;
    // Without this check the record could claim key 1 with a screen count of 1, which the reader
    // would quietly turn into the primary screen.
    if (t.alternateActive() && t.alternate() == nullptr) return CoreError::invalidActiveScreenKey;
    if (t.previousChar && !validCodepoint(*t.previousChar)) {
        return CoreError::invalidPreviousCodepoint;
    }
    // writeTabStops asks about every column up to cols(), so the table has to cover exactly that
    // many.
    if (t.tabstops.columns() != t.cols()) return CoreError::invalidTabStops;
    if (t.pwd.view().size() > SnapshotValues::maxStringLength ||
        t.title.view().size() > SnapshotValues::maxStringLength) {
        return CoreError::stringTooLong;
    }
    writer.open(RecordTag::terminal);
    if (Status written = writeTerminalPayload(writer.payload(), t); !written) {
        // Gives up the opened record, so a half-filled payload never reaches finishRecord().
        writer.abandon();
        return written;
    }
    return writer.finishRecord();
}

Status TerminalRecordWriter::writeScreen(RecordWriter& writer, const Screen& screen, uint16_t key,
                                         uint16_t activePages) noexcept {
    // Both charset states are checked up front because encode() is used inside the payload code as
    // a plain value, with no error path there.
    if (!SnapshotCharsets::encodable(screen.charsets) ||
        (screen.savedCursor && !SnapshotCharsets::encodable(screen.savedCursor->charsets))) {
        return CoreError::invalidCharsetState;
    }
    writer.open(RecordTag::screen);
    if (Status written = writeScreenPayload(writer.payload(), screen, key, activePages); !written) {
        writer.abandon();
        return written;
    }
    return writer.finishRecord();
}

}  // namespace zaririrovi
