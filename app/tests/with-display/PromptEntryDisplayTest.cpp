// The ways into the prompt over a real integrated bash in a key terminal window: command
// hand-off URLs delivered by gdbus on a bus of the test's own reach the review sheet and are
// inserted without running, or refused with their sentences; the palette inserts a library
// command without Return.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "OmbryLibrary/library/CommandStore.h"
#include "OmbryLibrary/library/LibraryView.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "app/desktop/ApplicationService.h"
#include "app/library/CommandHandoffReview.h"
#include "app/menu/MainMenu.h"
#include "app/palette/ActionPalette.h"
#include "app/pane/PaneSurfaceView.h"
#include "app/session/OmbrySession.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/AllTerminalWindows.h"
#include "app/tests/support/ApplicationServiceCall.h"
#include "app/tests/support/EnginePane.h"
#include "app/tests/support/PaneScreen.h"
#include "app/tests/support/PrivateBus.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/ScreenPictures.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"
#include "app/window/TerminalWindowPanes.h"
#include "pty/process/PTYProcess.h"

namespace Ombry {
namespace {

namespace fs = std::filesystem;
using Testing::spinUntil;
using Testing::viewportOf;
using Testing::viewportShows;
using Texts = CommandHandoffReview::Texts;

// Starts an integrated bash in a temporary home and shows it in a terminal window. The tests begin
// once the shell is at its prompt, the window is key and the surface was given the focus, because
// the hand-off review is offered only on a pane in that state.
struct PromptEntryBashTest : ::testing::Test {
    void SetUp() override {
        Testing::qtApp();
        const std::string homeFolder = home.path().toStdString();
        // The pane builder has to be installed before the tab is opened below, since opening
        // builds the first pane. The lambda holds its own copy of the path, so it may be called
        // after SetUp has returned.
        Ombry::Testing::useLaunchedPanes(
            [homeFolder] { return Testing::integratedBashContext(homeFolder); },
            Testing::surfaceViews());
        PaneLaunchRequest request;
        request.directory = homeFolder;
        auto* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                         Ombry::Testing::testWorkspace(), request, {900, 480});
        window = TerminalWindow::make(tab, {900, 480});
        window->makeKeyAndOrderFront();
        pane = tab->focused();
        // Starting bash with its integration can be slow, hence the longer limit. The focus is
        // given last, once the window is key.
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
        ASSERT_TRUE(spinUntil([&] { return window->isKeyWindow(); }));
        pane->focusSurface();
    }
    void TearDown() override {
        // Closes the windows found at this point, including ones a test opened besides its own,
        // then runs the event loop briefly so that work queued by closing is done before the
        // fixture's members go.
        for (auto* each : Ombry::Testing::allTerminalWindows()) each->close();
        Testing::spinFor(std::chrono::milliseconds(50));
    }
    // Sends real key events to the surface, so the text takes the same path as a person's typing.
    // With an empty text only Return is sent, which runs whatever already stands at the prompt.
    void typeLine(const std::string& text) {
        pane->focusSurface();
        QTest::keyClicks(pane->surface(), QString::fromStdString(text));
        QTest::keyClick(pane->surface(), Qt::Key_Return);
    }
    // Null when no sheet is attached and also when the attached one is not a message box, so the
    // tests can wait on it for both appearance and disappearance.
    QMessageBox* sheet() const { return qobject_cast<QMessageBox*>(window->attachedSheet()); }

