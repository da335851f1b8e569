// User actions on a real bash pane with shell integration: the pane's action environment, an
// insertion quoted for the shell that waits unexecuted at the prompt, and an action that does not
// fit the pane.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/config/UserActionsDocument.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermSession/session/TerminalSurfaceSession.h"
#include "app/pane/PaneActionEnvironment.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/pane/UserActions.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"

using namespace Ombry;
using Ombry::Testing::keepPicture;
using Ombry::Testing::onScreen;
using Ombry::Testing::spinUntil;
using Ombry::Testing::viewportOf;
using Ombry::Testing::viewportShows;
using OmbryLibrary::ActionContext;
namespace fs = std::filesystem;

namespace {

// The text goes in as key events on the surface, the way a user types it, and the final Return
// makes the shell run it.
void typeLine(PaneView* pane, const std::string& text) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    QTest::keyClick(pane->surface(), Qt::Key_Return);
}

// at(0) throws std::out_of_range when the document yields no action, so a mistake in a test's TOML
// stops that test at once.
OmbryLibrary::UserAction actionFrom(const std::string& toml) {
    return OmbryLibrary::UserActionsDocument::parse(toml).actions.at(0);
}

struct ActionPanes : ::testing::Test {
    void SetUp() override {
        // The tab owns the pane; the fixture's pointer is borrowed and valid only until TearDown
        // resets the tab. The beep handler is replaced before any action is performed, so each
        // beep is counted from zero.
        bash = std::make_unique<Ombry::Testing::IntegratedBashTab>();
        pane = bash->pane;
        actions.beep = [this](PaneView&) { ++beeps; };
        ASSERT_TRUE(bash->ready());
    }
    void TearDown() override { bash.reset(); }

    std::unique_ptr<Ombry::Testing::IntegratedBashTab> bash;
    PaneView* pane = nullptr;
    QTemporaryDir& home() { return bash->home; }
    int beeps = 0;
    // Performs the actions, its beeps counted.
    UserActions actions;
};

}  // namespace

