// Who owns a pane's session as the pane moves through the workspace: the tab's model, driven the
// way a tab's view drives it. Each way a pane leaves a tab either ends its session (close,
// relaunch, the tab closing) or hands it to the next tab's model (a move), and every session
// ends exactly once. Counting sessions count their calls; one case runs a real shell.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/CountingPaneSession.h"
#include "TermMux/tests/workspace/ShellPaneSession.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::PaneSession;
using TermMux::SplitDirection;
using TermMux::WorkspacePane;
using TermMux::Testing::CountingSession;
using Calls = TermMux::Testing::SessionCalls;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

// A workspace pane as the pane factory hands it out: the maker holds it until a tab takes it;
// `weak` is what the pane's view keeps.
struct MadePane {
    std::string name;
    std::shared_ptr<WorkspacePane> unplaced;
    WorkspacePane* pane;
    std::weak_ptr<WorkspacePane> weak;
};

MadePane makePane(const std::string& name, std::shared_ptr<PaneSession> session) {
    auto object = std::make_shared<WorkspacePane>(std::move(session));
    WorkspacePane* pane = object.get();
    std::weak_ptr<WorkspacePane> weak = object;
    return {name, std::move(object), pane, weak};
}

// One tab's model, driven as a tab's view drives it.
struct Tab {
    TermMux::TabModel model;

    explicit Tab(MadePane& first) : model(std::move(first.unplaced)) {}
    void split(WorkspacePane* target, MadePane& fresh) {
        EXPECT_EQ(model.split(target, std::move(fresh.unplaced), LayoutAxis::horizontal), nullptr);
    }
    bool close(WorkspacePane* pane) {
        return model.remove(pane, bounds, {SplitDirection::left, SplitDirection::right}).removed;
    }
    // Out of this tree with its object, for another tab.
    std::shared_ptr<WorkspacePane> moveOut(WorkspacePane* pane) {
        auto object = model.handOver(*pane);
        model.remove(pane, bounds, {SplitDirection::left, SplitDirection::right});
        return object;
    }
    void moveIn(std::shared_ptr<WorkspacePane> object) {
        EXPECT_EQ(model.insert(std::move(object), model.focused(), SplitDirection::right), nullptr);
    }
    void relaunch(WorkspacePane* old, MadePane& fresh) {
        model.replace(old, std::move(fresh.unplaced));
    }
};

struct CountedPane {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    MadePane made;
    explicit CountedPane(const std::string& name)
        : made(makePane(name, std::make_shared<CountingSession>(calls))) {}
    WorkspacePane* pane() const { return made.pane; }
    bool ended() const { return calls->terminated == 1 && calls->destroyed == 1; }
    bool untouched() const { return calls->terminated == 0 && calls->destroyed == 0; }
};

}  // namespace

TEST(WorkspacePaneTest, RefusesANullSession) {
    EXPECT_THROW(WorkspacePane(nullptr), std::invalid_argument);
}

TEST(WorkspacePaneTest, EndsItsProgramWhenItGoesThoughOthersShareTheSession) {
    auto calls = std::make_shared<Calls>();
    auto session = std::make_shared<CountingSession>(calls);
    { WorkspacePane pane(session); }
    EXPECT_EQ(calls->terminated, 1);
    EXPECT_EQ(calls->destroyed, 0);  // the surface drawing it may still hold the object
    session.reset();
    EXPECT_EQ(calls->destroyed, 1);
}