    QTemporaryDir home;
    TerminalWindow* window = nullptr;
    PaneView* pane = nullptr;
};

// Offers two ways in: open() sends URLs over the private bus and so covers parsing and refusal,
// while review() starts at the presenter with a chosen window. Both use the same panes, secure
// state and modal runner.
struct HandoffTest : PromptEntryBashTest {
    void SetUp() override {
        // A failed ASSERT in the base SetUp returns only from that function. The lines below still
        // run, so TearDown finds a connection to unregister from.
        PromptEntryBashTest::SetUp();
        connection = std::make_unique<QDBusConnection>(bus.connect());
        ASSERT_TRUE(service.registerOn(*connection));
    }
    void TearDown() override {
        // The service leaves the bus before the base closes the windows, so no further call can be
        // delivered to it while they go.
        connection->unregisterObject(ApplicationService::objectPath(ApplicationService::busName()));
        connection->unregisterService(ApplicationService::busName());
        PromptEntryBashTest::TearDown();
    }
    // Opens the URLs from another process, as a browser or another program would.
    void open(const QStringList& urls) {
        // Builds the text form of a string array: two URLs a and b become ['a','b']. Nothing is
        // escaped, so a URL must not hold a single quote; handoffURL() encodes one as %27.
        // Sequences such as %20 in a URL survive because arg() does not rescan the text it
        // inserts.
        QStringList quoted;
        for (const auto& url : urls) quoted << QStringLiteral("'%1'").arg(url);
        const auto [status, output] = Testing::callApplicationService(
            bus, QStringLiteral("Open"),
            {QStringLiteral("[%1]").arg(quoted.join(QLatin1Char(','))), QStringLiteral("{}")});
        // Status 0 is expected for refused URLs too: a refusal is shown to the user as a sheet and
        // is not reported as a failed call.
        ASSERT_EQ(status, 0) << output.toStdString();
    }
    // Presents the command's review on the window, as a validated hand-off does.
    void review(const std::string& command, TabbedWindow* on) {
        // Skips the bus and the URL checks. The caller picks the window, and null stands for
        // having no terminal window.
        CommandHandoffReview::presentHandoffReview(openPanes, secureState, command, on,
                                                   recordModal);
    }
    // Letters, digits and the characters - . _ ~ stay as they are and the rest is percent-encoded:
    // "echo one" ends up as command=echo%20one, and a slash as %2F.
    static QString handoffURL(const std::string& command) {
        return QStringLiteral("ombry://run?command=") +
               QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(command)));
    }
    // Needs a sheet to be up, as it is used without a check. The title must match exactly; null
    // means that no button carries it.
    QPushButton* button(const char* title) const {
        for (auto* each : sheet()->buttons())
            if (each->text() == QString::fromUtf8(title)) return qobject_cast<QPushButton*>(each);
        return nullptr;
    }

    Testing::PrivateBus bus;
    TerminalWindowPanes openPanes{Ombry::Testing::testWorkspace()};
    TerminalMCPSecureState secureState;
    QStringList modalAlerts;
    // An alert without a key window would wait for a person: recorded instead.
    CommandHandoffReview::ModalRunner recordModal = [this](QMessageBox& alert) {
        modalAlerts << alert.text();
    };
    // Members are destroyed in reverse order: the service first, then this connection, and the bus
    // after both. The panes, secure state and modal runner that the service's callback uses are
    // declared earlier as well, so they outlive it.
    std::unique_ptr<QDBusConnection> connection;
    // The hand-off takes the URLs before the folder opener, as the composition root hands it.
    ApplicationService service{openPanes,
                               [](const std::string&) { return false; },
                               {},
                               [this](const QStringList& uris) {
                                   return CommandHandoffReview::openURLs(openPanes, secureState,
                                                                         uris, recordModal);
                               }};
};

TEST_F(HandoffTest, ReviewedCommandIsInsertedWithoutRunning) {
    // The file tells whether the command ran: it must be missing after the insertion and appear
    // once Return is pressed.
    const fs::path marker = fs::path(home.path().toStdString()) / "handoff-marker";
    const std::string command = "touch " + marker.string();
    open({handoffURL(command)});
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->text(), QString::fromUtf8(Texts::reviewMessage));
    ASSERT_NE(button(Texts::insert), nullptr);
    // Cancel is the default, so a Return pressed by reflex does not insert a command that came
    // from outside.
    EXPECT_EQ(sheet()->defaultButton(), button(Texts::cancel));
    button(Texts::insert)->click();
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, " " + command); })) << viewportOf(pane);
    EXPECT_EQ(sheet(), nullptr);
    // Still waiting at the prompt: nothing ran.
    Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_TRUE(pane->model().atPrompt);
    // Return alone runs the inserted text, which proves that the whole command was standing at the
    // prompt.
    typeLine("");
    EXPECT_TRUE(spinUntil([&] { return fs::exists(marker); }));
}

