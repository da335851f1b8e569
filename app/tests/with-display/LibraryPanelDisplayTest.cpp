// The library panel over real bash panes with shell integration: a template with a secret is
// inserted with its leading space and stays out of bash's history; an inserted command waits on
// the command line until Return is typed; commands run in two panes list in start order.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <memory>

#include "OmbryLibrary/library/CommandStore.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/library/LibraryFillInForm.h"
#include "app/library/LibraryPanel.h"
#include "app/library/LibraryPanelView.h"
#include "app/tests/support/IntegratedBashTab.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

using OmbryLibrary::LibraryTab;
using Testing::spinUntil;
using Testing::viewportOf;
using Testing::viewportShows;
namespace fs = std::filesystem;

// Empty text sends only Return, which submits whatever already stands on the command line; the
// tests use that to run an inserted command.
void typeLine(PaneView* pane, const std::string& text) {
    pane->focusSurface();
    QTest::keyClicks(pane->surface(), QString::fromStdString(text));
    QTest::keyClick(pane->surface(), Qt::Key_Return);
}

// Each test gets its own bash tab, store and panel. SetUp fills the panel's hooks before a test
// opens it, and TearDown closes the panel before the tab it was shown over is destroyed.
struct LibraryBashTest : ::testing::Test {
    void SetUp() override {
        bash = std::make_unique<Testing::IntegratedBashTab>();
        ASSERT_TRUE(bash->ready());
        home = bash->home.path().toStdString();
        // Only puts the text on the line; no Return is sent here, so running it is left to the
        // test.
        panel.insertAtPrompt = [](PaneControls& pane, const std::string& text) {
            pane.insertCommandAtPrompt(text);
        };
        store = std::make_shared<OmbryLibrary::CommandStore>(home / "commands.json", false);
        panel.commandStore = [this] { return store; };
        // With no stored history, the entries a test sees come from the commands run in its own
        // panes.
        panel.loadHistory = [] { return std::vector<OmbryLibrary::HistoryEntry>{}; };
        // Under ignorespace bash keeps a line that begins with a space out of its history, which
        // the secret test relies on.
        typeLine(bash->pane, "HISTCONTROL=ignorespace");
        ASSERT_TRUE(spinUntil([&] { return bash->pane->model().atPrompt; }));
    }
    void TearDown() override {
        panel.close(false);
        bash.reset();
    }

    // Null when no panel came up, so callers assert on it. The wait for focus lets the panel
    // settle before a test sends keys to the search field.
    LibraryPanelView* open(LibraryTab tab) {
        panel.show(tab, bash->tab, bash->tab);
        auto* view = panel.panel();
        if (view) spinUntil([&] { return view->searchField()->hasFocus(); });
        return view;
    }
    void save(const std::string& title, const std::string& commandTemplate) {
        store->save(OmbryLibrary::LibraryView::newCommand(title, commandTemplate));
    }

    // Held by pointer so that SetUp can create it after the application exists and TearDown can
    // drop it before the panel member is destroyed.
    std::unique_ptr<Testing::IntegratedBashTab> bash;
    fs::path home;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
    QApplication& application = Testing::qtApp();  // before the panel, which follows its focus
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    LibraryPanel panel{openPanes};
};

