/*
 * Checks the undo and redo stacks by themselves, with plain QObjects standing in for panes. A
 * change is recorded as the layout before it; undo and redo take the current layout as their
 * argument, keep it on the opposite stack and return the stored one, or nothing when their stack
 * is empty. Objects destroyed since the recording are left out of the returned layout, so the
 * tests create those on the heap and destroy them midway.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "app/tabs/LayoutHistory.h"

using OmbryLibrary::LayoutAxis;
using History = Ombry::LayoutHistory<QObject>;
using Snapshot = History::Snapshot;

namespace {

// The ratio can serve as a mark that tells otherwise equal snapshots apart.
Snapshot pair(QObject* a, QObject* b, double ratio = 0.5) {
    return Snapshot::split(LayoutAxis::horizontal, ratio, Snapshot::leaf(a), Snapshot::leaf(b));
}

}  // namespace

TEST(LayoutHistoryTest, KeepsAtMostTheLimitOldestFirst) {
    QObject a, b;
    History history;
    // Records 51 snapshots with ratios 0.01 to 0.51; the limit of 50 pushes out the one with 0.01,
    // so the last undo returns 0.02.
    for (int i = 0; i <= History::defaultLimit; ++i) history.record(pair(&a, &b, 0.01 * (i + 1)));
    ASSERT_EQ(history.undoStack().size(), 50u);
    const Snapshot current = pair(&b, &a);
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
    QObject a, b;
    History history;
    EXPECT_FALSE(history.undo(pair(&a, &b)));
    history.record(pair(&a, &b));
    EXPECT_EQ(*history.undo(pair(&b, &a)), pair(&a, &b));
    EXPECT_EQ(history.redoStack().size(), 1u);
    EXPECT_EQ(*history.redo(pair(&a, &b)), pair(&b, &a));
    EXPECT_EQ(history.undoStack().size(), 1u);
    EXPECT_FALSE(history.redo(pair(&b, &a)));
    EXPECT_TRUE(history.undo(pair(&b, &a)));
    history.record(pair(&a, &b));
    EXPECT_TRUE(history.redoStack().empty());
    // Identical snapshots are two steps.
    history.record(pair(&a, &b));
    EXPECT_EQ(history.undoStack().size(), 2u);
}

TEST(LayoutHistoryTest, GonePanesDropOutAndTheirSplitsCollapse) {
    QObject a;
    auto b = std::make_unique<QObject>();
    auto c = std::make_unique<QObject>();
    History history;
    history.record(
        Snapshot::split(LayoutAxis::vertical, 0.3, Snapshot::leaf(&a), pair(b.get(), c.get())));
    c.reset();
    const Snapshot current = Snapshot::leaf(&a);
    // C is gone, so the inner pair becomes the leaf B, while the outer split keeps its axis and
    // its ratio of 0.3.
    EXPECT_EQ(*history.undo(current), Snapshot::split(LayoutAxis::vertical, 0.3, Snapshot::leaf(&a),
                                                      Snapshot::leaf(b.get())));
    // An entry none of whose panes is left gives the current layout back, and redo still works.
    auto d = std::make_unique<QObject>();
    history.record(Snapshot::leaf(d.get()));
    d.reset();
    EXPECT_EQ(*history.undo(current), current);
    // The undo above stored the current layout for redo, and that is what comes back.
    EXPECT_EQ(*history.redo(current), current);
}