TEST_F(HandoffTest, ReturnInTheSheetCancels) {
    open({handoffURL("echo cancelled-handoff")});
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    // The key goes to the sheet itself and reaches its default button. The pause further down
    // gives a wrongly inserted text time to show before its absence is checked.
    QTest::keyClick(sheet(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return sheet() == nullptr; }));
    Testing::spinFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(viewportShows(pane, "cancelled-handoff")) << viewportOf(pane);
    EXPECT_TRUE(pane->isAtEmptyLocalPrompt());
}

TEST_F(HandoffTest, RefusedURLsShowTheirSentences) {
    const QString expected = QString::fromUtf8(
        "Expected ombry://run?command=<percent-encoded command>, with one command parameter.");
    const QString controls = QString::fromUtf8(
        "External commands must be one line without control or bidirectional override "
        "characters.");
    const QString tooLong =
        QString::fromUtf8("This external command exceeds the handoff size limit.");
    // In the first two cases %0A decodes to a line break and %E2%80%AE to U+202E, the
    // right-to-left override. The five that expect the format sentence each depart from the
    // accepted form in one part: host case, user, port, fragment, or a second command parameter.
    // Two valid URLs in one call are refused by title alone, with no further information.
    const struct {
        QStringList urls;
        QString title;
        QString information;
    } cases[] = {
        {{QStringLiteral("ombry://run?command=ls%0Apwd")}, Texts::couldNotOpen, controls},
        {{QStringLiteral("ombry://run?command=ls%E2%80%AE")}, Texts::couldNotOpen, controls},
        {{QStringLiteral("ombry://run?command=curl%20-H%20%22Authorization:%20Bearer%20"
                         "abcdefghijklmnopqrstuvwxyz0123456789%22")},
         Texts::couldNotOpen,
         QString::fromUtf8("This URL appears to contain a secret. Use a command template and "
                           "enter secret values locally.")},
        {{QStringLiteral("ombry://RUN?command=ls")}, Texts::couldNotOpen, expected},
        {{QStringLiteral("ombry://me@run?command=ls")}, Texts::couldNotOpen, expected},
        {{QStringLiteral("ombry://run:1?command=ls")}, Texts::couldNotOpen, expected},
        {{QStringLiteral("ombry://run?command=ls#x")}, Texts::couldNotOpen, expected},
        {{QStringLiteral("ombry://run?command=ls&command=pwd")}, Texts::couldNotOpen, expected},
        {{QStringLiteral("ombry://run?command=") + QString(16400, QLatin1Char('x'))},
         Texts::couldNotOpen,
         tooLong},
        {{handoffURL("echo one"), handoffURL("echo two")}, Texts::oneAtATime, QString()},
    };
    // The cases share one window, so each must see its sheet gone and the window key again before
    // the next URL is opened.
    for (const auto& c : cases) {
        open(c.urls);
        ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; })) << c.urls.front().toStdString();
        EXPECT_EQ(sheet()->text(), c.title);
        EXPECT_EQ(sheet()->informativeText(), c.information) << c.urls.front().toStdString();
        sheet()->buttons().front()->click();
        ASSERT_TRUE(spinUntil([&] { return sheet() == nullptr; }));
        // Without a window manager the closed sheet leaves no window active.
        window->makeKeyAndOrderFront();
        ASSERT_TRUE(spinUntil([&] { return window->isKeyWindow(); }));
    }
    // No refusal fell back to a modal alert, so each appeared as a sheet on the key window, and
    // none left text at the prompt.
    EXPECT_TRUE(modalAlerts.isEmpty());
    EXPECT_TRUE(pane->isAtEmptyLocalPrompt());
}

TEST_F(HandoffTest, TypedTextAtThePromptGetsTheFocusToast) {
    QTest::keyClicks(pane->surface(), QStringLiteral("echo typed"));
    // The typed text must have come back from the shell before the URL is opened; until then the
    // prompt could still count as empty and the review would appear.
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, " echo typed"); }));
    open({handoffURL("echo handed")});
    ASSERT_TRUE(
        spinUntil([&] { return pane->toastText() == QString::fromUtf8(Texts::focusEmptyPrompt); }));
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(HandoffTest, PromptChangedWhileTheSheetWasUpIsUnavailable) {
    open({handoffURL("echo late")});
    ASSERT_TRUE(spinUntil([&] { return sheet() != nullptr; }));
    // The keys go straight to the surface, past the open sheet. The prompt was empty when the
    // review appeared and no longer is at Insert, so the state has to be checked again at that
    // moment.
    QTest::keyClicks(pane->surface(), QStringLiteral("typed-meanwhile"));
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, " typed-meanwhile"); }));
    button(Texts::insert)->click();
    ASSERT_TRUE(
        spinUntil([&] { return pane->toastText() == QString::fromUtf8(Texts::unavailable); }));
    EXPECT_FALSE(viewportShows(pane, "echo late")) << viewportOf(pane);
}

