/*
 * Drives an AppDelegate by hand through launch, activation, quit, menu actions and tab handling,
 * with services that write a log instead of doing the work. The fixture gives the delegate
 * ownership of those services and keeps a raw pointer to them, so a test can set what they answer
 * and reply to a held question. Two records are compared: the delegate's own steps() and the log
 * the services fill. Work that the delegate leaves for a later turn shows up only after a test
 * spins the event loop. Windows opened by a test stay registered with the delegate until they are
 * closed, which the teardown does for those left over.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "app/entry/AppDelegate.h"
#include "app/profile/AppDefaults.h"
#include "app/tabgroup/TabGroupWindow.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/support/BashPane.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindow.h"

using namespace Ombry;
using Ombry::Testing::spinUntil;

namespace {

// Records every service step in the order the delegate asks for it.
class RecordingServices final : public AppServices {
  public:
    // The log is borrowed: the caller's vector must outlive this object, since each noted step
    // writes through the pointer.
    explicit RecordingServices(std::vector<std::string>* log) : log_(log) {}
    // Kept as a pointer and not logged, so the expected service lists start with "configuration".
    void launchedBy(AppDelegate& delegate) override { launcher = &delegate; }
    void startConfiguration() override { note("configuration"); }
    AppConfiguration* configuration() override { return nullptr; }
    void startHistory() override { note("history"); }
    void startEditorServer() override { note("editorServer"); }
    void installMainMenu() override { note("mainMenu"); }
    void startMenuBarActivity() override { note("menuBarActivity"); }
    void installSecureInputObservers() override { note("secureInput"); }
    SecureKeyboardEntry* secureKeyboardEntry() override { return nullptr; }
    AIAnswerPanels* aiAnswerPanels() override { return nullptr; }
    void enableQuickTerminalHotKey() override { note("hotKey"); }
    void installShortcutsOverlay() override { note("shortcutsOverlay"); }
    void registerFinderService() override { note("finderService"); }
    // The flag becomes part of the entry, so a forced reload and a plain one compare as different
    // steps: the launch logs "highlights(force)", becoming active logs "highlights".
    void reloadHighlights(bool force) override { note(force ? "highlights(force)" : "highlights"); }
    void finishHotKeyActivation() override { note("finishHotKeyActivation"); }
    // The reply is stored, not called, which leaves the question open until a test answers it. A
    // further question overwrites a reply still stored here.
    void confirmTermination(std::function<void(bool)> reply) override {
        note("confirmTermination");
        pendingReply = std::move(reply);
    }
    bool quickTerminalExists() const override { return quickTerminal; }
    EditorWindowServices editorWindows() override { return {}; }
    const AppHighlights* highlights() const override { return nullptr; }
    std::shared_ptr<const PaneEffects> paneEffects() const override { return nullptr; }
    const TermMux::SessionServices* sessionServices() const override { return nullptr; }
    ApplicationHistoryFeed* history() override { return nullptr; }
    std::shared_ptr<const CommandStoreLoader> commandLibrary() const override { return nullptr; }
    std::shared_ptr<const TerminalMCPSecureState> secureState() const override { return nullptr; }
    SharedLocalModel* localModel() override { return nullptr; }
    LibraryPanel* libraryPanel() override { return nullptr; }
    RecentClosedTab* recentClosedTab() override { return nullptr; }
    LayoutsPanel* layoutsPanel() override { return nullptr; }
    void setWindowRegistry(TerminalWindowRegistry&) override {}
    TailnetPanel* tailnetPanel() override { return nullptr; }
    void openAgentProposalWindow() override { note("openAgentProposalWindow"); }
    void reviewAgentProposal() override { note("reviewAgentProposal"); }
    bool takeHandoffURLs(const QStringList&) override { return false; }
    std::vector<WindowMenuActions*> windowMenuActions() override { return {}; }
    PaneDragStarter paneDragStarter() override { return {}; }
    DisplayAccessibility displayAccessibility() override { return {}; }
    EditorWindows* textEditors() override { return nullptr; }
    TermMux::Workspace& workspace() override { return workspace_; }
    TabServices& tabServices() override { return Ombry::Testing::testTabServices(); }
    void unregisterHotKey() override { note("unregisterHotKey"); }
    void closeQuickTerminal() override { note("closeQuickTerminal"); }
    void revokeAgentGrants() override { note("revokeAgentGrants"); }
    void stopAgentBroker() override { note("stopAgentBroker"); }
    void flushEditorRecovery() override { note("flushEditorRecovery"); }
    void stopEditorServer() override { note("stopEditorServer"); }
    void stopHistory() override { note("stopHistory"); }

    // What quickTerminalExists() answers. While it is true the delegate must not end the program
    // with its last window; once it is false, it must.
    bool quickTerminal = false;
    // Empty until confirmTermination() was asked, so it also tells a test whether a question
    // arrived.
    std::function<void(bool)> pendingReply;
    AppDelegate* launcher = nullptr;  // the delegate handed in by the launch

  private:
    void note(const char* step) { log_->push_back(step); }
    std::vector<std::string>* log_;
    // Built over the same tab services that tabServices() returns, so the delegate's workspace and
    // its tabs share one set.
    TermMux::Workspace workspace_{Ombry::qtMainThreadPost(), &Ombry::Testing::testTabServices()};
};

// Member order matters: members are destroyed in reverse, so the delegate and the services it owns
// go before serviceLog, which those services write into.
struct DelegateFixture : ::testing::Test {
    void SetUp() override {
        Ombry::Testing::qtApp();
        Ombry::Testing::useBashPanes();
        auto owned = std::make_unique<RecordingServices>(&serviceLog);
        // Taken before the move, as `owned` is null afterwards. The pointer is good only as long
        // as the delegate lives.
        services = owned.get();
        delegate = std::make_unique<AppDelegate>(std::move(owned));
    }
    void TearDown() override {
        // Walks a copy of the list, because closing a window takes it out of the delegate's own
        // list and would disturb a loop over that.
        for (auto* window : std::vector<TerminalWindow*>(delegate->windows())) window->close();
        Ombry::Testing::spinFor(std::chrono::milliseconds(50));
    }
    std::vector<std::string> serviceLog;
    RecordingServices* services = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

// The launch runs up to the first window (the editor server before it: the first pane's shell
// names its socket); the file manager's service and the history start only once that window was
// exposed (its first frame painted), in a later turn.
TEST_F(DelegateFixture, LaunchAndShutDownRunInOrder) {
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(services->launcher, delegate.get());
    // Eleven steps against seven service entries: "shared", "registerDefaults", "firstWindow" and
    // "activate" are the delegate's own and reach no service. "hotKey" is in neither list, since
    // its default is not set here.
    const std::vector<std::string> beforeFirstFrame{
        "shared",      "registerDefaults", "configuration", "editorServer",
        "mainMenu",    "menuBarActivity",  "secureInput",   "shortcutsOverlay",
        "firstWindow", "highlights",       "activate"};
    EXPECT_EQ(delegate->steps(), beforeFirstFrame);
    EXPECT_EQ(serviceLog, (std::vector<std::string>{"configuration", "editorServer", "mainMenu",
                                                    "menuBarActivity", "secureInput",
                                                    "shortcutsOverlay", "highlights(force)"}));
    ASSERT_FALSE(delegate->windows().empty());
    QWidget* shown = delegate->windows().front()->content()->window();
    // The wait ends once a twelfth step is there, yet thirteen are expected right after it, so the
    // two late steps have to run together and not in separate turns.
    ASSERT_TRUE(spinUntil([&] { return delegate->steps().size() > beforeFirstFrame.size(); }));
    // A widget has no window handle before its native window exists, hence the null test first.
    EXPECT_TRUE(shown->windowHandle() && shown->windowHandle()->isExposed())
        << "the last steps ran before the window was exposed";
    auto afterFirstFrame = beforeFirstFrame;
    afterFirstFrame.insert(afterFirstFrame.end(), {"finderService", "history"});
    EXPECT_EQ(delegate->steps(), afterFirstFrame);
    EXPECT_EQ(std::vector<std::string>(serviceLog.end() - 2, serviceLog.end()),
              (std::vector<std::string>{"finderService", "history"}));

    // The first window: 960 × 600 of content, centred, titled "Ombry", registered.
    ASSERT_EQ(delegate->windows().size(), 1u);
    TerminalWindow* window = delegate->windows().front();
    EXPECT_EQ(window->title(), "Ombry");
    EXPECT_EQ(window->content()->size(), QSize(960, 600));
    QRect available = window->tabGroup()->screen()->availableGeometry();
    // Only the horizontal centre is compared. QRect::center() works in whole pixels, so a
    // difference of up to 2 is accepted.
    EXPECT_LE(std::abs(window->tabGroup()->frameGeometry().center().x() - available.center().x()),
              2);

    serviceLog.clear();
    delegate->applicationDidBecomeActive();
    EXPECT_EQ(serviceLog, (std::vector<std::string>{"finishHotKeyActivation", "highlights"}));

    // Termination waits for the editor's answer.
    bool answered = false, answer = false;
    // Two flags are needed because a refusal is also false: `answered` tells "no reply yet" from
    // "replied no".
    delegate->applicationShouldTerminate([&](bool yes) {
        answered = true;
        answer = yes;
    });
    EXPECT_FALSE(answered);
    services->pendingReply(false);
    EXPECT_TRUE(answered);
    EXPECT_FALSE(answer);

    serviceLog.clear();
    // Set before the shutdown call, whose expected list includes "closeQuickTerminal".
    services->quickTerminal = true;
    delegate->applicationWillTerminate();
    EXPECT_EQ(serviceLog,
              (std::vector<std::string>{"unregisterHotKey", "closeQuickTerminal",
                                        "revokeAgentGrants", "stopAgentBroker",
                                        "flushEditorRecovery", "stopEditorServer", "stopHistory"}));
    EXPECT_FALSE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    services->quickTerminal = false;
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
}

TEST_F(DelegateFixture, HotKeyOnlyWhenTheDefaultIsOn) {
    // Must be set before the launch, which is when the default is read.
    AppDefaults::shared().set("quickTerminal.globalShortcut", true);
    delegate->applicationDidFinishLaunching();
    // The defaults are shared by the whole process. Left on, this value would add "hotKey" to a
    // later launch and break the exact lists compared in the launch test.
    AppDefaults::shared().remove("quickTerminal.globalShortcut");
    EXPECT_NE(std::find(serviceLog.begin(), serviceLog.end(), "hotKey"), serviceLog.end());
}

// The agent proposal window's menu actions are the delegate's, carried out by the services.
TEST_F(DelegateFixture, AgentProposalActionsReachTheServices) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"newAgentProposalWindow:", "openAgentProposalWindow"},
        {"reviewAgentProposal:", "reviewAgentProposal"},
    };
    for (const auto& [action, step] : cases) {
        SCOPED_TRACE(action);
        // Cleared for each case, so the one-entry comparison also proves that the action caused no
        // other step.
        serviceLog.clear();
        ASSERT_TRUE(delegate->respondsTo(action));
        delegate->perform(action, 0);
        EXPECT_EQ(serviceLog, std::vector<std::string>{step});
    }
}

TEST_F(DelegateFixture, WithoutPanesNoWindowOpens) {
    Ombry::Testing::failPaneViews(TabContentView::Failure::Case::rendererUnavailable);
    // Queued before the call because a modal box would keep openNewWindow() from returning. The
    // timer fires inside the box's own event loop after 200 ms and closes it; with no box open it
    // does nothing.
    QTimer::singleShot(200, [] {
        if (auto* box = QApplication::activeModalWidget()) box->close();
    });
    EXPECT_FALSE(delegate->openNewWindow());
    EXPECT_TRUE(delegate->windows().empty());
}

TEST_F(DelegateFixture, TabsJoinAfterTheCurrentOneAndInheritLocalDirectories) {
    delegate->applicationDidFinishLaunching();
    TerminalWindow* first = delegate->windows().front();
    ASSERT_TRUE(
        spinUntil([&] { return TerminalWindow::keyTerminalWindow(*first->workspace()) == first; }));
    first->newWindowForTab();
    ASSERT_EQ(delegate->windows().size(), 2u);
    TerminalWindow* second = delegate->windows().back();
    // Makes the first tab current again before the next one is made from it. The group then reads
    // first, third, second, while windows() keeps the order of creation, which is why back() gives
    // the newest tab each time.
    first->tabGroup()->select(first);
    first->newWindowForTab();
    TerminalWindow* third = delegate->windows().back();
    // [first, third, second]: each new tab joins right after the tab it was made from.
    EXPECT_EQ(first->tabbedWindows(), (QList<TabbedWindow*>{first, third, second}));

    // A local pane's reported folder is inherited; a remote pane's never.
    Ombry::Testing::bashOf(first->content()->focused()).directory = "/usr";
    first->tabGroup()->select(first);
    first->newWindowForTab();
    TerminalWindow* fourth = delegate->windows().back();
    EXPECT_EQ(Ombry::Testing::bashOf(fourth->content()->focused()).currentDirectory(), "/usr");
    // Only the target changes here; the folder is still "/usr" from the step above. The fifth
    // tab's missing directory therefore comes from the pane being remote, and the tab does not
    // take over the remote target either.
    Ombry::Testing::bashOf(first->content()->focused()).target =
        SSHTarget{"host", std::nullopt, std::nullopt, std::nullopt};
    first->newWindowForTab();
    TerminalWindow* fifth = delegate->windows().back();
    EXPECT_EQ(Ombry::Testing::bashOf(fifth->content()->focused()).currentDirectory(), std::nullopt);
    EXPECT_FALSE(Ombry::Testing::bashOf(fifth->content()->focused()).remote());
    fourth->close();
    fifth->close();

    // Always on top floats the whole group, and new tabs take the level.
    first->toggleAlwaysOnTop();
    for (auto* w : first->tabbedWindows()) EXPECT_EQ(w->level(), TabbedWindow::floatingLevel);
    // Toggled from another tab than the one that raised the group: the level belongs to the group,
    // so the second toggle lowers all its tabs instead of raising one.
    second->toggleAlwaysOnTop();
    for (auto* w : first->tabbedWindows()) EXPECT_EQ(w->level(), TabbedWindow::normalLevel);

    // Closing a tab by the user ends its panes' programs and unregisters it.
    auto& session = Ombry::Testing::bashOf(third->content()->focused());
    third->performClose();
    EXPECT_TRUE(session.terminated);
    // The fourth and fifth tabs left the list through close(), the third through performClose(),
    // so both ways of closing must unregister a window.
    EXPECT_EQ(delegate->windows(), (std::vector<TerminalWindow*>{first, second}));
}

// Quit asks once: a second Quit while the first waits for the answer asks nothing more, and a
// cancelled answer leaves the next Quit free to ask again. No event loop runs here, so a yes
// would end none: only the questions are counted.
TEST_F(DelegateFixture, QuitWhileTheQuestionIsOpenAsksOnce) {
    // Counts one kind of entry and ignores the rest of the log, so other steps would not disturb
    // the numbers.
    const auto asked = [&] {
        return std::count(serviceLog.begin(), serviceLog.end(), std::string("confirmTermination"));
    };
    delegate->perform("terminate:", 0);
    delegate->perform("terminate:", 0);
    EXPECT_EQ(asked(), 1);
    ASSERT_TRUE(services->pendingReply);
    // Empties the stored reply before calling it, so a question asked from within the call would
    // not be lost and no reply can be used twice. The count goes from 1 after two quits to 2 after
    // this refusal and a third quit.
    std::exchange(services->pendingReply, nullptr)(false);
    delegate->perform("terminate:", 0);
    EXPECT_EQ(asked(), 2);
    // Answers the second question too, so the test ends with none open.
    std::exchange(services->pendingReply, nullptr)(false);
}

// A quit agreed while no event loop runs (a test driving the delegate by hand) ends nothing:
// ending the loop then would make every later modal loop (a menu, a chooser) return at once.
TEST_F(DelegateFixture, AQuitWithNoEventLoopRunningLeavesLaterLoopsWorking) {
    delegate->perform("terminate:", 0);
    ASSERT_TRUE(services->pendingReply);
    std::exchange(services->pendingReply, nullptr)(true);
    QEventLoop loop;
    // The timer is queued first and fires once the loop runs. The 7 marks an exit made by this
    // timer: a loop that was ended by something else would not return it.
    QTimer::singleShot(0, &loop, [&] { loop.exit(7); });
    EXPECT_EQ(loop.exec(), 7);
}
