// The library panel offscreen: opened from the menu's actions on the right tab, searched,
// navigated and used through the keyboard with insertion going to a spy, the failure alert of an
// unreadable library, the pane closing underneath it, and a picture of each tab and the fill-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "OmbryLibrary/library/CommandStore.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/PromptEntry.h"
#include "app/library/CommandEditorPanel.h"
#include "app/library/LibraryCommandEditor.h"
#include "app/library/LibraryFillInForm.h"
#include "app/library/LibraryPanel.h"
#include "app/library/LibraryPanelView.h"
#include "app/library/LibraryRowList.h"
#include "app/library/LibraryShortcutsView.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/session/PaneEffects.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

using OmbryLibrary::HistoryEntry;
using OmbryLibrary::LibraryTab;
using OmbryLibrary::SavedCommand;
using Testing::spinUntil;
namespace fs = std::filesystem;

// The modifiers of the panel's own shortcuts: with Ctrl+Shift, 2 and 3 choose a tab, N starts a
// new command and E edits the selected one.
constexpr auto command = Qt::ControlModifier | Qt::ShiftModifier;

SavedCommand savedCommand(std::string title, std::string commandTemplate) {
    return OmbryLibrary::LibraryView::newCommand(std::move(title), std::move(commandTemplate));
}

// The delegate's services: this test's library panel alone.
// Its windows open in the workspace the test's open panes list.
struct LibraryServices final : AbsentAppServices {
    // Keeps a reference, not ownership. The fixture declares the panel before the delegate that
    // owns these services, so the panel outlives them.
    explicit LibraryServices(LibraryPanel& library)
        : AbsentAppServices(&Ombry::Testing::testWorkspace(), &Ombry::Testing::testTabServices()),
          library(library) {}
    LibraryPanel* libraryPanel() override { return &library; }
    LibraryPanel& library;
};

// A test fills the store or the stored history, opens a tab through open() and then drives the
// view by keyboard or mouse. Members are destroyed in reverse order: first the delegate with its
// services, then the panel, then the pane list the panel refers to.
struct LibraryPanelTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        Testing::useEnginePanes();
        // open() sends its action through this shared dispatcher, so the application's actions
        // have to be registered before a test opens the panel.
        MenuDispatcher::shared().registerChainActions(AppDelegate::menuActions());
        // The process id keeps test programs running at the same time apart, and the counter does
        // so for the tests within one process, so no test finds another's commands.json.
        folder = fs::temp_directory_path() / ("ombry-library-panel-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(++counter));
        fs::create_directories(folder);
        // Stands in for insertion into the pane: the text is recorded and the pane itself stays
        // untouched, so a test can compare exactly what would have been inserted.
        panel.insertAtPrompt = [this](PaneControls&, const std::string& text) {
            inserted.push_back(text);
        };
        // The hooks read the fixture's members when they are called, not now. That is why the
        // store can be assigned a few lines below, and why a test may replace it or fill the
        // history before it opens the panel.
        panel.commandStore = [this] { return store; };
        panel.menuBar = [this] { return bar.get(); };
        panel.loadHistory = [this] { return stored; };
        store = std::make_shared<OmbryLibrary::CommandStore>(folder / "commands.json", false);
        delegate.applicationDidFinishLaunching();
        window = delegate.windows().front();
        // Waits until the delegate's first window is the key one of its workspace, as later steps
        // depend on which window and pane have the focus.
        ASSERT_TRUE(spinUntil(
            [&] { return TerminalWindow::keyTerminalWindow(*window->workspace()) == window; }));
    }
    void TearDown() override {
        panel.close(false);
        // Iterates over a copy, because closing a window can change the delegate's own list during
        // the loop.
        for (auto* each : std::vector<TerminalWindow*>(delegate.windows())) each->close();
        Testing::spinFor(std::chrono::milliseconds(50));
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Returns null when the action opened no panel, which callers assert on before using the view.
    // Otherwise it waits for the search field to take the focus, so that the keys which follow
    // start from a settled panel.
    LibraryPanelView* open(const char* action) {
        EXPECT_TRUE(MenuDispatcher::shared().send(action, 0, window->tabGroup()));
        auto* view = panel.panel();
        if (view) spinUntil([&] { return view->searchField()->hasFocus(); });
        return view;
    }
    static void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(target, key, modifiers);
    }
    static void keep(LibraryPanelView* view, const char* name) {
        // Handles pending layout and paint events first, so that the picture shows the state the
        // test has just reached.
        QApplication::processEvents();
        Testing::keepPicture(view->grab().toImage(), name);
    }

    inline static int counter = 0;
    fs::path folder;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
    std::vector<HistoryEntry> stored;
    std::vector<std::string> inserted;
    std::shared_ptr<Menu> bar = MainMenu::make(false);
    QApplication& application = Testing::qtApp();  // before the panel, which follows its focus
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    LibraryPanel panel{openPanes};
    AppDelegate delegate{std::make_unique<LibraryServices>(panel)};
    TerminalWindow* window = nullptr;
};

