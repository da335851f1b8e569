// The tab's model through its own interface: split, close with its successor, zoom, focus,
// relaunch in place, and what its observers hear.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/TestPane.h"
#include "TermMux/workspace/TabModel.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::SplitDirection;
using TermMux::Testing::TestPane;
using TermMux::Testing::WeakTestPane;
using Model = TermMux::TabModel<TestPane, WeakTestPane>;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

std::string nameOf(const TestPane* pane) {
    return pane ? pane->name : "none";
}

// Every notification, in order, as text.
struct Recorder final : TermMux::TabObserver<TestPane> {
    std::vector<std::string> heard;
    void paneLeft(TestPane& pane) override { heard.push_back("left " + pane.name); }
    void focusMoved(TestPane* previous, TestPane* now) override {
        heard.push_back("focus " + nameOf(previous) + ">" + nameOf(now));
    }
    void zoomChanged(TestPane* zoomed) override { heard.push_back("zoom " + nameOf(zoomed)); }
};

std::vector<std::string> namesOf(const Model& model) {
    std::vector<std::string> names;
    for (TestPane* pane : model.tree().panes()) names.push_back(pane->name);
    return names;
}

// a on top; b left and c right below it.
struct ThreePanes {
    std::shared_ptr<TestPane> a = std::make_shared<TestPane>("a");
    std::shared_ptr<TestPane> b = std::make_shared<TestPane>("b");
    std::shared_ptr<TestPane> c = std::make_shared<TestPane>("c");
    Model model{a.get()};
    ThreePanes() {
        model.split(a.get(), b.get(), LayoutAxis::vertical);
        model.split(b.get(), c.get(), LayoutAxis::horizontal);
    }
    TestPane* named(const std::string& name) const {
        return name == "a" ? a.get() : name == "b" ? b.get() : c.get();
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
        TestPane* removed = tab.named(c.removed);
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
    }
}

