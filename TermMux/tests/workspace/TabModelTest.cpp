// The tab's model through its own interface, with real workspace panes: split, close with its
// successor, zoom, focus, relaunch in place, and what its observers hear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/workspace/TabModel.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;
using TermMux::WorkspacePane;
using TermMux::Testing::countedPane;
using TermMux::Testing::nameOf;
using Model = TermMux::TabModel;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

// Every notification, in order, as text.
struct Recorder final : TermMux::TabObserver {
    std::vector<std::string> heard;
    void paneLeft(WorkspacePane& pane) override { heard.push_back("left " + nameOf(&pane)); }
    void focusMoved(WorkspacePane* previous, WorkspacePane* now) override {
        heard.push_back("focus " + nameOf(previous) + ">" + nameOf(now));
    }
    void zoomChanged(WorkspacePane* zoomed) override { heard.push_back("zoom " + nameOf(zoomed)); }
};

// A split or insert the model carried out answers no pane back.
void placed(const std::shared_ptr<WorkspacePane>& refused) {
    EXPECT_EQ(refused, nullptr);
}

std::vector<std::string> namesOf(const Model& model) {
    std::vector<std::string> names;
    for (WorkspacePane* pane : model.tree().panes()) names.push_back(nameOf(pane));
    return names;
}

// A pane the model is about to own, with the pointer the test names it by and the weak handle
// that tells whether it has ended.
struct Made {
    std::shared_ptr<WorkspacePane> owned;
    WorkspacePane* pane;
    std::weak_ptr<WorkspacePane> weak;
    explicit Made(const std::string& name)
        : owned(countedPane(name)), pane(owned.get()), weak(owned) {}
    std::shared_ptr<WorkspacePane> take() { return std::move(owned); }
};

// a on top; b left and c right below it.
struct ThreePanes {
    Made a{"a"}, b{"b"}, c{"c"};
    Model model{a.take()};
    ThreePanes() {
        placed(model.split(a.pane, b.take(), LayoutAxis::vertical));
        placed(model.split(b.pane, c.take(), LayoutAxis::horizontal));
    }
    WorkspacePane* named(const std::string& name) const {
        return name == "a" ? a.pane : name == "b" ? b.pane : c.pane;
    }
};

}  // namespace

TEST(TabModelTest, RemovingAPaneNamesItsSuccessorInTheOrderGiven) {
    using D = SplitDirection;
    const struct {
        const char* removed;
        std::initializer_list<SplitDirection> order;
        const char* successor;
        std::vector<std::string> left;
    } cases[] = {
        {"c", {D::left, D::up, D::right, D::down}, "b", {"a", "b"}},
        {"b", {D::left, D::up, D::right, D::down}, "a", {"a", "c"}},
        {"b", {D::left, D::right, D::up, D::down}, "c", {"a", "c"}},
        {"a", {D::left, D::up, D::right, D::down}, "b", {"b", "c"}},
    };
    for (const auto& c : cases) {
        ThreePanes tab;
        WorkspacePane* removed = tab.named(c.removed);
        tab.model.focus(removed);
        Recorder recorder;
        tab.model.addObserver(recorder);
        const Model::Removal removal = tab.model.remove(removed, bounds, c.order);
        EXPECT_TRUE(removal.removed) << c.removed;
        EXPECT_TRUE(removal.wasFocused) << c.removed;
        EXPECT_EQ(nameOf(removal.successor), c.successor) << c.removed;
        EXPECT_EQ(namesOf(tab.model), c.left) << c.removed;
        // The caller focuses the successor; until then the removed pane still holds the focus.
        EXPECT_EQ(tab.model.focused(), removed);
        EXPECT_EQ(recorder.heard, std::vector<std::string>{std::string("left ") + c.removed});
        EXPECT_EQ(tab.model.ownedCount(), 2u) << c.removed;
    }
}