TEST_F(ActionPanes, InsertionReachesThePromptQuotedAndUnexecuted) {
    // The name holds spaces, double quotes and a single quote, so an insertion with missing or
    // naive quoting would not come back as one word.
    const fs::path file = fs::path(home().path().toStdString()) / "it's a \"notes\" file.txt";
    std::ofstream(file) << "x";
    const auto action = actionFrom(
        "[[action]]\nid = \"git-log\"\ntitle = \"Git Log This Path\"\n"
        "insert = \"git log {path}\"\nwhen = [\"path\"]\n");

    auto environment = actionEnvironment(*pane);
    EXPECT_TRUE(environment.contexts.contains(ActionContext::local));
    EXPECT_TRUE(environment.contexts.contains(ActionContext::atPrompt));
    EXPECT_FALSE(environment.contexts.contains(ActionContext::selection));
    EXPECT_EQ(environment.cwd, home().path().toStdString());
    // The path under the pointer, as the context menu would find it.
    environment.path = file.string();
    // Both parts are needed: the context satisfies the action's "when", and environment.path fills
    // its {path}.
    environment.contexts.insert(ActionContext::path);
    ASSERT_TRUE(action.isAvailable(environment));

    actions.perform(action, environment, *pane);
    // Inside single quotes only the single quote itself needs care: the quoting closes, adds \'
    // and opens again, so it's becomes it'\''s. Spaces and double quotes stay as they are.
    const std::string expected =
        "git log '" + home().path().toStdString() + "/it'\\''s a \"notes\" file.txt'";
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, "# " + expected); }))
        << viewportOf(pane);
    EXPECT_EQ(beeps, 0);
    keepPicture(onScreen(pane->surface()), "user-action-inserted");
    // Nothing ran: the shell is still at the same prompt with the line unsent.
    EXPECT_TRUE(pane->model().atPrompt);
    // The message git prints outside a repository; seeing it would mean the inserted line had been
    // run.
    EXPECT_FALSE(viewportShows(pane, "not a git repository"));

    // The shell reads the quoted path back as exactly the file's name.
    QTest::keyClick(pane->surface(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A has moved the cursor to the start of the line, so this text lands in front of the
    // waiting insertion, which becomes printf's arguments. The format is reused for each argument,
    // giving <git>, <log> and the path, and a badly quoted path would be split over several pairs
    // of brackets.
    typeLine(pane, "printf '<%s>' ");
    EXPECT_TRUE(spinUntil([&] { return viewportShows(pane, "<git><log><" + file.string() + ">"); }))
        << viewportOf(pane);
}

TEST_F(ActionPanes, ActionThatDoesNotFitThePaneBeepsWithTheToast) {
    // The action asks for an ssh context, which this local pane does not have, so it is refused
    // before anything is inserted.
    const auto remoteOnly = actionFrom(
        "[[action]]\nid = \"remote\"\ntitle = \"Remote Only\"\ninsert = \"uptime\"\n"
        "when = [\"ssh\"]\n");
    actions.perform(remoteOnly, actionEnvironment(*pane), *pane);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(pane->toastText().toStdString(), "“Remote Only” is not available here");
    EXPECT_FALSE(viewportShows(pane, "uptime"));

    // A selection-only action without a selection, and an insertion on the alternate screen.
    const auto search =
        actionFrom("[[action]]\nid = \"rg\"\ntitle = \"Search\"\ninsert = \"rg {selection}\"\n");
    // This action has no "when" at all; its {selection} placeholder is enough to make it
    // unavailable while nothing is selected.
    actions.perform(search, actionEnvironment(*pane), *pane);
    EXPECT_EQ(beeps, 2);
    // The sleep keeps the command running, so no new prompt appears while the alternate screen is
    // checked.
    typeLine(pane, "printf '\\e[?1049h'; sleep 30");
    ASSERT_TRUE(spinUntil([&] { return pane->surfaceSession()->isAlternateScreenActive(); }));
    EXPECT_FALSE(actionEnvironment(*pane).contexts.contains(ActionContext::atPrompt));
}

TEST_F(ActionPanes, PathAndLinkUnderTheCell) {
    const fs::path file = fs::path(home().path().toStdString()) / "notes.txt";
    std::ofstream(file) << "x";
    typeLine(pane, "clear; echo see notes.txt or https://example.com/docs");
    // The output line (the typed command holds the same words after the prompt).
    std::int64_t row = -1;
    // Counts screen lines until one begins with the 13 characters of "see notes.txt". The typed
    // command does not match, as the prompt stands before it. std::min turns a missing final
    // newline into the end of the text, which ends the loop.
    const auto findRow = [&] {
        const std::string screen = viewportOf(pane);
        std::int64_t index = 0;
        for (std::size_t start = 0; start < screen.size(); ++index) {
            const auto end = std::min(screen.find('\n', start), screen.size());
            if (screen.compare(start, 13, "see notes.txt") == 0) {
                row = index;
                return true;
            }
            start = end + 1;
        }
        return false;
    };
    ASSERT_TRUE(spinUntil(findRow)) << viewportOf(pane);
    ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }));
    // Columns count from 0: "see " fills 0 to 3 and notes.txt 4 to 12, so column 5 is inside the
    // file name. The link begins at 17, so column 20 below falls on the "p" of https.
    const auto atPath = actionEnvironment(*pane, PaneCell{row, 5});
    EXPECT_TRUE(atPath.contexts.contains(ActionContext::path));
    // The screen shows only the bare name; the environment gives the full path in the shell's
    // directory.
    EXPECT_EQ(atPath.path, file.string());
    EXPECT_TRUE(atPath.contexts.contains(ActionContext::block));
    const auto atLink = actionEnvironment(*pane, PaneCell{row, 20});
    EXPECT_TRUE(atLink.contexts.contains(ActionContext::link));
    EXPECT_FALSE(atLink.contexts.contains(ActionContext::path));
    EXPECT_EQ(atLink.link, "https://example.com/docs");
}
