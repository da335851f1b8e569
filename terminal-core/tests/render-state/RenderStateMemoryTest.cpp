#include <gtest/gtest.h>

#include "support/RenderStateTestSupport.h"

namespace zaririrovi::testing {
namespace {

using RenderStateMemoryTest = RenderStateFixture;

// One line of output as a busy program writes it: plain text, a styled word and a few
// clusters, different on every line.
void writeLine(RenderStateFixture& f, uint16_t y, int n) {
    const Style accent =
        styleWith(StyleColor::palette(static_cast<uint8_t>(1 + n % 6)), StyleColor::none(), Style::bold);
    f.put(0, y, U"line ");
    f.put(5, y, std::u32string(1, U'0' + n % 10), accent);
    f.put(7, y, U"e");
    f.join(7, y, n % 2 ? U"\u0301" : U"\u0301\u0323");
    f.putWide(9, y, U'\u4e2d');
}

// The host's loop: update, read, clear. After a warm-up over the same kind of output, frames
// with no change, with one changed row, with a scroll (full rebuild) and with selection changes
// take no memory at all.
TEST_F(RenderStateMemoryTest, SteadyFramesAllocateNothing) {
    Terminal& t = make(80, 24);
    for (uint16_t y = 0; y < 24; ++y) writeLine(*this, y, y);
    t.screen().cursorAbsolute(0, 23);

    int n = 0;
    auto cycle = [&] {
        // One changed row.
        writeLine(*this, 10, n++);
        EXPECT_EQ(frame().dirty, RenderDirty::partial);
        // Nothing changed.
        EXPECT_EQ(frame().dirty, RenderDirty::none);
        // Output scrolls: the kept rows move, the one that came in is copied.
        ASSERT_EQ(t.index(), Status::success());
        writeLine(*this, 23, n++);
        EXPECT_EQ(frame().dirty, RenderDirty::partial);
        // Selection made and dropped.
        select(3, 4, 20, 6);
        EXPECT_EQ(frame().dirty, RenderDirty::full);
        clearSelection();
        EXPECT_EQ(frame().dirty, RenderDirty::full);
    };
    EXPECT_EQ(frame().dirty, RenderDirty::full);
    for (int i = 0; i < 30; ++i) cycle();
    const size_t before = renderMemory.allocations();
    for (int i = 0; i < 10; ++i) cycle();
    EXPECT_EQ(renderMemory.allocations(), before);
}

// Memory runs out at every allocation of a first update in turn: the update fails cleanly, the
// next one (with memory back) is full and shows exactly what a state that never failed shows.
TEST_F(RenderStateMemoryTest, FailedFirstUpdateRecoversWithAFullRebuild) {
    make(20, 5);
    for (uint16_t y = 0; y < 5; ++y) writeLine(*this, y, y);
    select(2, 1, 4, 3);
    const Frame reference = frame();

    for (size_t failAt = 0;; ++failAt) {
        SCOPED_TRACE(failAt);
        RenderState fresh(renderMemory);
        renderMemory.failAfter(failAt);
        const Status status = fresh.update(*terminal);
        renderMemory.failAfter(SIZE_MAX - renderMemory.allocations());
        if (status.ok()) break;
        EXPECT_EQ(status, Status(CoreError::outOfMemory));
        EXPECT_EQ(fresh.dirty(), RenderDirty::none);
        for (const RenderRow& row : fresh.table()) EXPECT_TRUE(row.dirty);
        ASSERT_EQ(fresh.update(*terminal), Status::success());
        const Frame recovered = readFrame(fresh, rowIterator, cellIterator);
        EXPECT_EQ(recovered.dirty, RenderDirty::full);
        EXPECT_EQ(recovered.text(), reference.text());
        for (size_t y = 0; y < reference.rows.size(); ++y) {
            EXPECT_EQ(recovered.rows[y].selection(), reference.rows[y].selection());
            EXPECT_EQ(recovered.rows[y].cells[5].style, reference.rows[y].cells[5].style);
        }
    }
}

// A failure in the middle of an incremental update: the row whose page mark was already taken
// must not be left stale for the next incremental update to skip.
TEST_F(RenderStateMemoryTest, FailedIncrementalUpdateLeavesNoStaleRowBehind) {
    make(20, 4);
    put(0, 1, U"old");
    put(0, 2, U"old");
    (void)frame();

    // Row 1 now needs a bigger grapheme arena than it ever had; row 2 changes too.
    put(0, 1, U"abc");
    for (uint16_t x = 0; x < 3; ++x) join(x, 1, std::u32string(12, U'\u0301'));
    put(0, 2, U"new");
    renderMemory.failAfter(0);
    EXPECT_EQ(state->update(*terminal), Status(CoreError::outOfMemory));
    for (const RenderRow& row : state->table()) EXPECT_TRUE(row.dirty);

    const Frame f = frame();
    EXPECT_EQ(f.dirty, RenderDirty::full);
    const std::string cluster = "\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301";
    EXPECT_EQ(f.rows[1].text(), "a" + cluster + "b" + cluster + "c" + cluster + ".................");
    EXPECT_EQ(f.rows[2].text(), "new.................");
    EXPECT_EQ(frame().dirty, RenderDirty::none);
}

TEST_F(RenderStateMemoryTest, FreeingTheStateReturnsEveryBlock) {
    make(30, 6);
    for (uint16_t y = 0; y < 6; ++y) writeLine(*this, y, y);
    (void)frame();
    EXPECT_GT(renderMemory.liveBlocks(), 0u);
    state.reset();
    EXPECT_EQ(renderMemory.liveBlocks(), 0u);
}

}  // namespace
}  // namespace zaririrovi::testing