// Opens the three tabs one after another without closing the panel in between, so each action has
// to replace the panel left by the one before it.
TEST_F(LibraryPanelTest, MenuItemsOpenTheirTabAndReplaceTheOpenPanel) {
    store->save(savedCommand("list", "ls -la"));
    const struct {
        const char* action;
        LibraryTab tab;
    } cases[] = {{"showHistory:", LibraryTab::history},
                 {"showCommands:", LibraryTab::commands},
                 {"showShortcuts:", LibraryTab::shortcuts}};
    QPointer<LibraryPanelView> previous;
    for (const auto& c : cases) {
        auto* view = open(c.action);
        ASSERT_NE(view, nullptr) << c.action;
        EXPECT_EQ(view->model().tab(), c.tab);
        EXPECT_EQ(view->geometry(), LibraryPanel::placement(view->parentWidget()->size()));
        EXPECT_TRUE(view->parentWidget()->rect().contains(view->geometry()));
        // The old view may be deleted later than the new one appears; the QPointer turns null once
        // that has happened. On the first round it is null from the start.
        ASSERT_TRUE(spinUntil([&] { return previous.isNull(); }));
        previous = view;
    }
    auto* view = panel.panel();
    EXPECT_GT(view->shortcutsView()->entryCount(), 10);
    keep(view, "library-shortcuts");
    // A query that matches nothing empties the list, which sets up the Down key on a list without
    // rows.
    QTest::keyClicks(view->searchField(), "zzqqxx");
    EXPECT_EQ(view->shortcutsView()->entryCount(), 0);
    press(view->searchField(), Qt::Key_Down);  // nothing to select, still taken
    press(view->searchField(), Qt::Key_2, command);
    EXPECT_EQ(view->model().tab(), LibraryTab::history);
}

TEST_F(LibraryPanelTest, PlacementStaysInsideTheWindow) {
    // A panel of 680 by 460 is centred across: (800 - 680) / 2 = 60, and (700 - 680) / 2 = 10. In
    // a window 500 high the top moves up to 40, so that the bottom, 40 + 460, just meets the edge.
    // A window too small for that size is filled completely.
    EXPECT_EQ(LibraryPanel::placement({800, 600}), QRect(60, 90, 680, 460));
    EXPECT_EQ(LibraryPanel::placement({500, 400}), QRect(0, 0, 500, 400));
    EXPECT_EQ(LibraryPanel::placement({700, 500}), QRect(10, 40, 680, 460));
}

