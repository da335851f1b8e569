// Coverage-guided fuzzing of one terminal through its C interface: the input is a program of
// operations (output slices, resizes down to 1 x 1, viewport scrolls, render-state walks, grid
// references, tracked pins, mode queries, compression steps, full resets, option sets). After
// every operation each page of both screens must pass its integrity check; a failure aborts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "c-api/TerminalHandle.h"
#include "fuzz/PageChecks.h"
#include "zaririrovi.h"

namespace {

// Reads the fuzzer's bytes front to back; past the end every read gives zero.
class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // Up to length bytes of the input itself.
    std::pair<const uint8_t*, size_t> slice(size_t length) {
        // The length is cut to what is left: with 10 bytes, at_ 7 and a length of 5, n is 3. at_
        // therefore never passes size_, and the pointer returned stays valid only as long as the
        // input buffer.
        const size_t n = std::min(length, size_ - std::min(at_, size_));
        const uint8_t* p = data_ + at_;
        at_ += n;
        return {p, n};
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Columns reach 199 and rows 599, so points beyond a small grid come up as well as points inside
// it. Bytes are always taken in the order tag, column, row, which fixes how an input is read.
TesseltPoint point(FuzzInput& in) {
    TesseltPoint p{};
    p.tag = in.byte() % 5;  // one past the last tag: refused
    p.value.coordinate.x = static_cast<uint16_t>(in.byte() % 200);
    p.value.coordinate.y = in.u16() % 600;
    return p;
}

// The three handles are reused from call to call. The iterators are passed on by the address of
// these local copies, so the caller's handles keep their values.
void walkRenderState(TesseltRenderState state, TesseltRenderStateRowIterator rows,
                     TesseltRenderStateRowCells cells, TesseltTerminal term) {
    // Everything below reads what the update took from the terminal, so a failed update ends the
    // walk.
    if (tesselt_render_state_update(state, term) != TESSELT_SUCCESS) return;
    tesselt_render_state_apply_color_spans(state);
    if (tesselt_render_state_get(state, TESSELT_RENDER_STATE_DATA_ROW_ITERATOR, &rows) !=
        TESSELT_SUCCESS) {
        return;
    }
    while (tesselt_render_state_row_iterator_next(rows)) {
        // The values read here and below are not examined; the reads are made to run the code
        // behind them.
        uint64_t word = 0;
        tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_ROW, &word);
        if (tesselt_render_state_row_iterator_get(rows, TESSELT_RENDER_STATE_ROW_DATA_CELLS,
                                                  &cells) != TESSELT_SUCCESS) {
            // A row whose cells cannot be fetched is skipped, and the walk goes on with the next
            // one.
            continue;
        }
        while (tesselt_render_state_row_cells_next(cells)) {
            // The call is told the capacity of 64 bytes, and its result is ignored, so text that
            // does not fit does not end the walk.
            uint8_t utf8[64];
            TesseltCellText text{utf8, sizeof utf8, 0};
            tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_UTF8, &text);
            uint64_t style[2];
            tesselt_render_state_row_cells_get(cells, TESSELT_RENDER_STATE_CELL_DATA_STYLE, style);
        }
    }
    // Reached only after a full walk; the early returns above leave the dirty marks as they are
    // for the next one.
    tesselt_render_state_clear_dirty(state);
}

void readGridRef(TesseltTerminal term, FuzzInput& in) {
    TesseltGridRef ref{};
    // A refused point ends the operation here, with only the bytes of the point used up.
    if (tesselt_terminal_grid_ref(term, point(in), &ref) != TESSELT_SUCCESS) return;
    uint64_t cell = 0;
    tesselt_grid_ref_cell(&ref, &cell);
    uint32_t graphemes[16];
    size_t count = 0;
    tesselt_grid_ref_graphemes(&ref, graphemes, 16, &count);
    uint8_t uri[64];
    size_t length = 0;
    tesselt_grid_ref_hyperlink_uri(&ref, uri, sizeof uri, &length);
    TesseltPointCoordinate back{};
    // The reference is turned back into a point under one of four tags, which need not be the tag
    // it was made from.
    tesselt_terminal_grid_ref_point(term, &ref, in.byte() % 4, &back);
    // Past the end of the input byte() gives 0, so an exhausted input also takes this branch.
    if (in.byte() % 4 == 0) {
        TesseltSelection selection{ref, ref, (in.byte() & 1) != 0};
        // Both ends start on the same cell, and the end then moves 0 to 2 columns right without a
        // bounds check. From column 79 of 80 it can reach 81, so the setter is also given ends
        // outside the grid.
        selection.end.x = static_cast<uint16_t>(selection.end.x + in.byte() % 3);
        tesselt_terminal_set(term, TESSELT_OPT_SELECTION, &selection);
    }
}

