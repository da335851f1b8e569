// The content of a screen page by page, then the cursor state as VT sequences.
#include "format/ScreenFormatter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "format/FormatText.h"
#include "page-list/PageIterator.h"
#include "screen/CursorHyperlink.h"
#include "screen/Screen.h"

namespace zaririrovi {
namespace {

bool put(FormatSink& sink, std::string_view bytes) noexcept {
    return sink.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// With unwrap, a range that starts on the spacer head ending a soft-wrapped row starts on the
// next cell instead.
Pin skipStartSpacerHead(Pin start) noexcept {
    // Only the cell under the start decides: when it is no spacer head, the pin comes back
    // unchanged. The test for compression comes before page.cell() because cells are read here
    // only on an uncompressed page.
    const Page& page = start.node->header();
    if (start.node->isCompressed()) return start;  // off-screen pages keep their start
    if (page.cell(start.x, start.y).width_kind() != WidthKind::spacerHead) return start;
    // The next cell is looked for in the row, then in the next row, then in a later node. With 80
    // columns and start.x 79, 79 + 1 < 80 fails, so the range starts at column 0 of the next row.
    // Pin takes the row before the column.
    if (start.x + 1 < start.node->cols()) return Pin{start.node, start.y, uint16_t(start.x + 1)};
    if (start.y + 1 < start.node->rows()) return Pin{start.node, uint16_t(start.y + 1), 0};
    // Nodes without rows are passed over, and if none with rows follows, the start stays on the
    // spacer head.
    for (PageNode* node = start.node->next; node != nullptr; node = node->next) {
        if (node->rows() > 0) return Pin{node, 0, 0};
    }
    return start;
}

Status formatContent(const ScreenFormatterOptions& options, FormatSink& sink) noexcept {
    PageList& list = options.screen->pages();
    Pin start;
    Pin end;
    bool rectangle = false;
    // The selection is resolved to its top left and bottom right corners because the iterator
    // below walks down from start to end.
    if (options.selection) {
        start = options.selection->topLeft(list);
        end = options.selection->bottomRight(list);
        rectangle = options.selection->rectangle;
    } else {
        start = Pin{list.first(), 0, 0};
        PageNode* last = list.last();
        // An empty last page must not compute 0 - 1, which would become row 65535 after the cast.
        end = Pin{last, static_cast<uint16_t>(last->rows() == 0 ? 0 : last->rows() - 1),
                  static_cast<uint16_t>(last->cols() - 1)};
    }
    // A rectangle keeps its start, since start.x is also the left column of each of its chunks and
    // moving it would shift them all.
    if (options.head.unwrap && !rectangle) start = skipStartSpacerHead(start);

    PageIterator chunks = PageIterator::until(start, WalkDirection::down, end);
    std::optional<TrailingState> trailing;
    bool first = true;
    while (std::optional<RowChunk> chunk = chunks.next()) {
        // chunk->end is exclusive. Skipping empty chunks keeps chunk->end - 1 below from going
        // under chunk->start, and leaves the trailing state of the page before untouched.
        if (chunk->end <= chunk->start) continue;
        // page.page points into this view, so the view has to live until PageFormatter::format
        // returns.
        Result<PageView> view = list.cloneCompressed(chunk->node, heapAllocator());
        if (!view) return view.status();
        PageFormatterOptions page;
        page.page = &view->page();
        page.head = options.head;
        page.trailingIn = first ? std::nullopt : trailing;
        // A range from column 5 of one node to column 10 of a later one starts at 5 only in the
        // first node and ends at 10 only in the last; pages between run from column 0 with endX
        // absent. A rectangle has both limits on each page.
        page.startX = rectangle || chunk->node == start.node ? start.x : 0;
        page.startY = chunk->start;
        if (rectangle || chunk->node == end.node) page.endX = end.x;
        page.endY = static_cast<uint16_t>(chunk->end - 1);
        page.rectangle = rectangle;
        Result<TrailingState> state = PageFormatter::format(page, sink);
        if (!state) return state.status();
        trailing = *state;
        first = false;
    }
    // Breaks still owed after the last page are otherwise dropped. Untrimmed VT writes one fewer
    // than the rows owed: rows = 3 gives two line breaks, while 0 or 1 gives none.
    if (trailing && options.head.format == FormatKind::vt && !options.head.trim &&
        trailing->rows >= 2) {
        for (uint64_t i = 1; i < trailing->rows; ++i) {
            if (!put(sink, "\r\n")) return CoreError::writeFailed;
        }
    }
    return Status::success();
}

// The position goes out first, since the cell or blank that restores a pending wrap is printed at
// that position.
Status writeCursor(const ScreenFormatterOptions& options, FormatSink& sink) noexcept {
    const Screen& screen = *options.screen;
    const ScreenCursor& cursor = screen.cursor();
    const uint16_t limit = options.rightLimit.value_or(static_cast<uint16_t>(screen.cols() - 1));
    uint16_t column = cursor.x;
    const Cell under = cursor.cell != nullptr ? *cursor.cell : Cell{};
    const bool wrapPending = cursor.pendingWrap && cursor.x == limit;
    const bool spacerTail = under.width_kind() == WidthKind::spacerTail;
    // A wrap pending on a spacer tail moves the position back one cell. With 80 columns, no origin
    // and cursor.x 79, column becomes 78 and the sequence names column 79, counted from 1.
    if (wrapPending && spacerTail && column > 0) --column;
    char position[32] = "\x1b[";
    // The subtraction is done in int, so a cursor above or left of the origin is clamped to 0
    // instead of wrapping. Row 7 with originY 5 gives 3.
    char* end = appendDecimal(position + 2, std::max(cursor.y - options.originY, 0) + 1u);
    *end++ = ';';
    end = appendDecimal(end, std::max(column - options.originX, 0) + 1u);
    *end++ = 'H';
    if (!put(sink, std::string_view(position, static_cast<size_t>(end - position)))) {
        return CoreError::writeFailed;
    }
    if (!wrapPending) return Status::success();
    if (spacerTail || under.codepoint() != 0) {
        // The cell is written again so that a replaying terminal ends with the same pending wrap.
        PageFormatterOptions page;
        page.page = &cursor.pin->node->access();
        page.head = options.head;
        page.head.format = FormatKind::vt;
        page.startX = cursor.x;
        page.endX = cursor.x;
        page.startY = cursor.pin->y;
        page.endY = cursor.pin->y;
        return PageFormatter::format(page, sink).status();
    }
    // Over an empty cell a space is printed to bring up the pending wrap, ESC 7 saves that state,
    // CSI X erases the space again and ESC 8 restores it. The literal is split because \x1b7 would
    // be read as one longer hex escape.
    return put(sink, " \x1b" "7\x1b[X\x1b" "8") ? Status::success() : CoreError::writeFailed;
}

Status writeExtras(const ScreenFormatterOptions& options, FormatSink& sink) noexcept {
    const Screen& screen = *options.screen;
    const ScreenCursor& cursor = screen.cursor();
    // The cursor comes before the pen style and the link: writing its cell again can send that
    // cell's own style and link, which PageFormatter closes before returning.
    if (options.extras & screenExtraCursor) {
        if (Status s = writeCursor(options, sink); !s) return s;
    }
    bool ok = true;
    if (options.extras & screenExtraStyle) {
        char sgr[sgrMaxBytes];
        ok = put(sink, std::string_view(sgr, sgrString(cursor.style, sgr)));
    }
    if (ok && (options.extras & screenExtraHyperlink) && cursor.hyperlink != nullptr) {
        const HyperlinkSpec link = cursor.hyperlink->spec();
        auto putRun = [&](std::string_view run) { ok = ok && put(sink, run); };
        // An OSC 8 sequence without a closing one after it, so the link stays open for text
        // printed later. The id is sent only when it was given explicitly.
        putRun("\x1b]8;");
        if (link.idKind == HyperlinkIdKind::explicit_) {
            putRun("id=");
            forEachOscSafeRun(link.explicitId, putRun);
        }
        putRun(";");
        forEachOscSafeRun(link.uri, putRun);
        putRun("\x1b\\");
    }
    if (ok && (options.extras & screenExtraProtection) && cursor.protectedCells) {
        ok = put(sink, "\x1b[1\"q");
    }
    if (ok && (options.extras & screenExtraKittyKeyboard)) {
        // The index wraps within eight entries, so 9 reads entry 1, and the mask keeps five flag
        // bits, at most 31. Mode 1 in the sequence replaces the flags of the replaying terminal.
        const uint8_t flags = screen.kittyKeyboardStack[screen.kittyKeyboardIndex % 8] & 0x1F;
        if (flags != 0) {
            char sequence[16] = "\x1b[=";
            char* end = appendDecimal(sequence + 3, flags);
            std::memcpy(end, ";1u", 3);
            ok = put(sink, std::string_view(sequence, static_cast<size_t>(end + 3 - sequence)));
        }
    }
    if (ok && (options.extras & screenExtraCharsets)) {
        static constexpr char intermediates[] = {'(', ')', '*', '+'};
        static constexpr char finals[] = {0, 'B', 'A', '0'};
        for (size_t slot = 0; slot < 4 && ok; ++slot) {
            const auto designation = static_cast<uint32_t>(screen.charsets.slots[slot]);
            // Designation 0 has no final byte, and values above 3 would read past finals. Slot 1
            // with designation 3 sends ESC ) 0.
            if (designation == 0 || designation > 3) continue;
            const char sequence[3] = {'\x1b', intermediates[slot], finals[designation]};
            ok = put(sink, std::string_view(sequence, 3));
        }
        static constexpr std::string_view gl[] = {"", "\x0e", "\x1bn", "\x1bo"};
        if (ok && screen.charsets.gl < 4) ok = put(sink, gl[screen.charsets.gl]);
        if (ok && screen.charsets.gr != 2) {
            ok = put(sink, screen.charsets.gr == 3 ? "\x1b|" : "\x1b~");
        }
    }
    return ok ? Status::success() : CoreError::writeFailed;
}

}  // namespace

Status ScreenFormatter::format(const ScreenFormatterOptions& options, FormatSink& sink) noexcept {
    // Content goes first because printing it moves the cursor and changes the pen, which the
    // extras then set.
    if (options.content) {
        if (Status s = formatContent(options, sink); !s) return s;
    }
    if (options.head.format == FormatKind::vt && options.extras != 0) {
        return writeExtras(options, sink);
    }
    return Status::success();
}

}  // namespace zaririrovi
