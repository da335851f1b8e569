// The chain walk past the focused widget: the responders of the window the walk starts from,
// nearest first, then the application's responder, held weakly; a window that does not take
// part in the chain is not walked.
#include <gtest/gtest.h>

#include <QWidget>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/menu/MenuDispatcher.h"
#include "app/menu/WindowResponders.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabgroup/TabbedWindow.h"
#include "app/tests/support/QtApp.h"

using namespace Ombry;

namespace {

constexpr const char* chainedAction = "chainedDispatchProbe:";

// Answers the chain's action when told to, and counts what it performed.
struct ProbeResponder final : QObject, ActionResponder {
    explicit ProbeResponder(bool answers) : answers(answers) {}
    bool respondsTo(std::string_view action) const override {
        return answers && action == chainedAction;
    }
    void perform(std::string_view, int) override { ++performed; }
    bool answers;
    int performed = 0;
};

// A tab whose chain is the given responders.
class ChainedTab final : public TabbedWindow, public WindowResponders {
  public:
    explicit ChainedTab(std::vector<ActionResponder*> chain)
        : TabbedWindow(new QWidget), chain_(std::move(chain)) {}
    std::vector<ActionResponder*> chainResponders() override { return chain_; }

  private:
    std::vector<ActionResponder*> chain_;
};

// A tab that answers the action itself but is no part of the chain (as a tmux tab is not).
class UnchainedTab final : public TabbedWindow, public ActionResponder {
  public:
    UnchainedTab() : TabbedWindow(new QWidget) {}
    bool respondsTo(std::string_view action) const override { return action == chainedAction; }
    void perform(std::string_view, int) override {}
};

// The process's dispatcher with the probe's action in its chain and the test's application
// responder; what it had is put back after the test.
struct MenuDispatcherChainTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        dispatcher.setChainActions(std::set<std::string>{chainedAction});
    }
    void TearDown() override {
        dispatcher.setChainActions(previousActions);
        dispatcher.setApplicationResponder(previousApplication);
    }
    ActionResponder* responderFor(TabbedWindow& window) {
        window.makeKeyAndOrderFront();
        MenuItem item;
        item.action = chainedAction;
        return dispatcher.responder(item, window.tabGroup());
    }

    MenuDispatcher& dispatcher = MenuDispatcher::shared();
    std::set<std::string> previousActions = dispatcher.chainActions();
    QObject* previousApplication = dispatcher.applicationResponder();
};

}  // namespace

TEST_F(MenuDispatcherChainTest, TheFirstOfTheWindowsRespondersThenTheApplicationAnswers) {
    struct Case {
        const char* name;
        bool nearAnswers, farAnswers, applicationAnswers;
        int expected;  // 0 near, 1 far, 2 the application, -1 none
    };
    const Case cases[] = {
        {"both of the window's", true, true, true, 0},
        {"the far one alone", false, true, true, 1},
        {"the application alone", false, false, true, 2},
        {"none", false, false, false, -1},
    };
    for (const Case& c : cases) {
        ProbeResponder near(c.nearAnswers), far(c.farAnswers), application(c.applicationAnswers);
        dispatcher.setApplicationResponder(&application);
        ChainedTab tab({&near, &far});
        const ActionResponder* candidates[] = {&near, &far, &application};
        EXPECT_EQ(responderFor(tab), c.expected < 0 ? nullptr : candidates[c.expected]) << c.name;
        tab.close();
    }
}

TEST_F(MenuDispatcherChainTest, AWindowOutsideTheChainIsNotWalked) {
    ProbeResponder application(true);
    dispatcher.setApplicationResponder(&application);
    UnchainedTab tab;
    EXPECT_EQ(responderFor(tab), &application);
    tab.close();
}

TEST_F(MenuDispatcherChainTest, TheApplicationResponderIsHeldWeakly) {
    ProbeResponder near(false);
    ChainedTab tab({&near});
    {
        ProbeResponder application(true);
        dispatcher.setApplicationResponder(&application);
        EXPECT_EQ(responderFor(tab), &application);
        EXPECT_TRUE(dispatcher.send(chainedAction, 0, tab.tabGroup()));
        EXPECT_EQ(application.performed, 1);
    }
    EXPECT_EQ(responderFor(tab), nullptr);
    EXPECT_FALSE(dispatcher.send(chainedAction, 0, tab.tabGroup()));
    tab.close();
}
