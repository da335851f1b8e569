// The action palette offscreen over the real main menu: the entries it lists and their ids, the
// modes and their limits, the keys, and the beeps of a run that cannot happen.
#include <gtest/gtest.h>

#include <QTest>
#include <set>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/palette/ActionPalette.h"
#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

namespace Ombry {
namespace {

// Both beep hooks, the palette's own and the shared dispatcher's, add to one counter, so a test
// that expects one beep also shows that the two do not both ring for the same failed run.
struct ActionPaletteTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        bar = MainMenu::make(false);
        dispatcherBeepBefore = MenuDispatcher::shared().beep;
        palette.menuBar = [this] { return bar.get(); };
        palette.beep = [this] { ++beeps; };
        MenuDispatcher::shared().beep = [this] { ++beeps; };
        // The store's file lies in this test's own temporary folder, so each test starts from an
        // empty library and commands saved by one are not seen by another.
        store = std::make_shared<OmbryLibrary::CommandStore>(
            std::filesystem::path(folder.path().toStdString()) / "commands.json", false);
        palette.commandStore = [this] { return store; };
        Ombry::Testing::useSessionPanes(
            [](const PaneLaunchRequest&) { return std::make_shared<Testing::StubPaneSession>(); });
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), {}, {960, 600});
        window = TerminalWindow::make(tab, {960, 600});
        window->makeKeyAndOrderFront();
    }
    // The palette is dismissed before the windows it was shown over are closed, and the
    // dispatcher's beep is put back last, so that closing the windows still finds a valid handler.
    void TearDown() override {
        palette.dismiss(false);
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        Testing::spinFor(std::chrono::milliseconds(0));
        // Those above reach into the fixture: put back as they were before it goes.
        MenuDispatcher::shared().beep = dispatcherBeepBefore;
    }
    // The dispatcher is shared by the whole test program and outlives this fixture; its earlier
    // handler is kept here, since the one set above captures this.
    std::function<void()> dispatcherBeepBefore;
    // Keeps the palette's own order, so two results can be compared row by row and not only as
    // sets.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& row : palette.rows()) out.push_back(row.id);
        return out;
    }

    // The palette's menuBar hook hands out a plain pointer into this. Members are destroyed in
    // reverse order, so the palette, declared last, goes before the menu, the folder and the
    // store.
    std::shared_ptr<Menu> bar;
    QTemporaryDir folder;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
    // Not owned by the fixture: TearDown closes it along with every other terminal window.
    TerminalWindow* window = nullptr;
    int beeps = 0;
    QApplication& application = Testing::qtApp();  // before the palette, a widget
    ActionPalette palette{Testing::testWorkspace()};
};

TEST_F(ActionPaletteTest, EmptyQueryListsEveryMenuCommandOnceButThePalettesOwn) {
    palette.show(QString());
    const auto listed = ids();
    ASSERT_FALSE(listed.empty());
    // A repeated id would collapse in the set and make it smaller than the list.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    const auto has = [&](const std::string& id) {
        return std::find(listed.begin(), listed.end(), id) != listed.end();
    };
    EXPECT_FALSE(has(std::string(ActionPalette::targetName) + ".show:"));
    // Panels opened through their own show: are found like every other command.
    for (const char* panel : {"TerminalMCPActivityPanel.show:", "SSHTmuxPreviewPanel.show:",
                              "HistoryPrivacyPanel.Target.show:"})
        EXPECT_TRUE(has(panel)) << panel;
    // The split command appears as split.right, so its responder.splitRight: form further down
    // must be absent. The set comparison above could not catch this, as the two ids differ.
    EXPECT_TRUE(has("split.right"));
    EXPECT_TRUE(has("responder.copy:"));
    EXPECT_TRUE(has("MiratCommandImportPanel.chooseFile:"));
    EXPECT_FALSE(has("responder.splitRight:"));
    for (const char* title :
         {"Terminal MCP Activity…", "Preview tmux Session…", "History & Privacy…"}) {
        // Changing the text must filter at once, because the rows are read on the next line
        // without turning the event loop. A full title has to bring its own command to the top.
        palette.searchField()->setText(QString::fromUtf8(title));
        ASSERT_FALSE(palette.rows().empty()) << title;
        EXPECT_EQ(palette.rows().front().title, title);
    }
    // Clearing the field gives the full list back and selects the first row again, ready for
    // Return.
    palette.searchField()->setText(QString());
    const auto& first = palette.rows().front();
    EXPECT_EQ(palette.table()->item(0)->text(), ActionPalette::rowLabel(first));
    EXPECT_EQ(palette.table()->currentRow(), 0);
}