// Goes through the refusals in turn and ends with the accepted case. Each step puts back what it
// changed, so that only one condition stands in the way of the next review.
TEST_F(HandoffTest, TheReviewIsShownOnlyOnAReadyFocusedPane) {
    const QString focusToast = QString::fromUtf8(Texts::focusEmptyPrompt);
    // No terminal window: the alert, as a sheet on the key window or modal without one.
    review("echo none", nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet() || !modalAlerts.isEmpty(); }));
    EXPECT_EQ(sheet() ? sheet()->text() : modalAlerts.front(),
              QString::fromUtf8(Texts::selectPrompt));
    // A window that shows a sheet: nothing more.
    ASSERT_TRUE(sheet());
    // Comparing the pointer shows that the second request neither replaced the open sheet nor
    // stacked another one, and the empty toast that it was dropped silently.
    QMessageBox* shown = sheet();
    review("echo again", window);
    EXPECT_EQ(sheet(), shown);
    EXPECT_TRUE(pane->toastText().isEmpty());
    shown->buttons().front()->click();
    ASSERT_TRUE(spinUntil([&] { return sheet() == nullptr; }));
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(spinUntil([&] { return window->isKeyWindow(); }));

    // Another widget of the window has the keyboard focus.
    auto* other = new QLineEdit(window->content());
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus.
    other->show();
    other->setFocus();
    ASSERT_TRUE(spinUntil([&] { return other->hasFocus(); }));
    review("echo focus", window);
    EXPECT_EQ(pane->toastText(), focusToast);
    EXPECT_EQ(sheet(), nullptr);
    delete other;
    pane->focusSurface();
    ASSERT_TRUE(spinUntil([&] { return pane->surfaceHasFocus(); }));

    // A busy pane, then a private one.
    pane->showToast(QString());
    typeLine("sleep 30");
    ASSERT_TRUE(spinUntil([&] { return !pane->model().atPrompt; }));
    review("echo busy", window);
    EXPECT_EQ(pane->toastText(), focusToast);
    EXPECT_EQ(sheet(), nullptr);
    // An interrupt that reaches the shell, or the shell's child before it has become sleep,
    // would leave sleep running: wait until sleep itself holds the terminal.
    const auto sleepHoldsTheTerminal = [&] {
        const auto process = Testing::sessionOf(pane).process();
        const auto group = process ? process->foregroundProcessGroup() : std::nullopt;
        // No group means there is nothing to inspect yet, and a group equal to the shell's pid
        // means bash itself is in the foreground. Otherwise the group's number is also its
        // leader's pid, whose comm entry reads "sleep" only after the exec. An unreadable entry
        // leaves the name empty and the wait goes on.
        if (!group || *group == process->pid()) return false;
        std::string name;
        std::getline(std::ifstream("/proc/" + std::to_string(*group) + "/comm"), name);
        return name == "sleep";
    };
    ASSERT_TRUE(spinUntil(sleepHoldsTheTerminal));
    QTest::keyClick(pane->surface(), Qt::Key_C, Qt::ControlModifier);
    // The limit is 20 seconds against the 30 of sleep, so unless more than 10 have already passed,
    // a prompt that returns in time is due to the interrupt.
    ASSERT_TRUE(spinUntil([&] { return pane->isAtEmptyLocalPrompt(); }, std::chrono::seconds(20)));
    pane->togglePrivateSession();
    // The same sentence is expected as in the busy case, so the old toast is cleared first; left
    // standing, it would satisfy the check by itself.
    pane->showToast(QString());
    review("echo private", window);
    EXPECT_EQ(pane->toastText(), focusToast);
    EXPECT_EQ(sheet(), nullptr);
    pane->togglePrivateSession();

    // An empty local prompt with the focus: the review sheet.
    ASSERT_TRUE(spinUntil([&] { return pane->isAtEmptyLocalPrompt(); }));
    review("echo reviewed", window);
    // Checked without waiting: the sheet is already attached when the presenter returns.
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->text(), QString::fromUtf8(Texts::reviewMessage));
    Testing::keepPicture(sheet()->grab().toImage(), "command-handoff-review");
}