void setOption(TesseltTerminal term, FuzzInput& in) {
    switch (in.byte() % 6) {
        case 0: {
            // Widening before the shift keeps the high bits. The limit runs from 0 to 65535 << 11,
            // which is 134215680 bytes, and can be changed while scrollback already exists.
            const uint64_t bytes = uint64_t{in.u16()} << (in.byte() % 12);
            tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &bytes);
            break;
        }
        case 1: {
            const uint64_t rows = in.u16();
            tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_ROWS, &rows);
            break;
        }
        case 2: {
            // All 16 bits are used as the mode number, so numbers that name no mode are tried too.
            const TesseltModeValue mode{in.u16(), (in.byte() & 1) != 0};
            tesselt_terminal_set(term, TESSELT_OPT_MODE, &mode);
            break;
        }
        case 3: {
            const bool anchored = (in.byte() & 1) != 0;
            tesselt_terminal_set(term, TESSELT_OPT_CURSOR_ANCHORED_RESIZE, &anchored);
            break;
        }
        case 4: {
            const uint64_t limit = in.u16();
            tesselt_terminal_set(term, TESSELT_OPT_PENDING_TAIL, &limit);
            break;
        }
        default: {
            // The limit is a multiple of 16, from 0 up to 1048560.
            const uint64_t limit = uint64_t{in.u16()} << 4;
            tesselt_terminal_set(term, TESSELT_OPT_IMAGE_STORAGE_LIMIT, &limit);
            break;
        }
    }
}

}  // namespace