TEST(TabModelTest, TheLastPaneStaysAndAnUnfocusedRemovalLeavesTheFocus) {
    auto a = std::make_shared<TestPane>("a");
    auto b = std::make_shared<TestPane>("b");
    Model model(a.get());
    Recorder recorder;
    model.addObserver(recorder);
    model.split(a.get(), b.get(), LayoutAxis::horizontal);
    ASSERT_EQ(namesOf(model), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(model.focused(), a.get());  // splitting does not move the focus

    const auto removal = model.remove(b.get(), bounds, {SplitDirection::left});
    EXPECT_TRUE(removal.removed);
    EXPECT_FALSE(removal.wasFocused);
    EXPECT_EQ(removal.successor, a.get());
    EXPECT_EQ(model.focused(), a.get());

    const auto last = model.remove(a.get(), bounds, {SplitDirection::left, SplitDirection::right});
    EXPECT_FALSE(last.removed);
    EXPECT_TRUE(last.wasFocused);
    EXPECT_EQ(last.successor, nullptr);
    EXPECT_EQ(namesOf(model), std::vector<std::string>{"a"});
    EXPECT_EQ(recorder.heard, std::vector<std::string>{"left b"});
}

TEST(TabModelTest, ZoomNeedsTwoPanesAndEndsWithSplitsInsertsAndItsPane) {
    auto a = std::make_shared<TestPane>("a");
    auto b = std::make_shared<TestPane>("b");
    auto c = std::make_shared<TestPane>("c");
    auto d = std::make_shared<TestPane>("d");
    Model model(a.get());
    Recorder recorder;
    model.addObserver(recorder);
    EXPECT_EQ(model.toggleZoom(), nullptr);  // one pane: nothing to zoom
    model.split(a.get(), b.get(), LayoutAxis::horizontal);
    model.focus(b.get());
    EXPECT_EQ(model.toggleZoom(), b.get());
    EXPECT_EQ(model.toggleZoom(), nullptr);
    model.toggleZoom();
    model.split(b.get(), c.get(), LayoutAxis::vertical);  // a new pane shows: zoom ends
    EXPECT_EQ(model.zoomed(), nullptr);
    model.toggleZoom();
    model.insert(d.get(), a.get(), SplitDirection::left);  // so does a pane moved in
    EXPECT_EQ(model.zoomed(), nullptr);
    model.toggleZoom();
    model.remove(a.get(), bounds, {SplitDirection::right});  // another pane goes: zoom stays
    EXPECT_EQ(model.zoomed(), b.get());
    model.remove(b.get(), bounds, {SplitDirection::right});  // the zoomed pane goes: zoom ends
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
    struct Leaving final : TermMux::TabObserver<TestPane> {
        Model* model = nullptr;
        int told = 0;
        void focusMoved(TestPane*, TestPane*) override {
            ++told;
            model->removeObserver(*this);
        }
    } leaving;
    leaving.model = &tab.model;
    tab.model.addObserver(leaving);
    tab.model.addObserver(stays);
    tab.model.addObserver(alsoStays);
    const auto start = tab.model.focusRevision();
    EXPECT_TRUE(tab.model.focus(tab.b.get()));
    EXPECT_FALSE(tab.model.focus(tab.b.get()));
    EXPECT_TRUE(tab.model.focus(tab.c.get()));
    EXPECT_EQ(tab.model.focusRevision(), start + 2);
    // A pane about to go gives up the focus without a move; the next focus names the new one.
    tab.model.releaseFocus(tab.b.get());  // not the focused pane: nothing changes
    EXPECT_EQ(tab.model.focused(), tab.c.get());
    tab.model.releaseFocus(tab.c.get());
    EXPECT_EQ(tab.model.focused(), nullptr);
    EXPECT_TRUE(tab.model.focus(tab.a.get()));
    EXPECT_EQ(tab.model.focusRevision(), start + 3);
    EXPECT_EQ(leaving.told, 1);
    // The observers after the one that left hear every move, once.
    const std::vector<std::string> moves{"focus a>b", "focus b>c", "focus none>a"};
    EXPECT_EQ(stays.heard, moves);
    EXPECT_EQ(alsoStays.heard, moves);
}

TEST(TabModelTest, ARelaunchedPaneTakesThePlaceZoomAndFocusOfTheOld) {
    ThreePanes tab;
    tab.model.focus(tab.b.get());
    tab.model.toggleZoom();
    std::vector<std::pair<TestPane*, LayoutRect>> before;
    tab.model.tree().root()->forEachLeafFrame(
        bounds, 1,
        [&](TestPane* pane, const LayoutRect& frame) { before.emplace_back(pane, frame); });
    tab.model.history().record(OmbryLibrary::LayoutShape<TestPane*>::leaf(tab.b.get()));
    Recorder recorder;
    tab.model.addObserver(recorder);
    const auto revision = tab.model.focusRevision();

    auto fresh = std::make_shared<TestPane>("b2");
    tab.model.replace(tab.b.get(), fresh.get());
    EXPECT_EQ(namesOf(tab.model), (std::vector<std::string>{"a", "b2", "c"}));
    EXPECT_EQ(tab.model.zoomed(), fresh.get());
    EXPECT_EQ(tab.model.focused(), fresh.get());
    EXPECT_EQ(tab.model.focusRevision(), revision + 1);
    std::size_t index = 0;
    tab.model.tree().root()->forEachLeafFrame(bounds, 1, [&](TestPane*, const LayoutRect& frame) {
        EXPECT_EQ(frame.x, before[index].second.x);
        EXPECT_EQ(frame.width, before[index].second.width);
        ++index;
    });
    EXPECT_EQ(recorder.heard, (std::vector<std::string>{"left b", "focus b>b2"}));
    // The old pane is gone once its view goes: the history's step with it holds nothing more.
    tab.b.reset();
    const auto current = OmbryLibrary::LayoutShape<TestPane*>::leaf(fresh.get());
    EXPECT_EQ(*tab.model.history().undo(current), current);
}
