// A real integrated bash pane runs a program named like a coding agent; the notification it
// raises from inside the pane reaches the agent board under the pane's identifier.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/profile/AppDefaults.h"
#include "app/session/OmbrySession.h"
#include "app/session/PaneEffects.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScopedAttention.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;

namespace {

// An executable script in the folder, written whole.
void writeScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    // ASSERT macros return without a value, so this helper has to stay void. They leave only the
    // helper, not the SetUp that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    // Closing writes out what is buffered and comes before the script is run: Linux refuses to
    // execute a file that is still open for writing.
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner));
}

// The order in SetUp matters: the attention objects and the pane factory must be in place before
// the tab is opened, because opening it makes the first pane. The setting is shared by the whole
// process, so TearDown turns it off again for later tests.
struct AgentHubPaneTest : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(home.isValid() && tools.isValid());
        // "claude" asks for a permission as the agent does, then keeps running.
        writeScript(tools.path() + "/claude",
                    "#!/bin/sh\n"
                    "printf '\\033]777;notify;Claude Code;Claude needs your permission to use "
                    "Bash\\007'\n"
                    "exec sleep 60\n");
        // Same title and nearly the same text as the other script, so the program's name is what
        // decides the outcome.
        writeScript(tools.path() + "/notclaude",
                    "#!/bin/sh\n"
                    "printf '\\033]777;notify;Claude Code;Claude needs your permission\\007'\n"
                    "exec sleep 60\n");
        attention = std::make_unique<Ombry::Testing::ScopedAttention>();
        attention->integrate(*effects);
        // The hub ignores notifications while this setting is off.
        AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
        const std::string homeFolder = home.path().toStdString();
        Ombry::Testing::useLaunchedPanes(
            [homeFolder] { return Ombry::Testing::integratedBashContext(homeFolder); },
            Ombry::Testing::plainViews(
                [this](PaneView& made) { PaneEffects::handTo(made, effects); }));
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {640, 400});
        window = TerminalWindow::make(tab, {640, 400});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        // A reported current directory shows that the shell has started and its integration works.
        // A PATH typed earlier could be overwritten by the startup files.
        ASSERT_TRUE(spinUntil(
            [&] { return engineSessionOf(pane).history().currentDirectory().has_value(); },
            std::chrono::seconds(30)));
        // The login shell sets its own PATH: the scripts' folder goes first afterwards.
        engineSessionOf(pane).sendText("export PATH=" + tools.path().toStdString() + ":$PATH\r");
    }
    void TearDown() override {
        // The window goes first, while the attention objects and effects its pane uses still
        // exist.
        window->close();
        AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    }

    // Null as long as the board has no entry for the pane. The tests ask again for each check
    // instead of keeping the pointer, since the board changes as events arrive.
    const OmbryLibrary::AgentStatus* paneStatus() {
        return attention->agents.board().status(PaneAttention::paneID(*pane));
    }

    std::shared_ptr<PaneEffects> effects = std::make_shared<PaneEffects>();
    // Members are destroyed in reverse order, so both folders outlive the attention objects
    // declared below them.
    QTemporaryDir home;
    QTemporaryDir tools;
    std::unique_ptr<Ombry::Testing::ScopedAttention> attention;
    TabContentView* tab = nullptr;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

}  // namespace

TEST_F(AgentHubPaneTest, AnAgentsNotificationShowsThePanesStatus) {
    // The trailing carriage return acts as the Enter key. The argument must not keep the command
    // from being recognised.
    engineSessionOf(pane).sendText("claude --resume\r");
    ASSERT_TRUE(spinUntil([&] { return paneStatus() != nullptr; }, std::chrono::seconds(30)))
        << Ombry::Testing::viewportOf(pane);
    EXPECT_EQ(paneStatus()->agent, AgentKind::claudeCode);
    EXPECT_EQ(paneStatus()->state, AgentState::waitingForPermission);
    // The script ends in a sleep of 60 seconds, so its command is still running when the kind is
    // read.
    ASSERT_TRUE(attention->agents.agentKind(*pane).has_value());
}

TEST_F(AgentHubPaneTest, AProgramNotNamedLikeAnAgentGivesNoStatus) {
    // The name contains "claude" without beginning with it, so a plain substring search would
    // wrongly report an agent.
    engineSessionOf(pane).sendText("notclaude; printf 'done\\n'\r");
    // The notification arrived (the pane was flagged) and the board stayed empty.
    ASSERT_TRUE(
        spinUntil([&] { return attention->panes.isFlagged(pane); }, std::chrono::seconds(30)))
        << Ombry::Testing::viewportOf(pane);
    EXPECT_FALSE(paneStatus() != nullptr);
}

TEST_F(AgentHubPaneTest, TurningThePanePrivateDropsItsStatus) {
    engineSessionOf(pane).sendText("claude --resume\r");
    // The status has to exist first; otherwise the null check below would pass without showing
    // anything.
    ASSERT_TRUE(spinUntil([&] { return paneStatus() != nullptr; }, std::chrono::seconds(30)))
        << Ombry::Testing::viewportOf(pane);
    pane->togglePrivateSession();
    // Checked without waiting: the status must be gone as soon as the toggle returns.
    EXPECT_EQ(paneStatus(), nullptr);
}
