// Who owns a pane's session as the pane moves through the workspace: a tab's model and its
// pane ownership, driven the way a tab's view drives them. Each way a pane leaves a tab either
// ends its session (close, relaunch, the tab closing) or hands it to the next tab (a move), and
// every session ends exactly once. Fake sessions count their calls; one case runs a real shell.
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

#include "TermMux/tests/workspace/TestPane.h"
#include "TermMux/workspace/PaneOwnership.h"
#include "TermMux/workspace/TabModel.h"
#include "TermMux/workspace/WorkspacePane.h"
#include "pty/process/PTYProcess.h"

using OmbryLibrary::LayoutAxis;
using OmbryLibrary::LayoutRect;
using TermMux::PaneSession;
using TermMux::SplitDirection;
using TermMux::WorkspacePane;
using TermMux::Testing::TestPane;
using TermMux::Testing::WeakTestPane;

namespace {

const LayoutRect bounds{0, 0, 800, 600};

// A session's calls, kept apart from it so they can be read after it is gone.
struct Calls {
    int started = 0;
    int terminated = 0;
    int destroyed = 0;
};

class CountingSession final : public PaneSession {
  public:
    explicit CountingSession(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}
    ~CountingSession() override { ++calls_->destroyed; }
    void start(ExitCallback, EventCallback) override { ++calls_->started; }
    void terminate() override { ++calls_->terminated; }
    std::optional<std::string> currentDirectory() const override { return std::nullopt; }
    const std::optional<OmbryLibrary::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

  private:
    std::shared_ptr<Calls> calls_;
    std::optional<OmbryLibrary::SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

// A pane of the tree with the workspace pane made for it, as the pane factory hands them out:
// the maker holds the object until a tab takes it; `weak` is what the pane's view keeps.
struct MadePane {
    std::shared_ptr<TestPane> pane;
    std::shared_ptr<WorkspacePane> unplaced;
    std::weak_ptr<WorkspacePane> weak;
};

MadePane makePane(const std::string& name, std::shared_ptr<PaneSession> session) {
    auto object = std::make_shared<WorkspacePane>(std::move(session));
    std::weak_ptr<WorkspacePane> weak = object;
    return {std::make_shared<TestPane>(name), std::move(object), weak};
}

// One tab: its model, and the ownership observing it, in the order a tab's view sets them up.
struct Tab {
    TermMux::TabModel<TestPane, WeakTestPane> model;
    TermMux::PaneOwnership<TestPane> owned;