// The first Return picks the saved command and brings up the form for its token field; the second,
// in that field, inserts the filled-in line.
TEST_F(LibraryBashTest, SecretTemplateIsInsertedWithALeadingSpaceAndStaysOutOfHistory) {
    save("secret echo", "echo library-secret-{{!token}}");
    auto* view = open(LibraryTab::commands);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    ASSERT_NE(view->fillInForm(), nullptr);
    auto* token = view->fillInForm()->findChild<QLineEdit*>(QStringLiteral("libraryField_token"));
    ASSERT_NE(token, nullptr);
    QTest::keyClicks(token, "s3cr3t");
    QTest::keyClick(token, Qt::Key_Return);
    // Two spaces are expected: one ends the prompt, the other is the leading space put before the
    // command.
    ASSERT_TRUE(spinUntil([&] {
        return viewportShows(bash->pane, "  echo library-secret-s3cr3t");
    })) << viewportOf(bash->pane);
    typeLine(bash->pane, "");
    // The newline before the text matches the command's output at the start of a row, not the
    // typed line, where "echo " comes first.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(bash->pane, "\nlibrary-secret-s3cr3t"); }))
        << viewportOf(bash->pane);
    // The brackets keep the count from including this very line: the pattern matches
    // "library-secret", but the line itself holds "library[-]secret". A remembered secret command
    // would therefore give 1 instead of 0.
    typeLine(bash->pane, "echo \"count=$(history | grep -c 'library[-]secret')\"");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(bash->pane, "\ncount="); }))
        << viewportOf(bash->pane);
    EXPECT_TRUE(viewportShows(bash->pane, "\ncount=0")) << viewportOf(bash->pane);
}

TEST_F(LibraryBashTest, InsertedCommandWaitsForReturn) {
    const fs::path marker = home / "library-marker";
    save("touch marker", "touch " + marker.string());
    auto* view = open(LibraryTab::commands);
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return viewportShows(bash->pane, " touch " + marker.string()); }))
        << viewportOf(bash->pane);
    // The line sits at the prompt; the shell is still waiting for it.
    ASSERT_TRUE(spinUntil([&] { return bash->pane->model().atPrompt; }));
    // Checked before Return is typed, so a command run by the insertion itself would be caught
    // here.
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(panel.panel(), nullptr);
    typeLine(bash->pane, "");
    EXPECT_TRUE(spinUntil([&] { return fs::exists(marker); }));
}

// The first pane logs one and three, the second logs two. Listing pane after pane would give one,
// three, two, so the expected order needs the logs merged by start time.
TEST_F(LibraryBashTest, CommandsOfTwoPanesListInStartOrder) {
    PaneView* first = bash->pane;
    typeLine(first, "echo library-one");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(first, "\nlibrary-one"); }));
    // Each command is finished before the next is typed, which fixes the start order across the
    // panes.
    ASSERT_TRUE(spinUntil([&] { return first->model().atPrompt; }));
    bash->tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* second = bash->tab->focused();
    ASSERT_NE(second, first);
    ASSERT_TRUE(spinUntil([&] { return second->model().atPrompt; }, std::chrono::seconds(30)));
    typeLine(second, "echo library-two");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(second, "\nlibrary-two"); }));
    ASSERT_TRUE(spinUntil([&] { return second->model().atPrompt; }));
    typeLine(first, "echo library-three");
    ASSERT_TRUE(spinUntil([&] { return viewportShows(first, "\nlibrary-three"); }));
    ASSERT_TRUE(spinUntil([&] { return first->model().atPrompt; }));
    bash->tab->focus(first, true);

    auto* view = open(LibraryTab::history);
    ASSERT_NE(view, nullptr);
    std::vector<std::string> logged;
    // The filter drops the HISTCONTROL line that SetUp typed in the first pane.
    for (const auto& entry : view->model().context().history)
        if (entry.command.starts_with("echo library-")) logged.push_back(entry.command);
    EXPECT_EQ(logged, (std::vector<std::string>{"echo library-one", "echo library-two",
                                                "echo library-three"}));
    // The empty store leaves the window's own commands, newest first.
    ASSERT_TRUE(spinUntil([&] { return view->model().historyItems().size() >= 3; }));
    // The same three commands as above in reverse, since the context's history runs oldest first.
    EXPECT_EQ(view->model().historyItems()[0].command, "echo library-three");
    EXPECT_EQ(view->model().historyItems()[1].command, "echo library-two");
    EXPECT_EQ(view->model().historyItems()[2].command, "echo library-one");
    EXPECT_EQ(view->model().context().currentDirectory, home.string());
}

}  // namespace
}  // namespace Ombry
