// The render state's C entries: the state, its row iterator and its row-cells iterator.
#include <cstddef>
#include <cstring>

#include "c-api/CopiedValue.h"
#include "c-api/CoreResult.h"
#include "c-api/HostAllocator.h"
#include "c-api/TerminalHandle.h"
#include "render-state/RenderState.h"
#include "render-state/RenderStateRowCells.h"
#include "render-state/RenderStateRowIterator.h"
#include "zaririrovi.h"

using namespace zaririrovi;

// The state is built from this object's own allocator member, so allocator must stay declared
// first: members are constructed in declaration order and destroyed in reverse, which keeps it
// alive for as long as state needs it.
struct TesseltRenderStateObject {
    explicit TesseltRenderStateObject(const HostAllocator& a) noexcept : allocator(a), state(allocator) {}
    HostAllocator allocator;
    RenderState state;
};

// Created apart from any render state; tesselt_render_state_get with the row iterator id binds it,
// and can bind it again for the next frame.
struct TesseltRenderStateRowIteratorObject {
    explicit TesseltRenderStateRowIteratorObject(const HostAllocator& a) noexcept : allocator(a) {}
    HostAllocator allocator;
    RenderStateRowIterator rows;
};

struct TesseltRenderStateRowCellsObject {
    explicit TesseltRenderStateRowCellsObject(const HostAllocator& a) noexcept : allocator(a) {}
    HostAllocator allocator;
    RenderStateRowCells cells;
};

// These offsets are part of the C interface that hosts are compiled against. The record writers
// below write straight to them, so a moved field has to stop the build.
static_assert(offsetof(TesseltRenderStateCursor, in_viewport) == 8);
static_assert(offsetof(TesseltRenderStateCursor, viewport_x) == 10);
static_assert(offsetof(TesseltRenderStateCursor, viewport_y) == 12);
static_assert(offsetof(TesseltRenderStateCursor, wide_tail) == 14);
static_assert(offsetof(TesseltRenderStateCursor, visible) == 15);
static_assert(offsetof(TesseltRenderStateCursor, terminal_flag) == 17);
static_assert(offsetof(TesseltRenderStateCursor, visual_style) == 20);
static_assert(offsetof(TesseltRenderStateColors, background) == 8);
static_assert(offsetof(TesseltRenderStateColors, cursor) == 14);
static_assert(offsetof(TesseltRenderStateColors, cursor_present) == 17);
static_assert(offsetof(TesseltRenderStateColors, palette) == 18);
static_assert(offsetof(TesseltRowSelection, end) == 10);
// The placement records are handed to the host as the core keeps them.
static_assert(sizeof(TesseltPlacementDraw) == sizeof(PlacementDraw));
// putPlacementIterator casts the core's arrays to the C types without converting them, so size and
// field positions must agree on both sides.
static_assert(offsetof(TesseltPlacementDraw, layer) == offsetof(PlacementDraw, layer));
static_assert(offsetof(TesseltPlacementDraw, viewport_x) == offsetof(PlacementDraw, viewportColumn));
static_assert(offsetof(TesseltPlacementDraw, grid_cols) == offsetof(PlacementDraw, gridColumns));
static_assert(offsetof(TesseltPlacementDraw, source_x) == offsetof(PlacementDraw, sourceX));
static_assert(offsetof(TesseltPlacementDraw, source_height) == offsetof(PlacementDraw, sourceHeight));
static_assert(sizeof(TesseltVirtualPlacementRun) == sizeof(VirtualPlacementRun));
static_assert(offsetof(TesseltVirtualPlacementRun, image) == offsetof(VirtualPlacementRun, imageReference));
static_assert(offsetof(TesseltVirtualPlacementRun, destination_x) == offsetof(VirtualPlacementRun, destinationX));
static_assert(offsetof(TesseltVirtualPlacementRun, source_x) == offsetof(VirtualPlacementRun, sourceX));
static_assert(offsetof(TesseltVirtualPlacementRun, image_id) == offsetof(VirtualPlacementRun, imageId));
static_assert(offsetof(TesseltVirtualPlacementRun, col) == offsetof(VirtualPlacementRun, column));
static_assert(offsetof(TesseltVirtualPlacementRun, state) == offsetof(VirtualPlacementRun, state));
static_assert(sizeof(TesseltPlacementRunList) == sizeof(PlacementRunList));
// Twenty words of eight bytes, 160 in all, reserved bytes included; new fields can come out of
// those without changing the size.
static_assert(sizeof(TesseltPlacementIterator) == 20 * sizeof(uint64_t));
static_assert(offsetof(TesseltPlacementIterator, row_runs) == 16);
static_assert(offsetof(TesseltPlacementIterator, draws) == 40);

