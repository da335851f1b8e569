/*
 * Drives a terminal and its render state through whole frames and copies what a host would read
 * into plain structs. A test calls make(), changes the active screen with put(), join(), select()
 * and the like, and then calls frame(), which updates the state from the terminal and walks it
 * with readFrame(). The helpers write cells directly instead of going through the parser, so they
 * also set the row and screen flags themselves.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render-state/RenderState.h"
#include "render-state/RenderStateRowIterator.h"
#include "support/FailingAllocator.h"
#include "terminal/Terminal.h"

namespace zaririrovi::testing {

// What a host reads of one cell in a frame.
struct FrameCell {
    std::string text;  // UTF-8
    // Zero marks a cell without text, which FrameRow::text() shows as '.'.
    uint32_t codepoints = 0;
    bool styled = false;
    Style style;
    std::optional<ColorRgb> background;
    std::optional<ColorRgb> foreground;
    bool selected = false;
    WidthKind width = WidthKind::narrow;
};

struct FrameRow {
    bool dirty = false;
    Row word;
    int32_t position = 0;
    std::vector<FrameCell> cells;

    // The row's text: each cell's text, '.' for a cell without text, nothing for a wide tail.
    std::string text() const {
        std::string out;
        for (const FrameCell& cell : cells) {
            // The wide character before it has already given its text, so the tail adds nothing.
            if (cell.width == WidthKind::spacerTail) continue;
            out += cell.codepoints == 0 ? std::string(".") : cell.text;
        }
        return out;
    }
    // Columns read as selected, as "first-last" ranges joined by ','.
    std::string selection() const {
        std::string out;
        for (size_t x = 0; x < cells.size(); ++x) {
            // Only the first column of a range gets past this test. With columns 1 to 3 and 6
            // selected the result is "1-3,6-6".
            if (!cells[x].selected || (x > 0 && cells[x - 1].selected)) continue;
            size_t end = x;
            while (end + 1 < cells.size() && cells[end + 1].selected) ++end;
            if (!out.empty()) out += ',';
            out += std::to_string(x) + "-" + std::to_string(end);
        }
        return out;
    }
};

struct Frame {
    RenderDirty dirty = RenderDirty::none;
    std::vector<FrameRow> rows;

    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const FrameRow& row : rows) out.push_back(row.text());
        return out;
    }
    // Indexes into rows, not the rows' position values.
    std::vector<int> dirtyRows() const {
        std::vector<int> out;
        for (size_t y = 0; y < rows.size(); ++y) {
            if (rows[y].dirty) out.push_back(static_cast<int>(y));
        }
        return out;
    }
};

// Reads one frame the way the host does: apply spans, walk every row and cell, clear.
inline Frame readFrame(RenderState& state, RenderStateRowIterator& rows, RenderStateRowCells& cells,
                       bool clear = true) {
    Frame frame;
    // Runs before the dirty state and the cells are read, so the frame includes what it applies.
    state.applyColorSpans();
    frame.dirty = state.dirty();
    rows.reset(state);
    frame.rows.reserve(state.table().size());
    while (rows.next()) {
        const RenderRow& row = *rows.current();
        FrameRow out;
        out.dirty = row.dirty;
        out.word = row.word;
        out.position = rows.position();
        // One cell iterator serves all rows, so it has to be pointed at each row before its cells
        // are walked.
        EXPECT_TRUE(rows.resetCells(cells));
        out.cells.reserve(row.columns());
        while (cells.next()) {
            FrameCell cell;
            cell.width = cells.cell().width_kind();
            cell.codepoints = cells.textLength();
            size_t length = 0;
            // Room for 64 bytes of UTF-8 per cell; a read that does not succeed fails the test
            // through the EXPECT.
            uint8_t bytes[64];
            EXPECT_EQ(cells.utf8(bytes, sizeof bytes, length), Status::success());
            cell.text.assign(reinterpret_cast<const char*>(bytes), length);
            cell.styled = cells.styled();
            cell.style = cells.style();
            cell.background = cells.background();
            cell.foreground = cells.foreground();
            cell.selected = cells.selected();
            out.cells.push_back(cell);
        }
        frame.rows.push_back(std::move(out));
    }
    // Done last, since the dirty flags are copied during the walk. With clear = false they stay
    // set for the next read.
    if (clear) state.clearDirty();
    return frame;
}

// A terminal and a render state over counting allocators; every block must be back at the end.
class RenderStateFixture : public ::testing::Test {
public:
    void TearDown() override {
        // Both objects must be gone before the counts are read, or their live blocks would show up
        // as leaks.
        state.reset();
        terminal.reset();
        for (FailingAllocator* allocator : {&general, &pages, &renderMemory}) {
            EXPECT_EQ(allocator->liveBlocks(), 0u);
            EXPECT_EQ(allocator->mismatchedFrees(), 0u);
        }
    }

    // Must be called before the other helpers, which use terminal and state without a null check.
    // Calling it again replaces both.
    Terminal& make(uint16_t cols, uint16_t rows,
                   std::optional<uint64_t> scrollbackBytes = TerminalOptions{}.scrollbackByteLimit) {
        terminal = std::make_unique<Terminal>(general, pages);
        TerminalOptions options;
        options.columns = cols;
        options.rows = rows;
        options.scrollbackByteLimit = scrollbackBytes;
        EXPECT_EQ(terminal->init(std::move(options)), Status::success());
        state = std::make_unique<RenderState>(renderMemory);
        return *terminal;
    }

    Frame frame(bool clear = true) {
        // The update has to come first, because readFrame() reads only the render state and not
        // the terminal.
        EXPECT_EQ(state->update(*terminal), Status::success());
        return readFrame(*state, rowIterator, cellIterator, clear);
    }

    // Writes cells into active row y from column x as a program's output would leave them, the
    // row marked changed.
    Screen::RowRef rowRef(uint16_t y) { return terminal->screen().activeRow(y); }
    // There is no wrapping or bounds check, so x plus the length of text must stay within the row.
    // Earlier cell contents are overwritten as they are.
    void put(uint16_t x, uint16_t y, std::u32string_view text, const Style& style = {}) {
        const Screen::RowRef ref = rowRef(y);
        Page& page = ref.page();
        for (char32_t c : text) {
            Cell cell = Cell::text(static_cast<uint32_t>(c));
            // A default style needs no entry in the page. Any other is added once per cell, and
            // the row is flagged as holding styles.
            if (!style.isDefault()) {
                Result<uint16_t> id = page.addStyle(style);
                // In a helper ASSERT returns from the helper only, so the test goes on after a
                // failure here.
                ASSERT_TRUE(id.ok());
                cell.set_style_id(*id);
                ref.row().set_has_styles(true);
            }
            ref.cells()[x++] = cell;
        }
        ref.row().set_known_blank(false);
        ref.row().set_dirty(true);
    }
    // A wide character at column x and its spacer tail.
    void putWide(uint16_t x, uint16_t y, char32_t c) {
        const Screen::RowRef ref = rowRef(y);
        Cell head = Cell::text(static_cast<uint32_t>(c));
        head.set_width_kind(WidthKind::wide);
        Cell tail;
        tail.set_width_kind(WidthKind::spacerTail);
        ref.cells()[x] = head;
        // The tail takes the next column, so x + 1 must still be inside the row.
        ref.cells()[x + 1] = tail;
        ref.row().set_known_blank(false);
        ref.row().set_dirty(true);
    }
    // Joins extra codepoints to the cell at column x.
    void join(uint16_t x, uint16_t y, std::u32string_view extras) {
        const Screen::RowRef ref = rowRef(y);
        for (char32_t c : extras) {
            // Joins to a cell that is already there, one codepoint at a time in the order given;
            // put the base character first.
            ASSERT_EQ(ref.page().appendGrapheme(ref.row(), ref.cells()[x], static_cast<uint32_t>(c)),
                      Status::success());
        }
        ref.row().set_dirty(true);
    }
    void putCell(uint16_t x, uint16_t y, Cell cell) {
        const Screen::RowRef ref = rowRef(y);
        ref.cells()[x] = cell;
        ref.row().set_known_blank(false);
        ref.row().set_dirty(true);
    }
    // Selects from (x1, y1) to (x2, y2) of the active area as the selection option does.
    void select(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, bool rectangle = false) {
        Screen& screen = terminal->screen();
        std::optional<Pin> a = screen.pages().pin(Point{PointTag::active, x1, y1});
        std::optional<Pin> b = screen.pages().pin(Point{PointTag::active, x2, y2});
        // A point without a pin stops here, before the selection is touched.
        ASSERT_TRUE(a && b);
        Selection selection;
        selection.start.value = *a;
        selection.end.value = *b;
        selection.rectangle = rectangle;
        screen.selection = selection;
        // A selection changes no cell, so no row is marked dirty; this bit on the screen is set
        // instead, and clearSelection() does the same.
        screen.renderDirty |= 1;
    }
    void clearSelection() {
        terminal->screen().selection.reset();
        terminal->screen().renderDirty |= 1;
    }

    // Members are destroyed in reverse order, so the allocators declared first outlive the
    // terminal and state that use them.
    FailingAllocator general{heapAllocator()};
    FailingAllocator pages{pageAllocator()};
    FailingAllocator renderMemory{heapAllocator()};
    std::unique_ptr<Terminal> terminal;
    std::unique_ptr<RenderState> state;
    RenderStateRowIterator rowIterator;
    RenderStateRowCells cellIterator;
};

inline Style styleWith(StyleColor fg, StyleColor bg, uint8_t flags = 0) {
    Style style;
    style.set_fg_color(fg);
    style.set_bg_color(bg);
    style.set_flags(flags);
    return style;
}

}  // namespace zaririrovi::testing
