/*
 * Checks the undo and redo stacks of the layout history with snapshots of small pane trees. The
 * caller hands undo or redo the current layout; the history returns the stored one and keeps the
 * caller's for the opposite direction. The tests own the panes through shared pointers and build
 * the snapshots from raw ones, so resetting a pointer makes a pane vanish from under a recorded
 * snapshot.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TermMux/tests/workspace/TestPane.h"
#include "TermMux/workspace/LayoutHistory.h"

using OmbryLibrary::LayoutAxis;
using TermMux::Testing::TestPane;
using History = TermMux::LayoutHistory<TestPane, TermMux::Testing::WeakTestPane>;
using Snapshot = History::Snapshot;

namespace {

Snapshot pair(TestPane* a, TestPane* b, double ratio = 0.5) {
    return Snapshot::split(LayoutAxis::horizontal, ratio, Snapshot::leaf(a), Snapshot::leaf(b));
}

}  // namespace

TEST(LayoutHistoryTest, KeepsAtMostTheLimitOldestFirst) {
    auto a = std::make_shared<TestPane>(), b = std::make_shared<TestPane>();
    History history;
    // The loop runs one past the limit: 51 records with ratios 0.01 to 0.51, so the 0.01 entry
    // falls off and 0.02 is the last one undone.
    for (int i = 0; i <= History::defaultLimit; ++i)
        history.record(pair(a.get(), b.get(), 0.01 * (i + 1)));
    ASSERT_EQ(history.undoStack().size(), 50u);
    const Snapshot current = pair(b.get(), a.get());
    int undone = 0;
    std::optional<Snapshot> last;
    while (auto restored = history.undo(current)) {
        last = restored;
        ++undone;
    }
    EXPECT_EQ(undone, 50);
    EXPECT_EQ(last->ratio(), 0.02);  // the first change can no longer be undone
    EXPECT_EQ(history.redoStack().size(), 50u);
}

TEST(LayoutHistoryTest, UndoRedoAndANewChangeClearingRedo) {
    auto a = std::make_shared<TestPane>(), b = std::make_shared<TestPane>();
    History history;
    EXPECT_FALSE(history.undo(pair(a.get(), b.get())));
    history.record(pair(a.get(), b.get()));
    EXPECT_EQ(*history.undo(pair(b.get(), a.get())), pair(a.get(), b.get()));
    EXPECT_EQ(history.redoStack().size(), 1u);
    EXPECT_EQ(*history.redo(pair(a.get(), b.get())), pair(b.get(), a.get()));
    EXPECT_EQ(history.undoStack().size(), 1u);
    EXPECT_FALSE(history.redo(pair(b.get(), a.get())));
    // This undo fills the redo stack again, so that the next record has something to clear. It
    // also empties the undo stack, which is why the two records after it leave a size of 2.
    EXPECT_TRUE(history.undo(pair(b.get(), a.get())));
    history.record(pair(a.get(), b.get()));
    EXPECT_TRUE(history.redoStack().empty());
    // Identical snapshots are two steps.
    history.record(pair(a.get(), b.get()));
    EXPECT_EQ(history.undoStack().size(), 2u);
}

TEST(LayoutHistoryTest, GonePanesDropOutAndTheirSplitsCollapse) {
    auto a = std::make_shared<TestPane>();
    auto b = std::make_shared<TestPane>();
    auto c = std::make_shared<TestPane>();
    History history;
    history.record(Snapshot::split(LayoutAxis::vertical, 0.3, Snapshot::leaf(a.get()),
                                   pair(b.get(), c.get())));
    // With c gone, the inner split is left with b alone and becomes a plain leaf, while the outer
    // split keeps its axis and its 0.3 ratio.
    c.reset();
    const Snapshot current = Snapshot::leaf(a.get());
    EXPECT_EQ(*history.undo(current),
              Snapshot::split(LayoutAxis::vertical, 0.3, Snapshot::leaf(a.get()),
                              Snapshot::leaf(b.get())));
    // An entry none of whose panes is left gives the current layout back, and redo still works.
    auto d = std::make_shared<TestPane>();
    history.record(Snapshot::leaf(d.get()));
    d.reset();
    EXPECT_EQ(*history.undo(current), current);
    EXPECT_EQ(*history.redo(current), current);
}
