// The last public command output of a real integrated bash pane: the finished command's output
// is handed out; a command typed with a leading blank, one run while the pane was private and a
// newer command still running give none.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>

#include "app/session/LastPublicCommand.h"
#include "app/session/OmbrySession.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"

using namespace Ombry;
using namespace std::chrono_literals;
using Ombry::Testing::engineSessionOf;
using Ombry::Testing::spinUntil;

namespace {

class LastPublicCommandOutputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ombry::Testing::qtApp();
        ASSERT_TRUE(home.isValid());
        const std::string folder = home.path().toStdString();
        Ombry::Testing::useLaunchedPanes(
            [folder] { return Ombry::Testing::integratedBashContext(folder); });
        tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                   Ombry::Testing::testWorkspace(), {}, {640, 400});
        pane = tab->focused();
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, 30s));
    }
    void TearDown() override {
        delete tab;
        Ombry::Testing::spinFor(50ms);
    }

    OmbrySession& session() { return engineSessionOf(pane); }

    // Types the line and waits until the log's newest entry is finished and the pane is back at
    // its prompt (the finish has then been delivered to the pane).
    bool run(const std::string& line) {
        const std::size_t before = session().history().entries().size();
        pane->model().atPrompt = false;
        session().sendText(line + "\r");
        return spinUntil(
            [&] {
                const auto entries = session().history().entries();
                return pane->model().atPrompt && entries.size() > before && entries.back().finished;
            },
            30s);
    }

    QTemporaryDir home;
    TabContentView* tab = nullptr;
    PaneView* pane = nullptr;
};

TEST_F(LastPublicCommandOutputTest, TheFinishedPublicCommandAndItsOutput) {
    ASSERT_TRUE(run("printf 'alpha\\nbeta\\n'; false"));
    const auto last = lastPublicCommandOutput(*pane);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->first.command, "printf 'alpha\\nbeta\\n'; false");
    EXPECT_EQ(last->first.exitCode, 1);
    EXPECT_EQ(last->second, "alpha\nbeta");
    // A trailing blank does not hide the command.
    ASSERT_TRUE(run("echo gamma "));
    ASSERT_TRUE(lastPublicCommandOutput(*pane));
    EXPECT_EQ(lastPublicCommandOutput(*pane)->first.command.substr(0, 10), "echo gamma");
}

TEST_F(LastPublicCommandOutputTest, ALeadingSpaceHidesTheCommand) {
    ASSERT_TRUE(run("echo shown"));
    ASSERT_TRUE(lastPublicCommandOutput(*pane));
    ASSERT_TRUE(run(" echo hidden"));
    EXPECT_FALSE(lastPublicCommandOutput(*pane));
}

TEST_F(LastPublicCommandOutputTest, ACommandRunWhilePrivateHidesEveryEarlierOne) {
    ASSERT_TRUE(run("echo before"));
    ASSERT_TRUE(lastPublicCommandOutput(*pane));
    pane->togglePrivateSession();
    EXPECT_FALSE(lastPublicCommandOutput(*pane));
    // A private pane logs no command: wait for the next prompt only.
    pane->model().atPrompt = false;
    session().sendText("echo secretive\r");
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, 30s));
    pane->togglePrivateSession();
    EXPECT_FALSE(lastPublicCommandOutput(*pane));
    // Public again: the next finished command is handed out.
    ASSERT_TRUE(run("echo after"));
    const auto last = lastPublicCommandOutput(*pane);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->second, "after");
}

TEST_F(LastPublicCommandOutputTest, ANewerCommandStillRunningHidesTheLastOne) {
    ASSERT_TRUE(run("echo first"));
    ASSERT_TRUE(lastPublicCommandOutput(*pane));
    const std::size_t before = session().history().entries().size();
    pane->model().atPrompt = false;
    session().sendText("read line; echo \"got $line\"\r");
    ASSERT_TRUE(spinUntil([&] { return session().history().entries().size() > before; }, 30s));
    EXPECT_FALSE(lastPublicCommandOutput(*pane));
    session().sendText("x\r");
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, 30s));
    ASSERT_TRUE(spinUntil([&] { return lastPublicCommandOutput(*pane).has_value(); }, 10s));
    EXPECT_EQ(lastPublicCommandOutput(*pane)->second, "x\ngot x");
}

}  // namespace