TEST(TabModelTest, TheLastPaneStaysAndAnUnfocusedRemovalLeavesTheFocus) {
    Made a("a"), b("b");
    Model model(a.take());
    Recorder recorder;
    model.addObserver(recorder);
    placed(model.split(a.pane, b.take(), LayoutAxis::horizontal));
    ASSERT_EQ(namesOf(model), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(model.focused(), a.pane);  // splitting does not move the focus

    const auto removal = model.remove(b.pane, bounds, {SplitDirection::left});
    EXPECT_TRUE(removal.removed);
    EXPECT_FALSE(removal.wasFocused);
    EXPECT_EQ(removal.successor, a.pane);
    EXPECT_EQ(model.focused(), a.pane);
    EXPECT_TRUE(b.weak.expired());

    const auto last = model.remove(a.pane, bounds, {SplitDirection::left, SplitDirection::right});
    EXPECT_FALSE(last.removed);
    EXPECT_TRUE(last.wasFocused);
    EXPECT_EQ(last.successor, nullptr);
    EXPECT_EQ(namesOf(model), std::vector<std::string>{"a"});
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"left b"});
    EXPECT_FALSE(a.weak.expired());
}

TEST(TabModelTest, ZoomNeedsTwoPanesAndEndsWithSplitsInsertsAndItsPane) {
    Made a("a"), b("b"), c("c"), d("d");
    Model model(a.take());
    Recorder recorder;
    model.addObserver(recorder);
    EXPECT_EQ(model.toggleZoom(), nullptr);  // one pane: nothing to zoom
    placed(model.split(a.pane, b.take(), LayoutAxis::horizontal));
    model.focus(b.pane);
    EXPECT_EQ(model.toggleZoom(), b.pane);
    EXPECT_EQ(model.toggleZoom(), nullptr);
    model.toggleZoom();
    placed(model.split(b.pane, c.take(), LayoutAxis::vertical));  // a new pane shows: zoom ends
    EXPECT_EQ(model.zoomed(), nullptr);
    model.toggleZoom();
    placed(model.insert(d.take(), a.pane, SplitDirection::left));  // so does a pane moved in
    EXPECT_EQ(model.zoomed(), nullptr);
    model.toggleZoom();
    model.remove(a.pane, bounds, {SplitDirection::right});  // another pane goes: zoom stays
    EXPECT_EQ(model.zoomed(), b.pane);
    model.remove(b.pane, bounds, {SplitDirection::right});  // the zoomed pane goes: zoom ends
    EXPECT_EQ(model.zoomed(), nullptr);
    model.leaveZoom();  // already out: nothing to tell
    EXPECT_EQ(recorder.heard,
              (std::vector<std::string>{"focus a>b", "zoom b", "zoom none", "zoom b", "zoom none",
                                        "zoom b", "zoom none", "zoom b", "left a", "zoom none",
                                        "left b"}));
}

TEST(TabModelTest, FocusCountsEveryMoveOnceAndObserversCanLeaveWhileTold) {
    ThreePanes tab;
    Recorder stays, alsoStays;
    struct Leaving final : TermMux::TabObserver {
        Model* model = nullptr;
        int told = 0;
        void focusMoved(WorkspacePane*, WorkspacePane*) override {
            ++told;
            model->removeObserver(*this);
        }
    } leaving;
    leaving.model = &tab.model;
    tab.model.addObserver(leaving);
    tab.model.addObserver(stays);
    tab.model.addObserver(alsoStays);
    const auto start = tab.model.focusRevision();
    EXPECT_TRUE(tab.model.focus(tab.b.pane));
    EXPECT_FALSE(tab.model.focus(tab.b.pane));
    EXPECT_TRUE(tab.model.focus(tab.c.pane));
    EXPECT_EQ(tab.model.focusRevision(), start + 2);
    // A pane about to go gives up the focus without a move; the next focus names the new one.
    tab.model.releaseFocus(tab.b.pane);  // not the focused pane: nothing changes
    EXPECT_EQ(tab.model.focused(), tab.c.pane);
    tab.model.releaseFocus(tab.c.pane);
    EXPECT_EQ(tab.model.focused(), nullptr);
    EXPECT_TRUE(tab.model.focus(tab.a.pane));
    EXPECT_EQ(tab.model.focusRevision(), start + 3);
    EXPECT_EQ(leaving.told, 1);
    // The observers after the one that left hear every move, once.
    const std::vector<std::string> moves{"focus a>b", "focus b>c", "focus none>a"};
    EXPECT_EQ(stays.heard, moves);
    EXPECT_EQ(alsoStays.heard, moves);
}