namespace {

// Each is the end of the record's last field: visual_style at 20 plus 4 is 24, the palette at 18
// plus 256 colours of 3 bytes is 786, and a selection end at 10 plus 2 is 12. Shorter records are
// refused, longer ones accepted, and bytes past these ends stay untouched.
constexpr uint64_t cursorRecordSize = 24;
constexpr uint64_t colorRecordSize = 786;
constexpr uint64_t rowSelectionSize = 12;

using zaririrovi::c_api::put;

TesseltColorRgb rgb(ColorRgb color) noexcept { return TesseltColorRgb{color.red, color.green, color.blue}; }

TesseltResult putColor(void* out, std::optional<ColorRgb> color) noexcept {
    // Without a colour, out is left as the caller had it.
    return color ? put(out, rgb(*color)) : TESSELT_NO_VALUE;
}

// Sized records open with their size in eight bytes, which the caller must fill in beforehand.
uint64_t sizeField(const void* record) noexcept {
    uint64_t size = 0;
    std::memcpy(&size, record, sizeof size);
    return size;
}

TesseltResult putCursorRecord(void* out, const RenderCursor& cursor) noexcept {
    // Checked before the writes, so a record that is too short is left unchanged.
    if (sizeField(out) < cursorRecordSize) return TESSELT_INVALID_VALUE;
    auto* bytes = static_cast<uint8_t*>(out);
    bytes[offsetof(TesseltRenderStateCursor, in_viewport)] = cursor.inViewport;
    // Outside the viewport these three fields keep the caller's old contents, so in_viewport has
    // to be read before them.
    if (cursor.inViewport) {
        std::memcpy(bytes + offsetof(TesseltRenderStateCursor, viewport_x), &cursor.viewportColumn, 2);
        std::memcpy(bytes + offsetof(TesseltRenderStateCursor, viewport_y), &cursor.viewportRow, 2);
        bytes[offsetof(TesseltRenderStateCursor, wide_tail)] = cursor.wideTail;
    }
    bytes[offsetof(TesseltRenderStateCursor, visible)] = cursor.visible;
    bytes[offsetof(TesseltRenderStateCursor, blinking)] = cursor.blinking;
    bytes[offsetof(TesseltRenderStateCursor, terminal_flag)] = cursor.terminalFlag;
    const auto style = static_cast<uint32_t>(cursor.visualStyle);
    std::memcpy(bytes + offsetof(TesseltRenderStateCursor, visual_style), &style, 4);
    return TESSELT_SUCCESS;
}

TesseltResult putPlacementIterator(void* out, const RenderState& state) noexcept {
    // out holds a pointer to the host's iterator struct and is read, not written; the struct
    // behind it is what gets filled.
    TesseltPlacementIterator* iterator = *static_cast<TesseltPlacementIterator**>(out);
    if (!iterator) return TESSELT_INVALID_VALUE;
    const RenderPlacements& placements = state.placements();
    // Nothing is copied: both arrays still belong to the render state, so the iterator must be
    // fetched again after the state is updated and dropped before it is freed.
    iterator->row_runs = reinterpret_cast<const TesseltPlacementRunList*>(placements.runLists().data());
    iterator->row_count = placements.runLists().size();
    // Two margin rows above the viewport give -2, so list index 2 plus the offset is row 0.
    iterator->row_offset = -int64_t{state.marginAbove()};
    iterator->draws = reinterpret_cast<const TesseltPlacementDraw*>(placements.draws().data());
    iterator->draw_count = placements.draws().size();
    std::memset(iterator->reserved, 0, sizeof iterator->reserved);
    return TESSELT_SUCCESS;
}

// Packed triplets with no gaps: entry 2 goes to bytes 6 to 8. No size is passed in, so the caller
// must have room for the entire palette, 768 bytes for 256 entries.
TesseltResult putPalette(uint8_t* out, const Palette& palette) noexcept {
    for (size_t i = 0; i < palette.size(); ++i) {
        const TesseltColorRgb entry = rgb(palette[i]);
        std::memcpy(out + 3 * i, &entry, 3);
    }
    return TESSELT_SUCCESS;
}

TesseltResult putColorRecord(void* out, const RenderColors& colors) noexcept {
    if (sizeField(out) < colorRecordSize) return TESSELT_INVALID_VALUE;
    auto* bytes = static_cast<uint8_t*>(out);
    const TesseltColorRgb background = rgb(colors.background);
    const TesseltColorRgb foreground = rgb(colors.foreground);
    std::memcpy(bytes + offsetof(TesseltRenderStateColors, background), &background, 3);
    std::memcpy(bytes + offsetof(TesseltRenderStateColors, foreground), &foreground, 3);
    // With no cursor colour the three bytes keep their old contents, and cursor_present set to 0
    // tells the host to ignore them.
    if (colors.cursor) {
        const TesseltColorRgb cursor = rgb(*colors.cursor);
        std::memcpy(bytes + offsetof(TesseltRenderStateColors, cursor), &cursor, 3);
    }
    bytes[offsetof(TesseltRenderStateColors, cursor_present)] = colors.cursor.has_value();
    return putPalette(bytes + offsetof(TesseltRenderStateColors, palette), colors.palette);
}

// Codepoints or UTF-8 into the caller's TesseltCellText.
template <typename Element, typename Read>
TesseltResult readText(void* out, Read&& read) noexcept {
    TesseltCellText text;
    // Copied in and back out with memcpy, since out is an untyped pointer that need not be aligned
    // for the struct.
    std::memcpy(&text, out, sizeof text);
    size_t length = text.len;
    const Status status = read(static_cast<Element*>(text.ptr), static_cast<size_t>(text.capacity), length);
    // length went in as the caller's len and comes back as the reader left it. It is stored even
    // when the status is an error, so the host gets both.
    text.len = length;
    std::memcpy(out, &text, sizeof text);
    return resultOf(status);
}

}  // namespace