TEST_F(ActionPaletteTest, PrefixModesAndTheirRows) {
    palette.show(QStringLiteral("split"));
    const auto plain = ids();
    ASSERT_FALSE(plain.empty());
    // The > prefix and the blanks after it are not part of the query, so the result equals that of
    // the bare word, order included.
    palette.searchField()->setText(QStringLiteral(">  split"));
    EXPECT_EQ(ids(), plain);
    // A pane without shell integration lists no folders.
    palette.searchField()->setText(QStringLiteral("/"));
    EXPECT_TRUE(palette.rows().empty());

    // The library is still empty, so its mode has nothing to list.
    palette.searchField()->setText(QStringLiteral("!"));
    EXPECT_TRUE(palette.rows().empty());
    for (int n = 0; n < 60; ++n)
        store->save(OmbryLibrary::LibraryView::newCommand("echo " + std::to_string(n),
                                                          "echo number " + std::to_string(n)));
    store->save(OmbryLibrary::LibraryView::newCommand("greet", "echo hello {{name}}"));
    // The field still holds "!", so no text change would list the new commands. With greet there
    // are 61 of them, and the bare prefix shows just libraryRowLimit.
    palette.refreshRows();
    EXPECT_EQ(palette.rows().size(), ActionPalette::libraryRowLimit);
    // Blanks on both sides of the query are ignored.
    palette.searchField()->setText(QStringLiteral("! greet "));
    ASSERT_FALSE(palette.rows().empty());
    EXPECT_EQ(palette.rows().front().title, "greet");
    // The {{name}} placeholder in the command makes the row say that there are fields to fill in.
    EXPECT_EQ(palette.rows().front().shortcut, "fields…");
    EXPECT_TRUE(palette.rows().front().id.starts_with("library:"));
}

TEST_F(ActionPaletteTest, KeysMoveWithinTheRowsAndReturnWithoutRowsBeeps) {
    palette.show(QStringLiteral("split"));
    const int count = int(palette.rows().size());
    // With a single row the Down presses below would prove nothing.
    ASSERT_GE(count, 2);
    QTest::keyClick(palette.searchField(), Qt::Key_Up);
    EXPECT_EQ(palette.table()->currentRow(), 0);
    // Three presses more than there are rows: with 5 rows, 8 presses must stop at row 4 and not
    // wrap round, just as Up stays at row 0.
    for (int n = 0; n < count + 3; ++n) QTest::keyClick(palette.searchField(), Qt::Key_Down);
    EXPECT_EQ(palette.table()->currentRow(), count - 1);

    palette.searchField()->setText(QStringLiteral("zzzzqqqq"));
    ASSERT_TRUE(palette.rows().empty());
    QTest::keyClick(palette.searchField(), Qt::Key_Down);
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    // One beep for two keys: Down without rows is silent and Return rings. The palette stays open,
    // so the query can still be changed.
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(palette.isVisible());
    QTest::keyClick(palette.searchField(), Qt::Key_Escape);
    EXPECT_FALSE(palette.isVisible());
}

TEST_F(ActionPaletteTest, LibraryRowAfterFocusMovedDismissesAndBeeps) {
    store->save(OmbryLibrary::LibraryView::newCommand("listing", "ls -l"));
    palette.show(QStringLiteral("!listing"));
    ASSERT_EQ(palette.rows().size(), 1u);
    // The split gives the focus to a new pane while the palette still belongs to the one it was
    // opened over. Running the row now could type into the wrong pane, so it is refused.
    window->content()->splitFocusedPane(OmbryLibrary::LayoutAxis::horizontal);
    palette.performSelected();
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(beeps, 1);
    // A refused run must not count as a use of the command.
    EXPECT_EQ(store->commands().front().useCount, 0);
}

TEST_F(ActionPaletteTest, ADisabledMenuCommandDismissesAndBeeps) {
    // Nothing in this test program answers the snippet import's chooser.
    palette.show(QStringLiteral("Import Mirat Command"));
    ASSERT_FALSE(palette.rows().empty());
    ASSERT_EQ(palette.rows().front().id, "MiratCommandImportPanel.chooseFile:");
    // A disabled command is still listed and can be chosen; only the attempt to run it shows that
    // nothing answers, which closes the palette with one beep.
    palette.performSelected();
    EXPECT_FALSE(palette.isVisible());
    EXPECT_EQ(beeps, 1);
}

}  // namespace
}  // namespace Ombry