TEST(TabModelTest, ARelaunchedPaneTakesThePlaceZoomAndFocusOfTheOld) {
    ThreePanes tab;
    tab.model.focus(tab.b.pane);
    tab.model.toggleZoom();
    std::vector<std::pair<WorkspacePane*, LayoutRect>> before;
    tab.model.tree().root()->forEachLeafFrame(
        bounds, 1,
        [&](WorkspacePane* pane, const LayoutRect& frame) { before.emplace_back(pane, frame); });
    tab.model.history().record(OmbryLibrary::LayoutShape<WorkspacePane*>::leaf(tab.b.pane));
    Recorder recorder;
    tab.model.addObserver(recorder);
    const auto revision = tab.model.focusRevision();

    Made fresh("b2");
    tab.model.replace(tab.b.pane, fresh.take());
    EXPECT_EQ(namesOf(tab.model), (std::vector<std::string>{"a", "b2", "c"}));
    EXPECT_EQ(tab.model.zoomed(), fresh.pane);
    EXPECT_EQ(tab.model.focused(), fresh.pane);
    EXPECT_EQ(tab.model.focusRevision(), revision + 1);
    std::size_t index = 0;
    tab.model.tree().root()->forEachLeafFrame(
        bounds, 1, [&](WorkspacePane*, const LayoutRect& frame) {
            EXPECT_EQ(frame.x, before[index].second.x);
            EXPECT_EQ(frame.width, before[index].second.width);
            ++index;
        });
    // The observers still name the old pane when the focus leaves it.
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"left b", "focus b>b2"}));
    // The old pane ended with the relaunch: the history's step with it holds nothing more.
    EXPECT_TRUE(tab.b.weak.expired());
    EXPECT_EQ(tab.model.ownedCount(), 3u);
    const auto current = OmbryLibrary::LayoutShape<WorkspacePane*>::leaf(fresh.pane);
    EXPECT_EQ(*tab.model.history().undo(current), current);
}

// A weak step of the history answers a pane while some tab owns it, wherever it moved.
TEST(TabModelTest, TheHistoryFollowsAPaneIntoAnotherTabAndDropsItWhenItEnds) {
    ThreePanes one;
    Made other("other");
    Model two(other.take());
    using Shape = OmbryLibrary::LayoutShape<WorkspacePane*>;
    const Shape before =
        Shape::split(LayoutAxis::horizontal, 0.5, Shape::leaf(one.a.pane), Shape::leaf(one.c.pane));
    one.model.history().record(before);

    auto moving = one.model.handOver(*one.c.pane);
    ASSERT_NE(moving, nullptr);
    one.model.remove(one.c.pane, bounds, {SplitDirection::left});
    placed(two.insert(std::move(moving), other.pane, SplitDirection::right));
    const Shape current = Shape::leaf(one.a.pane);
    EXPECT_EQ(*one.model.history().undo(current), before);  // the moved pane is still there
    ASSERT_TRUE(one.model.history().redo(before));

    two.remove(one.c.pane, bounds, {SplitDirection::left});  // closed in the other tab
    EXPECT_TRUE(one.c.weak.expired());
    EXPECT_EQ(*one.model.history().undo(current), Shape::leaf(one.a.pane));
}
