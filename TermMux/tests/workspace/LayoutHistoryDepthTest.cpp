// The history's depth counts recorded steps past the 50-entry limit, so "undo every step since
// then" stays exact with a full history.
#include <gtest/gtest.h>

#include <memory>

#include "TermMux/tests/workspace/TestPane.h"
#include "TermMux/workspace/LayoutHistory.h"

using OmbryLibrary::LayoutAxis;
using TermMux::Testing::TestPane;
using History = TermMux::LayoutHistory<TestPane, TermMux::Testing::WeakTestPane>;
using Snapshot = History::Snapshot;

namespace {

// Leaves take raw pointers, so the caller's shared pointers must keep both panes alive while the
// snapshots are in use.
Snapshot pair(TestPane* a, TestPane* b, double ratio) {
    return Snapshot::split(LayoutAxis::horizontal, ratio, Snapshot::leaf(a), Snapshot::leaf(b));
}

}  // namespace

// Depth and stack size part ways at the limit: 48 steps before the mark and 3 since count as 51,
// while the stack holds 50. In the last case the 50 steps since the mark fill the whole stack, the
// longest run that can still be undone back to it.
TEST(LayoutHistoryDepthTest, KeepsCountingWhereTheStackStopsGrowing) {
    auto a = std::make_shared<TestPane>(), b = std::make_shared<TestPane>();
    const struct {
        int before, since;
        long long depthAfter;
        std::size_t stackAfter;
    } cases[] = {{0, 3, 3, 3}, {48, 3, 51, 50}, {50, 3, 53, 50}, {60, 50, 110, 50}};
    for (const auto& c : cases) {
        History history;
        // These ratios stay at or below 0.06, so none can be mistaken for the 0.5 recorded first
        // after the mark.
        for (int i = 0; i < c.before; ++i) history.record(pair(a.get(), b.get(), 0.001 * (i + 1)));
        const long long mark = history.depth();
        for (int i = 0; i < c.since; ++i) history.record(pair(a.get(), b.get(), 0.5 + 0.001 * i));
        EXPECT_EQ(history.depth(), c.depthAfter);
        EXPECT_EQ(history.undoStack().size(), c.stackAfter);
        // Undoing exactly the steps since the mark lands on the layout of the mark.
        std::optional<Snapshot> last;
        // The empty check ends the loop if the stack runs out before the mark, so a miscount fails
        // the expectations below instead of looping forever.
        while (history.depth() > mark && !history.undoStack().empty())
            last = history.undo(pair(b.get(), a.get(), 0.9));
        EXPECT_EQ(history.depth(), mark) << c.before;
        ASSERT_TRUE(last);
        EXPECT_DOUBLE_EQ(last->ratio(), 0.5);
    }
}

TEST(LayoutHistoryDepthTest, UndoAndRedoMoveTheDepthAndAnEmptyStepDoesNot) {
    auto a = std::make_shared<TestPane>(), b = std::make_shared<TestPane>();
    History history;
    EXPECT_FALSE(history.undo(pair(a.get(), b.get(), 0.5)));
    EXPECT_EQ(history.depth(), 0);
    history.record(pair(a.get(), b.get(), 0.3));
    history.record(pair(a.get(), b.get(), 0.4));
    ASSERT_TRUE(history.undo(pair(a.get(), b.get(), 0.5)));
    EXPECT_EQ(history.depth(), 1);
    ASSERT_TRUE(history.redo(pair(a.get(), b.get(), 0.4)));
    EXPECT_EQ(history.depth(), 2);
    // The one undone step was already redone, so there is nothing left to redo and the depth stays
    // at 2.
    EXPECT_FALSE(history.redo(pair(a.get(), b.get(), 0.5)));
    EXPECT_EQ(history.depth(), 2);
}