TEST_F(LibraryPanelTest, SearchMoveAndInsertThroughThePane) {
    store->save(savedCommand("git status", "git status -sb"));
    store->save(savedCommand("git log", "git log --oneline"));
    store->save(savedCommand("disk usage", "du -sh ."));
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    keep(view, "library-commands");
    QTest::keyClicks(view->searchField(), "git");
    EXPECT_EQ(view->model().query(), "git");
    // "git" matches two of the three saved commands, so the selection below runs over rows 0 and 1
    // only.
    ASSERT_EQ(view->model().commands().size(), 2u);
    press(view->searchField(), Qt::Key_Down);
    EXPECT_EQ(view->model().selection(), 1u);
    // The selection wraps: Down from the last row, 1, goes to 0, and the Up that follows goes from
    // 0 back to 1.
    press(view->searchField(), Qt::Key_Down);
    EXPECT_EQ(view->model().selection(), 0u);
    press(view->searchField(), Qt::Key_Up);
    // Copied before Return is pressed, because inserting closes the panel and the view with its
    // model is deleted.
    const auto chosen = view->model().commands()[1].commandTemplate;
    QPointer<LibraryPanelView> watched = view;
    press(view->searchField(), Qt::Key_Return);
    // The insertion is complete when the key press returns, while the deletion of the view needs
    // the event loop and is therefore waited for.
    EXPECT_EQ(inserted, (std::vector<std::string>{chosen}));
    EXPECT_TRUE(spinUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(panel.panel(), nullptr);
}

TEST_F(LibraryPanelTest, FillInAndEditorThroughTheKeyboard) {
    // The first field offers choices and starts with the first one, staging; the exclamation mark
    // makes the second a secret, which the preview must not show.
    store->save(savedCommand("deploy", "deploy {{env|staging|production}} --token {{!token}}"));
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    press(view->searchField(), Qt::Key_Return);
    ASSERT_NE(view->fillInForm(), nullptr);
    auto* token = view->fillInForm()->findChild<QLineEdit*>(QStringLiteral("libraryField_token"));
    ASSERT_NE(token, nullptr);
    QTest::keyClicks(token, "hunter2");
    auto* preview = view->fillInForm()->findChild<QLabel*>(QStringLiteral("libraryFillPreview"));
    // Six bullets stand for seven typed characters, so the mask does not give away the length of
    // the secret.
    EXPECT_EQ(preview->text(), QStringLiteral("deploy staging --token ••••••"));
    EXPECT_NE(view->fillInForm()->findChild<QLabel*>(QStringLiteral("librarySecretNotice")),
              nullptr);
    keep(view, "library-fill-in");
    // Escape in a field leaves only the fill-in: the panel stays open, nothing is inserted, and
    // the next shortcut can be sent to the search field.
    press(token, Qt::Key_Escape);
    EXPECT_FALSE(view->model().filling());
    EXPECT_TRUE(inserted.empty());

    press(view->searchField(), Qt::Key_N, command);
    ASSERT_NE(view->editor(), nullptr);
    auto* save = view->editor()->findChild<QPushButton*>(QStringLiteral("libraryEditorSave"));
    // A new command cannot be saved while its template is empty. A template alone is enough, as
    // the button turns on below with the title still blank.
    EXPECT_FALSE(save->isEnabled());
    auto* templateField =
        view->editor()->findChild<QPlainTextEdit*>(QStringLiteral("libraryEditorTemplate"));
    templateField->setFocus();
    QTest::keyClicks(templateField, "echo saved");
    EXPECT_TRUE(save->isEnabled());
    // A title of fillers is refused where it is typed: Save goes grey and the sentence says why.
    auto* title = view->editor()->findChild<QLineEdit*>(QStringLiteral("libraryEditorTitle"));
    auto* problem = view->editor()->findChild<QLabel*>(QStringLiteral("libraryEditorTitleProblem"));
    ASSERT_NE(problem, nullptr);
    // isVisibleTo() tells whether the label would show if the editor did, so the answer does not
    // depend on the state of the windows around it.
    EXPECT_FALSE(problem->isVisibleTo(view->editor()));
    // Typed as an input method hands them in: key events carrying text and no key.
    for (int times = 0; times < 2; ++times) {
        QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\u3164"));
        QApplication::sendEvent(title, &typed);
    }
    EXPECT_EQ(title->text(), QString::fromUtf8("\u3164\u3164"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(problem->isVisibleTo(view->editor()));
    // The refused characters are invisible, so the sentence spells each one out as a bracketed
    // code point, two for the two typed.
    EXPECT_TRUE(problem->text().contains(QString::fromUtf8("\u27E6U+3164\u27E7\u27E6U+3164\u27E7")))
        << problem->text().toStdString();
    // The keyboard way of saving must respect the same refusal as the grey button: the editor
    // stays open and nothing is stored.
    press(title, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(view->model().editing());
    // An empty title is allowed, unlike one made of fillers, so clearing the field brings Save
    // back and hides the sentence.
    title->selectAll();
    QTest::keyClick(title, Qt::Key_Backspace);
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(view->editor()));
    auto* tags = view->editor()->findChild<QLineEdit*>(QStringLiteral("libraryEditorTags"));
    // Tags are split at commas, trimmed, and dropped when empty: ",a,, b ," leaves "a" and "b".
    QTest::keyClicks(tags, ",a,, b ,");
    press(tags, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(view->model().editing());
    ASSERT_EQ(store->commands().size(), 2u);
    // With no title given, the saved command is named after its template. It stands second, behind
    // the deploy command saved at the start, and saving inserts nothing into the pane.
    EXPECT_EQ(store->commands()[1].title, "echo saved");
    EXPECT_EQ(store->commands()[1].tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(inserted.empty());
}

TEST_F(LibraryPanelTest, HistoryTabListsTheStoredHistory) {
    // Three entries with rising start times: the middle one failed with code 2 and the last one
    // ran on another host, so that each variant of the row text appears.
    for (int i = 0; i < 3; ++i) {
        HistoryEntry entry;
        entry.command = "make step" + std::to_string(i);
        entry.exitCode = i == 1 ? 2 : 0;
        entry.duration = 0.5 * (i + 1);
        entry.startedAt = 700'000'000 + i;
        if (i == 2) entry.host = "build-host";
        stored.push_back(entry);
    }
    auto* view = open("showHistory:");
    ASSERT_NE(view, nullptr);
    // The history reaches the model some time after the panel opens; until then stored() has no
    // value, which is different from an empty history.
    ASSERT_TRUE(spinUntil([&] { return view->model().stored().has_value(); }));
    ASSERT_EQ(view->model().historyItems().size(), 3u);
    // The newest entry comes first, so step2, the last one added, is row 0 and step1 is row 1.
    EXPECT_EQ(view->model().historyItems().front().command, "make step2");
    keep(view, "library-history");
    // Reads the text given to screen readers. It puts outcome, command and host into words, which
    // a row may otherwise show by colour or symbol alone.
    const auto spoken = [&](int row) {
        auto* rows = view->historyList()->model();
        return rows->data(rows->index(row, 0), Qt::AccessibleTextRole).toString();
    };
    EXPECT_EQ(spoken(0), QStringLiteral("Succeeded, make step2, On build-host"));
    EXPECT_EQ(spoken(1), QStringLiteral("Failed with code 2, make step1"));
    // One Down from the initial row 0 selects row 1, so Return inserts step1, even though that
    // command failed.
    press(view->searchField(), Qt::Key_Down);
    press(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(inserted, (std::vector<std::string>{"make step1"}));
}

TEST_F(LibraryPanelTest, UnreadableLibraryShowsTheAlertAndStaysUsable) {
    // A directory under the library's file name cannot be read as a file, whatever rights the test
    // runs with, so the failure does not depend on permissions.
    fs::create_directory(folder / "broken.json");
    store = std::make_shared<OmbryLibrary::CommandStore>(folder / "broken.json", false);
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->failureAlert()->isVisible());
    EXPECT_TRUE(view->emptyMessage()->isVisible());
    // The quotes are empty because no search has been typed: the list is empty from the failed
    // load, not from a query.
    EXPECT_EQ(view->emptyMessage()->text(), QStringLiteral("No saved command matches “”."));
    keep(view, "library-unreadable");
    auto* ok = view->failureAlert()->findChild<QPushButton*>(QStringLiteral("libraryFailureOK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(view->failureAlert()->isVisible());
    // Once the alert is dismissed the shortcuts must work again, shown here by moving to another
    // tab.
    press(view->searchField(), Qt::Key_3, command);
    EXPECT_EQ(view->model().tab(), LibraryTab::shortcuts);
}

TEST_F(LibraryPanelTest, ThePaneClosingUnderneathLeavesThePanelSafe) {
    store->save(savedCommand("list", "ls"));
    // Two panes are needed so that the window and its tab survive when the pane the panel was
    // opened for is closed.
    window->content()->splitFocusedPane(LayoutAxis::horizontal);
    ASSERT_EQ(window->content()->panes().size(), 2u);
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    PaneView* origin = window->content()->focused();
    window->content()->closePane(origin);
    ASSERT_TRUE(spinUntil([&] { return window->content()->panes().size() == 1; }));
    // Both outcomes are accepted: the panel may have closed with its pane or still be open. If it
    // is open, Return must insert nothing, as the pane it was meant for is gone.
    if (auto* still = panel.panel()) {
        press(still->searchField(), Qt::Key_Return);
        EXPECT_TRUE(inserted.empty());
    }
}

TEST_F(LibraryPanelTest, EscapeChainEndsByGivingThePaneItsFocusBack) {
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    QTest::keyClicks(view->searchField(), "abc");
    // Escape works in steps: with a query present it only clears the search, in the model and in
    // the field, and only the next press closes the panel.
    press(view->searchField(), Qt::Key_Escape);
    EXPECT_EQ(view->model().query(), "");
    EXPECT_EQ(view->searchField()->text(), QString());
    QPointer<LibraryPanelView> watched = view;
    press(view->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return watched.isNull(); }));
    // Closing has to hand the focus back to the terminal surface, or the user's next keys would go
    // nowhere.
    EXPECT_TRUE(spinUntil([&] { return window->content()->focused()->surfaceHasFocus(); }));
}

TEST_F(LibraryPanelTest, AHugeTemplateIsEditedFilledAndSaved) {
    std::string huge = "echo {{word}} ";
    // Adds 65536 characters behind the one field, so that editing, saving and filling all handle a
    // template far longer than any line on screen.
    huge.append(64 * 1024, 'x');
    store->save(savedCommand("huge", huge));
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    press(view->searchField(), Qt::Key_E, command);
    ASSERT_NE(view->editor(), nullptr);
    auto* title = view->editor()->findChild<QLineEdit*>(QStringLiteral("libraryEditorTitle"));
    // The typed text is added at the end of the existing title, which gives "huge edited".
    QTest::keyClicks(title, " edited");
    QTest::mouseClick(view->editor()->findChild<QPushButton*>(QStringLiteral("libraryEditorSave")),
                      Qt::LeftButton);
    EXPECT_FALSE(view->model().editing());
    // Still one command: saving an edit replaces the stored one, and the long template comes back
    // unchanged to the last character.
    ASSERT_EQ(store->commands().size(), 1u);
    EXPECT_EQ(store->commands()[0].title, "huge edited");
    EXPECT_EQ(store->commands()[0].commandTemplate, huge);
    press(view->searchField(), Qt::Key_Return);
    ASSERT_NE(view->fillInForm(), nullptr);
    auto* word = view->fillInForm()->findChild<QLineEdit*>(QStringLiteral("libraryField_word"));
    QTest::keyClicks(word, "hi");
    press(word, Qt::Key_Return);
    ASSERT_EQ(inserted.size(), 1u);
    // The placeholder {{word}} has eight characters and "hi" two, so the result is six shorter
    // than the template. The first nine characters cover the filled word and the first x behind
    // it.
    EXPECT_EQ(inserted[0].size(), huge.size() - 6);
    EXPECT_EQ(inserted[0].substr(0, 9), "echo hi x");
}

TEST_F(LibraryPanelTest, FocusLeavingThePanelClosesItExceptWhileChoosingAPath) {
    store->save(savedCommand("copy", "cp {{@from}} ."));
    auto* view = open("showCommands:");
    ASSERT_NE(view, nullptr);
    press(view->searchField(), Qt::Key_Return);
    ASSERT_NE(view->fillInForm(), nullptr);
    QWidget* surface = window->content()->focused()->surface();
    // Takes the focus away from within the chooser call, the very thing that closes the panel
    // otherwise, and then returns a path below the home folder with a space in its name.
    panel.runChooser = [&](const std::optional<std::string>&) {
        // A modal chooser takes the focus away meanwhile.
        surface->setFocus();
        QApplication::processEvents();
        return std::optional<std::string>(QDir::homePath().toStdString() + "/My Files");
    };
    QTest::mouseClick(
        view->fillInForm()->findChild<QPushButton*>(QStringLiteral("libraryChoose_from")),
        Qt::LeftButton);
    ASSERT_EQ(panel.panel(), view);
    // The home folder is shortened to ~, and in the command only the part after it is quoted: a
    // shell would not expand a tilde inside quotes.
    EXPECT_EQ(view->model().fieldValues().at("from"), "~/My Files");
    EXPECT_EQ(view->model().fillPreview(), "cp ~/'My Files' .");

    QPointer<LibraryPanelView> watched = view;
    // The same change of focus as in the chooser, but now with no chooser running, so this time
    // the panel closes, and without inserting the half-finished command.
    surface->setFocus();
    EXPECT_TRUE(spinUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(inserted.empty());
}

TEST_F(LibraryPanelTest, PhraseEditorRefusesUnknownPhrasesAndAppliesKnownOnes) {
    // One successful and one failed entry, both started a minute ago, so that only the exit code
    // can separate them.
    for (int i = 0; i < 2; ++i) {
        HistoryEntry entry;
        entry.command = i == 0 ? "true" : "false";
        entry.exitCode = i;
        entry.startedAt = OmbryLibrary::HistoryEntry::fromUnix(
            static_cast<double>(QDateTime::currentSecsSinceEpoch()) - 60);
        stored.push_back(entry);
    }
    auto* view = open("showHistory:");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([&] { return view->model().historyItems().size() == 2; }));
    QTest::mouseClick(view->findChild<QToolButton*>(QStringLiteral("libraryPhraseButton")),
                      Qt::LeftButton);
    auto* phrase = view->findChild<QLineEdit*>(QStringLiteral("libraryPhrase"));
    ASSERT_TRUE(spinUntil([&] { return phrase->hasFocus(); }));
    auto* invalid = view->findChild<QLabel*>(QStringLiteral("libraryPhraseInvalid"));
    press(phrase, Qt::Key_Return);  // empty: nothing happens
    EXPECT_FALSE(invalid->isVisible());
    // The misspelt last word makes the phrase unknown. It is refused as a whole: the notice
    // appears, the phrase editor stays open, and the list keeps both entries instead of applying
    // "failed" alone.
    QTest::keyClicks(phrase, "failed commands tomorow");
    press(phrase, Qt::Key_Return);
    EXPECT_TRUE(invalid->isVisible());
    EXPECT_TRUE(view->model().showsHistoryPhrase());
    EXPECT_EQ(view->model().historyItems().size(), 2u);
    phrase->clear();
    // Typing again hides the notice before Return is pressed, so it does not linger over a phrase
    // that has not been judged yet.
    QTest::keyClicks(phrase, "failed commands today");
    EXPECT_FALSE(invalid->isVisible());
    press(phrase, Qt::Key_Return);
    EXPECT_FALSE(view->model().showsHistoryPhrase());
    // Of the two entries only "false", with exit code 1, counts as failed. Applying the phrase
    // also closes its editor and returns the focus to the search field.
    ASSERT_EQ(view->model().historyItems().size(), 1u);
    EXPECT_EQ(view->model().historyItems()[0].command, "false");
    EXPECT_TRUE(view->searchField()->hasFocus());
}

// The pane menu's Save Last Command goes into the shared library; an unreadable library is a
// failed save, not a lost command.
TEST_F(LibraryPanelTest, SaveLastCommandGoesIntoTheSharedLibrary) {
    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    CommandEditorPanel editor{panes};
    PaneEffects effects;
    // The effect gets a function and not the store itself, and answers whether the command was
    // saved, so the caller can tell success from failure.
    installPromptEntry(effects, editor, [this] { return store; });
    ASSERT_TRUE(effects.saveToLibrary);
    EXPECT_TRUE(effects.saveToLibrary(savedCommand("list", "ls -la")));
    ASSERT_EQ(store->commands().size(), 1u);
    EXPECT_EQ(store->commands().front().commandTemplate, "ls -la");
    // Installing again replaces the effect. A null store now stands for a library that could not
    // be opened, and the effect must answer false instead of using the pointer.
    installPromptEntry(effects, editor,
                       [] { return std::shared_ptr<OmbryLibrary::CommandStore>(); });
    EXPECT_FALSE(effects.saveToLibrary(savedCommand("pwd", "pwd")));
}

}  // namespace
}  // namespace Ombry