// Each run builds its own terminal and frees it at the end, so an input gives the same result
// whatever ran before it. 0 is returned on both paths.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    TesseltTerminal term = nullptr;
    // Adding 1 after the remainder rules out a size of zero: byte 119 gives 120 columns and byte
    // 120 gives 1.
    const uint16_t cols = static_cast<uint16_t>(1 + in.byte() % 120);
    const uint16_t rows = static_cast<uint16_t>(1 + in.byte() % 40);
    if (tesselt_terminal_new(nullptr, &term, cols, rows) != TESSELT_SUCCESS) return 0;
    // The limit is a power of two from 1 byte to 8388608 bytes, so some runs have almost no
    // scrollback and others a lot.
    const uint64_t scrollback = uint64_t{1} << (in.byte() % 24);
    tesselt_terminal_set(term, TESSELT_OPT_MAX_SCROLLBACK_BYTES, &scrollback);

    // The handles start as null and the results of the three calls are ignored; case 5 tests all
    // three before using them.
    TesseltRenderState state = nullptr;
    TesseltRenderStateRowIterator rowIterator = nullptr;
    TesseltRenderStateRowCells rowCells = nullptr;
    tesselt_render_state_new(nullptr, &state);
    tesselt_render_state_row_iterator_new(nullptr, &rowIterator);
    tesselt_render_state_row_cells_new(nullptr, &rowCells);
    std::vector<TesseltTrackedPin> pins;

    // The cap of 256 operations bounds the time of one run, however long the input is.
    for (int step = 0; step < 256 && !in.done(); ++step) {
        // Three of the twelve values write output, so the terminal tends to have content for the
        // other operations to work on.
        switch (in.byte() % 12) {
            case 0:
            case 1:
            case 2: {
                // The length byte asks for 1 to 256 bytes and slice() cuts that to what is left,
                // which can be none. The slice can end inside an escape sequence or a UTF-8
                // character, leaving the parser to carry on with the next write.
                const auto [bytes, length] = in.slice(in.byte() + 1u);
                tesselt_terminal_vt_write(term, bytes, length);
                break;
            }
            case 3: {
                // Values below 16 give 1 x 1, 16 to 31 give one row of free width, and the rest
                // choose both sides. No size byte is read for a side fixed at 1, so the shape also
                // decides how many bytes the operation uses.
                const uint8_t shape = in.byte();
                const uint16_t c = shape < 16 ? 1 : static_cast<uint16_t>(1 + in.byte() % 300);
                const uint16_t r = shape < 32 ? 1 : static_cast<uint16_t>(1 + in.byte() % 80);
                tesselt_terminal_resize(term, c, r, in.byte() % 20, in.byte() % 40);
                break;
            }
            case 4: {
                TesseltViewportScroll scroll{};
                scroll.tag = in.byte() % 6;
                // The cast to a signed type gives scrolls in both directions, from -32768 to
                // 32767.
                scroll.value.delta = static_cast<int16_t>(in.u16());
                tesselt_terminal_scroll_viewport(term, scroll);
                break;
            }
            case 5:
                if (state != nullptr && rowIterator != nullptr && rowCells != nullptr) {
                    walkRenderState(state, rowIterator, rowCells, term);
                }
                break;
            case 6: readGridRef(term, in); break;
            case 7: {
                const uint8_t what = in.byte();
                // An empty list always leads to a creation attempt, which also keeps the remainder
                // by pins.size() below from dividing by zero. The list stops growing at 64 pins.
                if (what % 3 == 0 || pins.empty()) {
                    TesseltTrackedPin pin = nullptr;
                    if (pins.size() < 64 &&
                        tesselt_tracked_pin_new(term, point(in), &pin) == TESSELT_SUCCESS) {
                        pins.push_back(pin);
                    }
                } else {
                    // With what 7 and five pins, pin 2 is queried and, as 7 % 3 is 1, then moved
                    // to a new point; with what 8, pin 3 is only queried. Pins stay in the list
                    // through resizes and resets, so later queries also meet pins whose cell is
                    // gone.
                    TesseltTrackedPin pin = pins[what % pins.size()];
                    TesseltPointCoordinate at{};
                    tesselt_tracked_pin_is_valid(pin);
                    tesselt_tracked_pin_point(pin, in.byte() % 4, &at);
                    if (what % 3 == 1) tesselt_tracked_pin_set(pin, term, point(in));
                }
                break;
            }
            case 8: {
                TesseltModeValue mode{in.u16(), false};
                tesselt_terminal_get(term, TESSELT_DATA_MODE, &mode);
                uint64_t total = 0;
                tesselt_terminal_get(term, TESSELT_DATA_TOTAL_ROWS, &total);
                TesseltMemoryUsage usage{};
                // The size is filled in before the call, so that the callee can tell how large the
                // caller's struct is.
                usage.size = sizeof usage;
                tesselt_terminal_get(term, TESSELT_DATA_MEMORY_USAGE, &usage);
                break;
            }
            case 9: {
                uint32_t progress = 0;
                tesselt_terminal_compress_pages(term, in.byte() % 2, &progress);
                break;
            }
            case 10: {
                // ESC c is the full reset. It goes through the parser like other output, so it can
                // also arrive in the middle of a sequence left open by an earlier slice.
                static const uint8_t reset[] = {0x1b, 'c'};
                tesselt_terminal_vt_write(term, reset, sizeof reset);
                break;
            }
            default: setOption(term, in); break;
        }
        // Checking inside the loop ties a failure to the operation that has just run.
        fuzz::checkPages(term);
    }

    // The terminal is freed last, after the pins and render objects that were used with it.
    for (TesseltTrackedPin pin : pins) tesselt_tracked_pin_free(pin);
    tesselt_render_state_row_cells_free(rowCells);
    tesselt_render_state_row_iterator_free(rowIterator);
    tesselt_render_state_free(state);
    tesselt_terminal_free(term);
    return 0;
}