// Connects a palette to a menu bar, a beep counter and a command store kept in the temporary home,
// so a test sees only the commands it saved itself.
struct PaletteBashTest : PromptEntryBashTest {
    void SetUp() override {
        PromptEntryBashTest::SetUp();
        bar = MainMenu::make(false);
        palette.menuBar = [this] { return bar.get(); };
        palette.beep = [this] { ++beeps; };
        store = std::make_shared<OmbryLibrary::CommandStore>(
            fs::path(home.path().toStdString()) / "commands.json", false);
        palette.commandStore = [this] { return store; };
    }
    void TearDown() override {
        // The palette is put away while the terminal windows still exist; the base closes them
        // next.
        palette.dismiss(false);
        PromptEntryBashTest::TearDown();
    }
    std::shared_ptr<Menu> bar;
    std::shared_ptr<OmbryLibrary::CommandStore> store;
    int beeps = 0;
    // Member initialisers run before SetUp, so the qtApp() call there would come too late: Qt
    // needs its application object before the first widget is constructed.
    QApplication& application = Testing::qtApp();  // before the palette, a widget
    ActionPalette palette{Ombry::Testing::testWorkspace()};
};

TEST_F(PaletteBashTest, BangInsertsALibraryCommandWithoutReturn) {
    const fs::path marker = fs::path(home.path().toStdString()) / "palette-marker";
    store->save(OmbryLibrary::LibraryView::newCommand("make marker", "touch " + marker.string()));
    // The leading "!" picks library commands and the rest is the search text. The single saved
    // command matches, so Return acts on that row.
    palette.show(QStringLiteral("!marker"));
    ASSERT_EQ(palette.rows().size(), 1u);
    QTest::keyClick(palette.searchField(), Qt::Key_Return);
    EXPECT_FALSE(palette.isVisible());
    ASSERT_TRUE(spinUntil([&] { return viewportShows(pane, " touch " + marker.string()); }))
        << viewportOf(pane);
    Testing::spinFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(marker));
    // Inserting counts as a use even though the command has not been run.
    EXPECT_EQ(store->commands().front().useCount, 1);
    EXPECT_EQ(beeps, 0);
}

// "/" lists the folders the pane's shell visited with cd, most relevant first.
TEST_F(PaletteBashTest, SlashListsFoldersVisitedWithCd) {
    const fs::path first = fs::path(home.path().toStdString()) / "first-place";
    const fs::path second = fs::path(home.path().toStdString()) / "second-place";
    fs::create_directories(first);
    fs::create_directories(second);
    for (const auto& folder : {first, second}) {
        // The flag is still true from the last prompt. Cleared by hand, it can only become true
        // again through a new prompt, so the wait below cannot end before cd has finished.
        pane->model().atPrompt = false;
        typeLine("cd " + folder.string());
        ASSERT_TRUE(spinUntil([&] { return pane->model().atPrompt; }, std::chrono::seconds(30)));
    }
    // The history is waited for separately from the prompt flag, so that the second folder is
    // recorded before the palette reads the list.
    ASSERT_TRUE(spinUntil([&] {
        return pane->model().directoryHistory.current() == std::optional(second.string());
    })) << viewportOf(pane);
    palette.show(QStringLiteral("/place"));
    std::vector<std::string> titles;
    for (const auto& row : palette.rows()) titles.push_back(row.title);
    // Both folder names contain "place", so both must be listed; their order is not checked here.
    EXPECT_NE(std::find(titles.begin(), titles.end(), first.string()), titles.end());
    EXPECT_NE(std::find(titles.begin(), titles.end(), second.string()), titles.end());
}

}  // namespace
}  // namespace Ombry