extern "C" {

TesseltResult tesselt_render_state_new(const TesseltAllocator* allocator,
                                       TesseltRenderState* out) noexcept {
    return createHostObject(allocator, out);
}

void tesselt_render_state_free(TesseltRenderState state) noexcept { destroyHostObject(state); }

TesseltResult tesselt_render_state_update(TesseltRenderState state,
                                          TesseltTerminal terminal) noexcept {
    if (!state || !terminal) return TESSELT_INVALID_VALUE;
    return resultOf(state->state.update(terminal->terminal));
}

TesseltResult tesselt_render_state_clear_dirty(TesseltRenderState state) noexcept {
    if (!state) return TESSELT_INVALID_VALUE;
    // Dirtiness is cleared at the host's request: the getters here leave it set, so a host that
    // could not draw a frame can read it again.
    state->state.clearDirty();
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_render_state_apply_color_spans(TesseltRenderState state) noexcept {
    if (!state) return TESSELT_INVALID_VALUE;
    state->state.applyColorSpans();
    return TESSELT_SUCCESS;
}

TesseltResult tesselt_render_state_get(TesseltRenderState state, TesseltRenderStateData data,
                                       void* out) noexcept {
    // Data id 0 is an invalid argument; ids past the last known one give TESSELT_UNKNOWN_ID
    // instead. Both return before out is touched.
    if (!state || !out || data == 0) return TESSELT_INVALID_VALUE;
    // SCROLLED_ROWS must stay the highest id: a new one numbered after it would be turned away
    // here before reaching the switch.
    if (data > TESSELT_RENDER_STATE_DATA_SCROLLED_ROWS) return TESSELT_UNKNOWN_ID;
    const RenderState& s = state->state;
    const RenderCursor& cursor = s.cursor();
    switch (data) {
        case TESSELT_RENDER_STATE_DATA_COLS:
            return put<uint16_t>(out, s.columns());
        case TESSELT_RENDER_STATE_DATA_ROWS:
            return put<uint16_t>(out, s.rows());
        case TESSELT_RENDER_STATE_DATA_DIRTY:
            return put<uint32_t>(out, static_cast<uint32_t>(s.dirty()));
        case TESSELT_RENDER_STATE_DATA_ROW_ITERATOR: {
            // For this id out is an input: it points at a handle the host made earlier, and the
            // iterator behind it is bound to this state. The handle itself is not changed.
            TesseltRenderStateRowIterator iterator = *static_cast<TesseltRenderStateRowIterator*>(out);
            if (!iterator) return TESSELT_INVALID_VALUE;
            iterator->rows.reset(s);
            return TESSELT_SUCCESS;
        }
        case TESSELT_RENDER_STATE_DATA_BACKGROUND:
            return put(out, rgb(s.colors().background));
        case TESSELT_RENDER_STATE_DATA_FOREGROUND:
            return put(out, rgb(s.colors().foreground));
        case TESSELT_RENDER_STATE_DATA_CURSOR_COLOR:
            return putColor(out, s.colors().cursor);
        case TESSELT_RENDER_STATE_DATA_CURSOR_COLOR_PRESENT:
            return put<bool>(out, s.colors().cursor.has_value());
        case TESSELT_RENDER_STATE_DATA_PALETTE:
            return putPalette(static_cast<uint8_t*>(out), s.colors().palette);
        case TESSELT_RENDER_STATE_DATA_CURSOR_VISUAL_STYLE:
            return put<uint32_t>(out, static_cast<uint32_t>(cursor.visualStyle));
        case TESSELT_RENDER_STATE_DATA_CURSOR_VISIBLE:
            return put<bool>(out, cursor.visible);
        case TESSELT_RENDER_STATE_DATA_CURSOR_BLINKING:
            return put<bool>(out, cursor.blinking);
        case TESSELT_RENDER_STATE_DATA_CURSOR_TERMINAL_FLAG:
            return put<bool>(out, cursor.terminalFlag);
        case TESSELT_RENDER_STATE_DATA_CURSOR_IN_VIEWPORT:
            return put<bool>(out, cursor.inViewport);
        case TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_X:
            // A position exists only inside the viewport; elsewhere out stays unwritten and the
            // host must look at the result code.
            return cursor.inViewport ? put<uint16_t>(out, cursor.viewportColumn) : TESSELT_NO_VALUE;
        case TESSELT_RENDER_STATE_DATA_CURSOR_VIEWPORT_Y:
            return cursor.inViewport ? put<uint16_t>(out, cursor.viewportRow) : TESSELT_NO_VALUE;
        case TESSELT_RENDER_STATE_DATA_CURSOR_WIDE_TAIL:
            return cursor.inViewport ? put<bool>(out, cursor.wideTail) : TESSELT_NO_VALUE;
        case TESSELT_RENDER_STATE_DATA_CURSOR:
            return putCursorRecord(out, cursor);
        case TESSELT_RENDER_STATE_DATA_COLORS:
            return putColorRecord(out, s.colors());
        case TESSELT_RENDER_STATE_DATA_MARGINS:
            // Both margins share one word, above in the low 16 bits and below in the high 16: 2
            // above and 3 below give 196610.
            return put<uint32_t>(out, uint32_t{s.marginAbove()} | uint32_t{s.marginBelow()} << 16);
        case TESSELT_RENDER_STATE_DATA_MARGIN_REQUEST:
            return put<uint32_t>(out, s.marginRequest());
        case TESSELT_RENDER_STATE_DATA_PLACEMENT_ITERATOR:
            return putPlacementIterator(out, s);
        case TESSELT_RENDER_STATE_DATA_SCROLLED_ROWS:
            // The scroll count is reported for a partial update alone; in the other dirty states
            // it reads as 0 whatever the state still holds.
            return put<uint16_t>(out, s.dirty() == RenderDirty::partial ? s.scrolledRows() : 0);
        // Ids in range without a case of their own end here, so a new id needs its case or it
        // silently returns the generation.
        default:
            return put<uint64_t>(out, s.placements().generation());
    }
}

TesseltResult tesselt_render_state_row_iterator_new(const TesseltAllocator* allocator,
                                                    TesseltRenderStateRowIterator* out) noexcept {
    return createHostObject(allocator, out);
}

void tesselt_render_state_row_iterator_free(TesseltRenderStateRowIterator iterator) noexcept {
    destroyHostObject(iterator);
}

bool tesselt_render_state_row_iterator_next(TesseltRenderStateRowIterator iterator) noexcept {
    // A null handle reads as the end, which stops a host's loop at once.
    return iterator && iterator->rows.next();
}

TesseltResult tesselt_render_state_row_iterator_get(TesseltRenderStateRowIterator iterator,
                                                    TesseltRenderStateRowData data,
                                                    void* out) noexcept {
    if (!iterator || !out || data == 0) return TESSELT_INVALID_VALUE;
    if (data > TESSELT_RENDER_STATE_ROW_DATA_SOURCE) return TESSELT_UNKNOWN_ID;
    const RenderRow* row = iterator->rows.current();
    // Requires a current row, so a host should check what next returned before reading.
    if (!row) return TESSELT_INVALID_VALUE;
    switch (data) {
        case TESSELT_RENDER_STATE_ROW_DATA_DIRTY:
            return put<bool>(out, row->dirty);
        case TESSELT_RENDER_STATE_ROW_DATA_ROW:
            return put<uint64_t>(out, row->word.raw);
        case TESSELT_RENDER_STATE_ROW_DATA_CELLS: {
            TesseltRenderStateRowCells cells = *static_cast<TesseltRenderStateRowCells*>(out);
            if (!cells) return TESSELT_INVALID_VALUE;
            // Binds the host's cells object to the current row; out again supplies the handle. A
            // refusal to bind is reported as TESSELT_INVALID_VALUE.
            return iterator->rows.resetCells(cells->cells) ? TESSELT_SUCCESS : TESSELT_INVALID_VALUE;
        }
        case TESSELT_RENDER_STATE_ROW_DATA_SELECTION: {
            // The size test comes first, so a short record is an error on rows without a selection
            // too. TESSELT_NO_VALUE leaves start and end unwritten.
            if (sizeField(out) < rowSelectionSize) return TESSELT_INVALID_VALUE;
            if (!row->selection.present) return TESSELT_NO_VALUE;
            auto* bytes = static_cast<uint8_t*>(out);
            std::memcpy(bytes + offsetof(TesseltRowSelection, start), &row->selection.start, 2);
            std::memcpy(bytes + offsetof(TesseltRowSelection, end), &row->selection.end, 2);
            return TESSELT_SUCCESS;
        }
        case TESSELT_RENDER_STATE_ROW_DATA_CELL_WORDS: {
            // The row's cells are handed out as plain 64-bit words through a pointer to the row's
            // own storage, so a Cell must be exactly one word. The pointer goes stale once that
            // storage changes.
            static_assert(sizeof(Cell) == sizeof(uint64_t));
            const TesseltCellWords words{reinterpret_cast<const uint64_t*>(row->cells.data()),
                                         row->cells.size()};
            return put(out, words);
        }
        case TESSELT_RENDER_STATE_ROW_DATA_POSITION:
            return put<int32_t>(out, iterator->rows.position());
        default: {
            // Counted from one: source row 0 gives 1 and row 9 gives 10. y is widened to 64 bits
            // before the addition.
            const TesseltRowSource source{row->serial, uint64_t{row->source.y} + 1};
            return put(out, source);
        }
    }
}

TesseltResult tesselt_render_state_row_cells_new(const TesseltAllocator* allocator,
                                                 TesseltRenderStateRowCells* out) noexcept {
    return createHostObject(allocator, out);
}

void tesselt_render_state_row_cells_free(TesseltRenderStateRowCells cells) noexcept {
    destroyHostObject(cells);
}

bool tesselt_render_state_row_cells_next(TesseltRenderStateRowCells cells) noexcept {
    return cells && cells->cells.next();
}

TesseltResult tesselt_render_state_row_cells_get(TesseltRenderStateRowCells cells,
                                                 TesseltRenderStateCellData data,
                                                 void* out) noexcept {
    if (!cells || !out || data == 0) return TESSELT_INVALID_VALUE;
    if (data > TESSELT_RENDER_STATE_CELL_DATA_UTF8) return TESSELT_UNKNOWN_ID;
    const RenderStateRowCells& c = cells->cells;
    // The queries below need a cell under the iterator, so this one test covers them all.
    if (!c.onCell()) return TESSELT_INVALID_VALUE;
    switch (data) {
        case TESSELT_RENDER_STATE_CELL_DATA_CELL:
            return put<uint64_t>(out, c.cell().raw);
        case TESSELT_RENDER_STATE_CELL_DATA_STYLE: {
            const Style style = c.style();
            return put(out, style.words);
        }
        case TESSELT_RENDER_STATE_CELL_DATA_TEXT_LENGTH:
            return put<uint32_t>(out, c.textLength());
        case TESSELT_RENDER_STATE_CELL_DATA_CODEPOINTS:
            return readText<uint32_t>(out, [&](uint32_t* buffer, size_t capacity, size_t& length) {
                return c.codepoints(buffer, capacity, length);
            });
        case TESSELT_RENDER_STATE_CELL_DATA_BACKGROUND:
            return putColor(out, c.background());
        case TESSELT_RENDER_STATE_CELL_DATA_FOREGROUND:
            return putColor(out, c.foreground());
        case TESSELT_RENDER_STATE_CELL_DATA_SELECTED:
            return put<bool>(out, c.selected());
        case TESSELT_RENDER_STATE_CELL_DATA_STYLED:
            return put<bool>(out, c.styled());
        // The upper bound above leaves UTF-8 text for this branch, so an id added in between
        // without a case would write a TesseltCellText into its out.
        default:
            return readText<uint8_t>(out, [&](uint8_t* buffer, size_t capacity, size_t& length) {
                return c.utf8(buffer, capacity, length);
            });
    }
}

}  // extern "C"