// Tab one holds a and b, tab two holds c. Pane b leaves tab one in each way a pane can; what
// happens to its session then, and once both tabs have closed.
TEST(PaneOwnershipTest, EachWayOfLeavingATabEndsOrHandsOverTheSession) {
    struct Case {
        const char* way;
        bool endsAtOnce;
        // The action on b; fresh is a pane made for a relaunch.
        std::function<void(Tab& one, Tab& two, WorkspacePane* b, MadePane& fresh)> leave;
    };
    const std::vector<Case> cases{
        {"close", true,
         [](Tab& one, Tab&, WorkspacePane* b, MadePane&) { ASSERT_TRUE(one.close(b)); }},
        {"relaunch", true,
         [](Tab& one, Tab&, WorkspacePane* b, MadePane& fresh) { one.relaunch(b, fresh); }},
        {"move to the other tab", false,
         [](Tab& one, Tab& two, WorkspacePane* b, MadePane&) { two.moveIn(one.moveOut(b)); }},
        {"zoomed, then closed", true,
         [](Tab& one, Tab&, WorkspacePane* b, MadePane&) {
             one.model.focus(b);
             ASSERT_EQ(one.model.toggleZoom(), b);
             ASSERT_TRUE(one.close(b));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        CountedPane a("a"), b("b"), other("c"), fresh("fresh");
        auto one = std::make_unique<Tab>(a.made);
        auto two = std::make_unique<Tab>(other.made);
        one->split(a.pane(), b.made);
        EXPECT_EQ(one->model.ownedCount(), 2u);

        c.leave(*one, *two, b.pane(), fresh.made);
        EXPECT_EQ(b.ended(), c.endsAtOnce);
        EXPECT_EQ(b.made.weak.expired(), c.endsAtOnce);  // what the pane's view sees
        EXPECT_EQ(one->model.owns(*b.pane()), false);
        EXPECT_TRUE(a.untouched());
        EXPECT_TRUE(other.untouched());

        one.reset();  // the first tab closes
        EXPECT_TRUE(a.ended());
        EXPECT_EQ(b.ended(), c.endsAtOnce);  // a pane moved away lives on in the other tab
        two.reset();
        for (const CountedPane* pane : {&a, &b, &other}) {
            EXPECT_TRUE(pane->ended()) << pane->made.name;
            EXPECT_EQ(pane->calls->started, 0);
        }
        // The relaunch's new pane went with the first tab; one never placed ends with its maker.
        EXPECT_EQ(fresh.ended(), std::string(c.way) == "relaunch");
    }
}

// The name and colour the user gave a pane and what its launch left to say are its workspace
// pane's: they go with it to another tab and outlive the tab it left, and nobody else takes them.
TEST(PaneOwnershipTest, AMovedPaneKeepsItsNameColourAndLaunchWarning) {
    CountedPane a("a"), b("b"), other("c");
    auto one = std::make_unique<Tab>(a.made);
    auto two = std::make_unique<Tab>(other.made);
    one->split(a.pane(), b.made);
    ASSERT_TRUE(one->model.owns(*b.pane()));
    WorkspacePane* named = b.pane();
    named->customName = "réseau ✓";
    named->color = OmbryLibrary::PaneColor::purple;
    named->launchWarning = "The shell could not start; /bin/sh runs instead.";
    a.pane()->color = OmbryLibrary::PaneColor::red;

    two->moveIn(one->moveOut(b.pane()));
    one.reset();
    EXPECT_TRUE(a.ended());
    ASSERT_TRUE(two->model.owns(*b.pane()));
    const WorkspacePane* moved = b.pane();
    EXPECT_EQ(moved, b.made.weak.lock().get());  // the view still finds it
    EXPECT_EQ(moved->customName, "réseau ✓");
    EXPECT_EQ(moved->color, OmbryLibrary::PaneColor::purple);
    EXPECT_EQ(moved->launchWarning, "The shell could not start; /bin/sh runs instead.");
    ASSERT_TRUE(two->model.owns(*other.pane()));
    const WorkspacePane* own = other.pane();
    EXPECT_EQ(own->customName, std::nullopt);
    EXPECT_EQ(own->color, std::nullopt);
    EXPECT_EQ(own->launchWarning, "");
}

TEST(PaneOwnershipTest, TheLastPaneStaysWithItsTabUntilTheTabCloses) {
    CountedPane a("a");
    auto tab = std::make_unique<Tab>(a.made);
    EXPECT_FALSE(tab->close(a.pane()));  // the tree keeps its last pane; its window decides
    EXPECT_TRUE(a.untouched());
    EXPECT_TRUE(tab->model.owns(*a.pane()));
    tab.reset();
    EXPECT_TRUE(a.ended());
}

TEST(PaneOwnershipTest, TheLastPaneMovedAwayOutlivesTheTabItLeft) {
    CountedPane a("a"), other("c");
    auto one = std::make_unique<Tab>(a.made);
    auto two = std::make_unique<Tab>(other.made);
    auto object = one->moveOut(a.pane());
    ASSERT_EQ(one->model.tree().panes().size(), 1u);  // still named by the tree it left
    one.reset();
    EXPECT_TRUE(a.untouched());
    two->moveIn(std::move(object));
    two.reset();
    EXPECT_TRUE(a.ended());
}

TEST(PaneOwnershipTest, HandsOverOnlyWhatItOwnsAndKeepsTheFirstObjectOfAPane) {
    CountedPane a("a"), stray("stray"), second("second");
    Tab tab(a.made);
    EXPECT_EQ(tab.model.handOver(*stray.pane()), nullptr);
    tab.model.adopt(nullptr);
    EXPECT_FALSE(tab.model.owns(*stray.pane()));
    EXPECT_EQ(tab.model.ownedCount(), 1u);
    // Adopting a pane it owns already keeps the one hold it has: one hand-over gives it up.
    tab.model.adopt(a.pane()->shared_from_this());
    EXPECT_EQ(tab.model.ownedCount(), 1u);
    // A pane the model does not place (its target is not in the tree, or the pane already is)
    // is answered back whole, and ends only with its maker's hold.
    auto back =
        tab.model.split(stray.pane(), std::move(second.made.unplaced), LayoutAxis::horizontal);
    EXPECT_EQ(back.get(), second.pane());
    EXPECT_EQ(tab.model.insert(a.pane()->shared_from_this(), a.pane(), SplitDirection::left).get(),
              a.pane());
    EXPECT_EQ(tab.model.tree().panes().size(), 1u);
    EXPECT_FALSE(tab.model.owns(*second.pane()));
    EXPECT_TRUE(second.untouched());
    back.reset();
    EXPECT_TRUE(second.ended());
    EXPECT_THROW((void)tab.model.split(a.pane(), nullptr, LayoutAxis::horizontal),
                 std::invalid_argument);
    EXPECT_THROW(TermMux::TabModel(nullptr), std::invalid_argument);
    EXPECT_TRUE(a.untouched());
    auto handed = tab.model.handOver(*a.pane());
    EXPECT_EQ(&handed->session(), &a.made.weak.lock()->session());
    EXPECT_EQ(tab.model.handOver(*a.pane()), nullptr);
    EXPECT_TRUE(a.untouched());
}

TEST(PaneOwnershipShellTest, AMovedShellAnswersAfterItsFirstTabClosedAndEndsWithTheSecond) {
    auto shellSession = std::make_shared<TermMux::Testing::ShellSession>();
    const auto seen = shellSession->seen;
    CountedPane a("a"), other("c");
    MadePane shell = makePane("shell", shellSession);
    auto one = std::make_unique<Tab>(a.made);
    auto two = std::make_unique<Tab>(other.made);
    one->split(a.pane(), shell);
    shell.weak.lock()->session().start({}, {});

    two->moveIn(one->moveOut(shell.pane));
    one.reset();
    shellSession->type("echo moved-$((6*7))\n");
    EXPECT_TRUE(seen->waitFor([&] { return seen->output.find("moved-42") != std::string::npos; }))
        << seen->output;
    {
        std::lock_guard lock(seen->mutex);
        EXPECT_FALSE(seen->exit.has_value());
    }

    // The test keeps the session object, as a surface still drawing it would: closing the pane
    // ends the program all the same.
    ASSERT_TRUE(two->close(shell.pane));
    EXPECT_TRUE(shell.weak.expired());
    EXPECT_TRUE(seen->waitFor([&] { return seen->exit.has_value(); }));
    std::lock_guard lock(seen->mutex);
    ASSERT_TRUE(seen->exit.has_value());
    EXPECT_TRUE(WIFSIGNALED(*seen->exit) && WTERMSIG(*seen->exit) == SIGHUP) << *seen->exit;
}