    explicit Tab(MadePane& first) : model(first.pane.get()) {
        model.addObserver(owned);
        owned.take(*first.pane, std::move(first.unplaced));
    }
    void split(TestPane* target, MadePane& fresh) {
        model.split(target, fresh.pane.get(), LayoutAxis::horizontal);
        owned.take(*fresh.pane, std::move(fresh.unplaced));
    }
    bool close(TestPane* pane) {
        return model.remove(pane, bounds, {SplitDirection::left, SplitDirection::right}).removed;
    }
    // Out of this tree with its object, for another tab.
    std::shared_ptr<WorkspacePane> moveOut(TestPane* pane) {
        auto object = owned.handOver(*pane);
        model.remove(pane, bounds, {SplitDirection::left, SplitDirection::right});
        return object;
    }
    void moveIn(TestPane* pane, std::shared_ptr<WorkspacePane> object) {
        model.insert(pane, model.focused(), SplitDirection::right);
        owned.take(*pane, std::move(object));
    }
    void relaunch(TestPane* old, MadePane& fresh) {
        model.replace(old, fresh.pane.get());
        owned.take(*fresh.pane, std::move(fresh.unplaced));
    }
};

struct CountedPane {
    std::shared_ptr<Calls> calls = std::make_shared<Calls>();
    MadePane made;
    explicit CountedPane(const std::string& name)
        : made(makePane(name, std::make_shared<CountingSession>(calls))) {}
    TestPane* pane() const { return made.pane.get(); }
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
        std::function<void(Tab& one, Tab& two, TestPane* b, MadePane& fresh)> leave;
    };
    const std::vector<Case> cases{
        {"close", true, [](Tab& one, Tab&, TestPane* b, MadePane&) { ASSERT_TRUE(one.close(b)); }},
        {"relaunch", true,
         [](Tab& one, Tab&, TestPane* b, MadePane& fresh) { one.relaunch(b, fresh); }},
        {"move to the other tab", false,
         [](Tab& one, Tab& two, TestPane* b, MadePane&) { two.moveIn(b, one.moveOut(b)); }},
        {"zoomed, then closed", true,
         [](Tab& one, Tab&, TestPane* b, MadePane&) {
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
        EXPECT_EQ(one->owned.size(), 2u);

        c.leave(*one, *two, b.pane(), fresh.made);
        EXPECT_EQ(b.ended(), c.endsAtOnce);
        EXPECT_EQ(b.made.weak.expired(), c.endsAtOnce);  // what the pane's view sees
        EXPECT_EQ(one->owned.owns(*b.pane()), false);
        EXPECT_TRUE(a.untouched());
        EXPECT_TRUE(other.untouched());

        one.reset();  // the first tab closes
        EXPECT_TRUE(a.ended());
        EXPECT_EQ(b.ended(), c.endsAtOnce);  // a pane moved away lives on in the other tab
        two.reset();
        for (const CountedPane* pane : {&a, &b, &other}) {
            EXPECT_TRUE(pane->ended()) << pane->pane()->name;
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
    WorkspacePane* named = one->owned.find(*b.pane());
    ASSERT_NE(named, nullptr);
    named->customName = "réseau ✓";
    named->color = OmbryLibrary::PaneColor::purple;
    named->launchWarning = "The shell could not start; /bin/sh runs instead.";
    one->owned.find(*a.pane())->color = OmbryLibrary::PaneColor::red;

    two->moveIn(b.pane(), one->moveOut(b.pane()));
    one.reset();
    EXPECT_TRUE(a.ended());
    const WorkspacePane* moved = two->owned.find(*b.pane());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved, b.made.weak.lock().get());  // the view still finds it
    EXPECT_EQ(moved->customName, "réseau ✓");
    EXPECT_EQ(moved->color, OmbryLibrary::PaneColor::purple);
    EXPECT_EQ(moved->launchWarning, "The shell could not start; /bin/sh runs instead.");
    const WorkspacePane* own = two->owned.find(*other.pane());
    EXPECT_EQ(own->customName, std::nullopt);
    EXPECT_EQ(own->color, std::nullopt);
    EXPECT_EQ(own->launchWarning, "");
}

TEST(PaneOwnershipTest, TheLastPaneStaysWithItsTabUntilTheTabCloses) {
    CountedPane a("a");
    auto tab = std::make_unique<Tab>(a.made);
    EXPECT_FALSE(tab->close(a.pane()));  // the tree keeps its last pane; its window decides
    EXPECT_TRUE(a.untouched());
    EXPECT_TRUE(tab->owned.owns(*a.pane()));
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
    two->moveIn(a.pane(), std::move(object));
    two.reset();
    EXPECT_TRUE(a.ended());
}

TEST(PaneOwnershipTest, HandsOverOnlyWhatItOwnsAndKeepsTheFirstObjectOfAPane) {
    CountedPane a("a"), stray("stray"), second("second");
    Tab tab(a.made);
    EXPECT_EQ(tab.owned.handOver(*stray.pane()), nullptr);
    tab.owned.take(*stray.pane(), nullptr);
    EXPECT_FALSE(tab.owned.owns(*stray.pane()));
    // A second object for a pane already owned is not taken: it ends with its maker.
    tab.owned.take(*a.pane(), std::move(second.made.unplaced));
    EXPECT_TRUE(second.ended());
    EXPECT_TRUE(a.untouched());
    EXPECT_EQ(&tab.owned.find(*a.pane())->session(), &a.made.weak.lock()->session());
}

namespace {

// A real shell on a pseudo-terminal behind the pane interface; what it printed and its exit are
// kept apart from it, as its callbacks run on the terminal's queue.
class ShellSession final : public PaneSession {
  public:
    struct Seen {
        std::mutex mutex;
        std::condition_variable changed;
        std::string output;
        std::optional<std::int32_t> exit;
        bool waitFor(const std::function<bool()>& done) {
            std::unique_lock lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(20), done);
        }
    };

    ShellSession()
        : process_(TermPTY::PTYProcess::create("/bin/sh", {"sh"}, {80, 24, 0, 0}, "/tmp",
                                               {{"PATH", "/usr/bin:/bin"}, {"PS1", "$ "}})) {}
    void start(ExitCallback, EventCallback) override {
        process_->onOutput = [seen = seen](TermPTY::SessionTransport::Bytes bytes) {
            std::lock_guard lock(seen->mutex);
            seen->output.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            seen->changed.notify_all();
        };
        process_->onExit = [seen = seen](std::int32_t status) {
            std::lock_guard lock(seen->mutex);
            seen->exit = status;
            seen->changed.notify_all();
        };
        process_->start();
    }
    void terminate() override { process_->terminate(); }
    void type(std::string_view text) { process_->write(text); }
    std::optional<std::string> currentDirectory() const override { return "/tmp"; }
    const std::optional<OmbryLibrary::SSHTarget>& remote() const override { return remote_; }
    bool isEditorPane() const override { return false; }
    TermMux::SessionPrivacyState& privacyState() override { return privacy_; }
    double elapsedTime() const override { return 0; }
    void reportFocus(bool) override {}

    const std::shared_ptr<Seen> seen = std::make_shared<Seen>();

  private:
    std::shared_ptr<TermPTY::PTYProcess> process_;
    std::optional<OmbryLibrary::SSHTarget> remote_;
    TermMux::SessionPrivacyState privacy_;
};

}  // namespace

TEST(PaneOwnershipShellTest, AMovedShellAnswersAfterItsFirstTabClosedAndEndsWithTheSecond) {
    auto shellSession = std::make_shared<ShellSession>();
    const auto seen = shellSession->seen;
    CountedPane a("a"), other("c");
    MadePane shell = makePane("shell", shellSession);
    auto one = std::make_unique<Tab>(a.made);
    auto two = std::make_unique<Tab>(other.made);
    one->split(a.pane(), shell);
    shell.weak.lock()->session().start({}, {});

    two->moveIn(shell.pane.get(), one->moveOut(shell.pane.get()));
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
    ASSERT_TRUE(two->close(shell.pane.get()));
    EXPECT_TRUE(shell.weak.expired());
    EXPECT_TRUE(seen->waitFor([&] { return seen->exit.has_value(); }));
    std::lock_guard lock(seen->mutex);
    ASSERT_TRUE(seen->exit.has_value());
    EXPECT_TRUE(WIFSIGNALED(*seen->exit) && WTERMSIG(*seen->exit) == SIGHUP) << *seen->exit;
}
