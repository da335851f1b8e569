// The application's menu install: every item of the main menu that names a target finds it
// registered, so no built feature's item sits disabled for want of its target.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/ManualReconnectClock.h"
#include "TermMux/workspace/PaneHostEvent.h"
#include "app/attention/AttentionCenter.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/editor/EditRequestRouting.h"
#include "app/editor/TextEditorWindow.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/ApplicationRoot.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/menu/MenuDispatcher.h"
#include "app/pane/LocalAIActions.h"
#include "app/profile/AppDefaults.h"
#include "app/remote/ReconnectBanner.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/tabs/TabContentView.h"
#include "app/tests/editor/EditorRecoveryFixture.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/RecordingWindowRegistry.h"
#include "app/tests/support/StubPaneSession.h"
#include "app/tests/support/TestPanes.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/window/MainMenuController.h"
#include "app/window/TerminalWindow.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {
namespace {

TEST(ApplicationRootTest, EveryNamedTargetOfTheMainMenuIsRegistered) {
    Testing::qtApp();
    ApplicationRoot services;
    services.installMainMenu();
    const auto& bar = services.mainMenu().bar();
    ASSERT_NE(bar, nullptr);
    int checked = 0;
    for (const auto& item : allItems(*bar)) {
        if (item->action.empty() || !item->target) continue;
        EXPECT_TRUE(MenuDispatcher::shared().hasHandler(*item))
            << item->title.toStdString() << " → " << *item->target;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The root's own targets go with it: after it, no menu item reaches a panel that is gone.
TEST(ApplicationRootTest, ItsMenuTargetsAreWithdrawnWhenItGoes) {
    Testing::qtApp();
    const std::vector<std::string> owned = {
        "AppConfiguration.Target",  "AutoFoldMenuTarget",
        "LocalModelPanel.Target",   "AppDelegate",
        "TerminalMCPActivityPanel", "SSHTmuxPreviewPanel",
        "TimelineMenu.Target",      "HistoryPrivacyPanel.Target",
        "KettrinPaneUsagePanel",    "RemoteSettingsPanel",
        "FilesPanel.Target",        "PersistentTerminalController",
        "ActionPalette.Target",     "MiratCommandImportPanel",
        "RemoteMenu.Target",        "QuickTerminalController",
        "QuickTerminalHotKey",      "RecentClosedTab",
        "MenuBarActivity",          "AppHighlights.MenuDelegate"};
    {
        ApplicationRoot root;
        root.installMainMenu();
        for (const auto& name : owned)
            EXPECT_NE(MenuDispatcher::shared().target(name), nullptr) << name;
    }
    for (const auto& name : owned)
        EXPECT_EQ(MenuDispatcher::shared().target(name), nullptr) << name;
}

// "Highlight Patterns" switches the rules the root owns and hands the pane factory: the preset
// lands in the root's file and rules, and the item shows it checked.
TEST(ApplicationRootTest, TheHighlightPatternsMenuSwitchesTheRootsOwnRules) {
    Testing::qtApp();
    ApplicationRoot root;
    root.installMainMenu();
    AppHighlights& highlights = root.appHighlights();
    // The program's own settings folder: no rules file before, none left after.
    struct RulesFileRemoved {
        std::filesystem::path file;
        ~RulesFileRemoved() { std::filesystem::remove(file); }
    } const removed{highlights.url()};
    std::filesystem::remove(highlights.url());
    std::vector<QString> alerts;
    highlights.alert = [&](const QString& message, const QString&) { alerts.push_back(message); };
    ASSERT_TRUE(highlights.reload(true));
    const auto preset = OmbryLibrary::HighlightPresets::allCases().front();
    MenuItem toggle;
    toggle.action = "togglePreset:";
    toggle.target = AppHighlights::menuTargetName;
    toggle.tag = 0;
    EXPECT_EQ(MenuDispatcher::shared().validate(toggle, nullptr).checked, false);

    ASSERT_TRUE(MenuDispatcher::shared().send(toggle, nullptr));
    ASSERT_TRUE(Testing::spinUntil([&] { return !highlights.isReloading(); }));
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(std::filesystem::exists(highlights.url()));
    const auto& on = highlights.configuration().presets;
    EXPECT_NE(std::find(on.begin(), on.end(), preset), on.end());
    EXPECT_EQ(MenuDispatcher::shared().validate(toggle, nullptr).checked, true);
}

// An editor window opened through the editor's request routing with the root's services keeps
// its drafts through the root's recovery: switching it on opens the root's store (or records
// why it cannot), and the shut-down flush waits on that same service.
TEST(ApplicationRootTest, EditorWindowsItsRequestsOpenRecoverThroughTheRootsService) {
    Testing::qtApp();
    OmbryKeychain::Testing::TestKeyring::shared();
    // The editor windows, every recovery question answered by script.
    EditorWindows editors(nullptr, std::make_unique<Testing::ScriptedRecoveryDialogs>());
    // However the test ends, its editor windows close and their draft work ends before the
    // service they were handed goes (a root's, or none).
    struct WindowsClosed {
        EditorWindows& editors;
        ApplicationRoot* root = nullptr;
        ~WindowsClosed() {
            editors.closeAllForTermination();
            if (root) root->flushEditorRecovery();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    QTemporaryDir folder;
    const std::string path = folder.path().toStdString() + "/notes.txt";
    std::ofstream(path) << "kept\n";
    {
        ApplicationRoot root;
        const WindowsClosed closed{editors, &root};
        EditorRecoveryService& recovery = root.editorRecovery();
        ASSERT_FALSE(recovery.isReady());
        ASSERT_FALSE(recovery.initializationError());
        EditRequest request;
        request.path = path;
        routeEditRequest(
            request, [](EditResponse::Result, std::optional<std::string>) {}, editors,
            root.editorWindows(), root.paneAttention(), root.openPanes());
        TextEditorWindow* window = editors.find(QString::fromStdString(path));
        ASSERT_TRUE(window);
        ASSERT_TRUE(window->recoveryToggle()->isEnabled());
        window->textView()->insertPlainText(QStringLiteral("unsaved "));
        window->recoveryToggle()->click();
        EXPECT_TRUE(window->recoveryEnabled());
        EXPECT_TRUE(Testing::spinUntil(
            [&] { return recovery.isReady() || recovery.initializationError() != nullptr; }));
        EXPECT_TRUE(Testing::spinUntil([&] {
            return window->recoveryStatus() == "encrypted recovery saved" ||
                   window->recoveryStatus().startsWith("recovery unavailable");
        })) << window->recoveryStatus().toStdString();
        editors.closeAllForTermination();
        root.flushEditorRecovery();
        EXPECT_EQ(recovery.pendingOperations(), 0);
        EXPECT_EQ(editors.openCount(), 0u);
    }
    // A window opened without the services has no recovery to switch on.
    {
        const WindowsClosed closed{editors};
        EditRequest request;
        request.path = path;
        editors.open(request, [](EditResponse::Result, std::optional<std::string>) {});
        TextEditorWindow* window = editors.find(QString::fromStdString(path));
        ASSERT_TRUE(window);
        EXPECT_FALSE(window->recoveryToggle()->isEnabled());
    }
}

// The session archive and layout overview items of the main menu go down the responder chain,
// and a terminal window kept by the root's delegate answers them with the root's window actions.
TEST(ApplicationRootTest, TheArchiveAndOverviewItemsReachTheWindowsTheRootsDelegateKeeps) {
    Testing::qtApp();
    ApplicationRoot root;
    root.installMainMenu();
    Testing::RecordingWindowRegistry windows;
    windows.menuActions = root.windowMenuActions();
    auto session = std::make_shared<Testing::StubPaneSession>();
    Ombry::Testing::useSessionPanes([session](const PaneLaunchRequest&) { return session; });
    QPointer<TerminalWindow> window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
    windows.addWindow(window);
    const std::set<std::string> windowItems = {
        "saveLastOutputArchive:", "saveReviewedTabArchive:",  "archiveReviewedTabAndClose:",
        "saveTabLayoutArchive:",  "saveWindowLayoutArchive:", "openSessionArchives:",
        "showLayoutOverview:"};
    std::set<std::string> inMenu;
    for (const auto& item : allItems(*root.mainMenu().bar())) {
        if (!windowItems.contains(item->action)) continue;
        inMenu.insert(item->action);
        EXPECT_TRUE(MenuDispatcher::shared().hasHandler(*item)) << item->action;
        EXPECT_TRUE(window->respondsTo(item->action)) << item->action;
    }
    EXPECT_EQ(inMenu, windowItems);
    window->close();
}

// A window kept with the root's pane drag starts the main menu's drag from its chrome once the
// menu is installed, and none once the root went.
TEST(ApplicationRootTest, AWindowStartsTheMainMenusPaneDragWhileTheRootLives) {
    Testing::qtApp();
    std::vector<QString> spoken;
    AccessibilityAnnouncer::observer() = [&](const Announcement& announcement) {
        spoken.push_back(announcement.sentence);
    };
    auto root = std::make_unique<ApplicationRoot>(&Testing::testWorkspace());
    Testing::RecordingWindowRegistry windows;
    windows.dragStarter = root->paneDragStarter();
    Ombry::Testing::useSessionPanes(
        [](const PaneLaunchRequest&) { return std::make_shared<Testing::StubPaneSession>(); });
    TabContentView* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                               Ombry::Testing::testWorkspace(), {}, {800, 600});
    QPointer<TerminalWindow> window = TerminalWindow::make(tab);
    windows.addWindow(window);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(Testing::spinUntil([&] { return window->isVisible(); }));
    const auto drag = [&] { window->content()->chrome().dragStarter(*tab, *tab->focused()); };

    drag();
    EXPECT_TRUE(spoken.empty());  // no menu installed yet
    root->installMainMenu();
    drag();
    ASSERT_EQ(spoken.size(), 1u);
    EXPECT_TRUE(spoken.back().startsWith(QStringLiteral("Dragging ")))
        << spoken.back().toStdString();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(tab, &escape);
    EXPECT_EQ(spoken.back(), QStringLiteral("Move cancelled."));

    root.reset();
    drag();
    EXPECT_EQ(spoken.size(), 2u);
    AccessibilityAnnouncer::observer() = nullptr;
    window->close();
}

// A menu item reaches the window the root owns, and that window goes with the root.
TEST(ApplicationRootTest, TheRemoteMenuOpensTheRootsWindowWhichGoesWithIt) {
    Testing::qtApp();
    QPointer<QWidget> window;
    {
        ApplicationRoot root;
        root.installMainMenu();
        MenuItem show;
        show.action = RemoteSettingsPanel::showAction;
        show.target = RemoteSettingsPanel::menuTargetName;
        ASSERT_TRUE(MenuDispatcher::shared().send(show, nullptr));
        window = root.remoteSettings().window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(window, nullptr);
}

// The root's activity item hears of each finished command through the pane hooks, so a long one
// the pane runs next shows at once rather than at the item's next tick; once the root went, a
// hook that still runs reaches nothing.
TEST(ApplicationRootTest, TheActivityItemIsToldOfFinishedCommandsWhileTheRootLives) {
    Testing::qtApp();
    AppDefaults::shared().set(MenuBarActivity::enabledKey, true);
    auto session = std::make_shared<Testing::StubPaneSession>();
    Ombry::Testing::useSessionPanes([session](const PaneLaunchRequest&) { return session; });
    QPointer<TerminalWindow> window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
    window->makeKeyAndOrderFront();
    PaneView& pane = *window->content()->focused();
    const auto now = std::chrono::system_clock::now();
    // A short command ended (no notification), and the next has run for fifty seconds.
    TermSession::CommandLog::Entry finished;
    finished.command = "ls";
    finished.started = now - std::chrono::seconds(51);
    finished.finished = now - std::chrono::seconds(50);
    TermSession::CommandLog::Entry running;
    running.command = "make";
    running.started = now - std::chrono::seconds(50);
    std::shared_ptr<const PaneEffects>
        kept;  // the hooks as a pane that outlives the root holds them
    {
        ApplicationRoot root{&Ombry::Testing::testWorkspace(),
                             &Ombry::Testing::testTabServices()};  // the window's
        root.startMenuBarActivity();
        root.startMenuBarActivity();  // again: the hooks are not installed twice
        EXPECT_TRUE(root.menuBarActivity().shownLines().empty());
        session->last = running;
        int told = 0;
        auto& center = root.attentionCenter();
        center.activityChanged = [&told, refresh = center.activityChanged] {
            ++told;
            refresh();
        };
        kept = root.paneEffects();
        ASSERT_TRUE(kept->commandFinished);
        kept->commandFinished(pane, finished);
        EXPECT_EQ(told, 1);
        const auto& shown = root.menuBarActivity().shownLines();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown.front().title.starts_with("Command running · 0:5"))
            << shown.front().title;
    }
    kept->commandFinished(pane, finished);
    EXPECT_EQ(Ombry::Testing::testTabServices().attention(), nullptr);
    AppDefaults::shared().set(MenuBarActivity::enabledKey, false);
    window->close();
    Testing::spinFor(std::chrono::milliseconds(0));
}

// The secure keyboard entry switch revokes the grants of the root's agent bridge, which the
// menu's install connects (the root's entry goes before its bridge, disconnected first).
TEST(ApplicationRootTest, SecureKeyboardEntryReachesTheRootsAgentBridgeUntilItGoes) {
    Testing::qtApp();
    ApplicationRoot root;
    SecureKeyboardEntry* entry = root.secureKeyboardEntry();
    ASSERT_TRUE(entry);
    EXPECT_FALSE(entry->agentBridge().revokeAllGrants);
    root.installMainMenu();
    EXPECT_TRUE(entry->agentBridge().revokeAllGrants);
    EXPECT_TRUE(entry->agentBridge().stampSecureState);
}

// The switch stamps the root's own secure state: the one its agent bridge checks grants with and
// the pane factory hands each session. Each flip raises the generation once.
TEST(ApplicationRootTest, TheSecureKeyboardEntrySwitchStampsTheRootsSecureState) {
    Testing::qtApp();
    ApplicationRoot root;
    const std::shared_ptr<const TerminalMCPSecureState> state = root.secureState();
    ASSERT_TRUE(state);
    EXPECT_EQ(&root.agentBridge().secureState(), state.get());
    root.installMainMenu();
    const TerminalMCPSecureState::Stamp before = state->current();
    root.secureKeyboardEntry()->didSwitch(!before.enabled);
    EXPECT_EQ(state->current(),
              (TerminalMCPSecureState::Stamp{!before.enabled, before.generation + 1}));
    root.secureKeyboardEntry()->didSwitch(before.enabled);
    EXPECT_EQ(state->current(),
              (TerminalMCPSecureState::Stamp{before.enabled, before.generation + 2}));
}

// The panes' Edit Command Line and Save Last Command reach the root's command editor and
// library through the effects it hands them, once its menu is installed.
TEST(ApplicationRootTest, ItsPaneEffectsCarryTheEditorAndLibraryOnceItsMenuIsInstalled) {
    Testing::qtApp();
    ApplicationRoot root;
    root.installMainMenu();
    EXPECT_TRUE(root.paneEffects()->openCommandEditor);
    EXPECT_TRUE(root.paneEffects()->saveToLibrary);
}

// A pane holds the root's own pane effects, as the pane factory hands them: its AI actions ask
// the root's models and a dropped ssh connection is the root's supervisor's to retry. Once the
// root went the pane reaches nothing: not the effects, not the supervisor through the restart
// it had scheduled, the banner's buttons or its own end.
TEST(ApplicationRootTest, APanesEffectsAreTheRootsAndReachNothingOnceItWent) {
    Testing::qtApp();
    OmbryLibrary::SSHLaunchPlan plan;
    plan.destination = "web-1";
    plan.label = "web-1";
    plan.transport = OmbryLibrary::SSHLaunchPlan::Transport::ssh;
    plan.autoReconnect = true;
    auto session = std::make_shared<Testing::StubPaneSession>();
    session->target = SSHTarget::fromPlan(plan);
    auto pane = Testing::stubPane(session);
    auto clock = std::make_shared<TermMux::Testing::ManualReconnectClock>();
    QPointer<ReconnectBanner> banner;
    {
        ApplicationRoot root;
        root.reconnectSupervisor().setClock(clock);
        PaneEffects::handTo(*pane, root.paneEffects());
        const auto effects = PaneEffects::of(*pane);
        ASSERT_EQ(effects, root.paneEffects());
        EXPECT_EQ(LocalAIActions::modelsOf(*pane), &root.localAIModels());
        ASSERT_TRUE(effects->reconnectTakesExit);
        ASSERT_TRUE(effects->reconnectTakesExit(*pane, 255, 5));
        EXPECT_TRUE(root.reconnectSupervisor().isPending(pane.get()));
        banner = pane->findChild<ReconnectBanner*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(banner, nullptr);
    }
    EXPECT_EQ(PaneEffects::of(*pane), nullptr);
    EXPECT_EQ(LocalAIActions::modelsOf(*pane), nullptr);
    // The restart falls due, "Reconnect Now" and "Stop" are pressed: had any reached the gone
    // supervisor, it would have taken the banner down.
    clock->advance(60);
    banner->nowButton()->click();
    banner->stopButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(banner);
    pane.reset();
    EXPECT_FALSE(banner);
}

// A pane that the factory made while the root lives tells the root's own services: a bell flags
// it and dots its window, a progress report shows on the root's launcher entry, and closing the
// pane takes both off. A pane still wired when the root goes hears its events reach nothing.
TEST(ApplicationRootTest, APanesEventsReachTheRootsAttentionServicesWhileItLives) {
    Testing::qtApp();
    using Event = TermSession::Event;
    const auto post = [](Testing::StubPaneSession& session, Event::Payload payload) {
        session.onEvent(TermMux::PaneHostEvent{Event{std::move(payload)}, std::nullopt});
    };
    std::vector<std::shared_ptr<Testing::StubPaneSession>> sessions;
    Ombry::Testing::useSessionPanes([&sessions](const PaneLaunchRequest&) {
        sessions.push_back(std::make_shared<Testing::StubPaneSession>());
        return sessions.back();
    });
    const auto percent = TermSession::ProgressState::percentDone(30);
    auto root = std::make_unique<ApplicationRoot>(&Ombry::Testing::testWorkspace(),
                                                  &Ombry::Testing::testTabServices());
    QPointer<TerminalWindow> window = TerminalWindow::make(TabContentView::open(
        Ombry::Testing::testTabServices(), Ombry::Testing::testWorkspace(), {}, {800, 600}));
    window->makeKeyAndOrderFront();
    TabContentView* tab = window->content();
    PaneView* background = tab->focused();
    tab->splitFocusedPane(LayoutAxis::horizontal);
    PaneView* front = tab->focused();
    ASSERT_EQ(sessions.size(), 2u);
    ASSERT_TRUE(sessions[0]->onEvent && sessions[1]->onEvent);

    post(*sessions[0], Event::Bell{});
    post(*sessions[0], Event::Progress{percent});
    EXPECT_TRUE(Testing::spinUntil([&] { return root->dockProgress().current() == percent; }));
    EXPECT_TRUE(root->paneAttention().isFlagged(background));
    EXPECT_TRUE(root->paneAttention().windowNeedsAttention(window));
    EXPECT_EQ(root->dockProgress().shown().count, 1);
    tab->closePane(background);
    EXPECT_EQ(root->paneAttention().count(), 0);
    EXPECT_FALSE(root->dockProgress().current());
    EXPECT_EQ(root->dockProgress().shown().count, 0);

    root.reset();
    EXPECT_EQ(Ombry::Testing::testTabServices().attention(), nullptr);
    post(*sessions[1], Event::Bell{});
    post(*sessions[1], Event::Progress{percent});
    Testing::spinFor(std::chrono::milliseconds(100));
    window->refreshTabBadge();
    tab->closePane(front);
    if (window) window->close();
    Testing::spinFor(std::chrono::milliseconds(0));
    Ombry::Testing::testTabServices().stopMakingPanes();
}

// The root's configuration is what a tab's font size and the delegate's toggles are written into
// while it lives; once it went, the tab services hold none and a tab's font size goes nowhere.
TEST(ApplicationRootTest, TabsAndTogglesWriteIntoTheRootsConfigurationWhileItLives) {
    Testing::qtApp();
    using OmbryLibrary::ConfigurationKey;
    using OmbryLibrary::ConfigurationValue;
    Testing::useSessionPanes(
        [](const PaneLaunchRequest&) { return std::make_shared<Testing::StubPaneSession>(); });
    auto owned = std::make_unique<ApplicationRoot>(&Ombry::Testing::testWorkspace(),
                                                   &Ombry::Testing::testTabServices());
    AppConfiguration& configuration = *owned->configuration();
    auto delegate = std::make_unique<AppDelegate>(std::move(owned));
    std::vector<std::string> alerts;
    configuration.statusAlert = [&](const std::string& message) { alerts.push_back(message); };
    // The program's own settings file: empty before, none left after.
    struct SettingsFileRemoved {
        std::filesystem::path file;
        ~SettingsFileRemoved() { std::filesystem::remove(file); }
    } const removed{configuration.file().url()};
    std::filesystem::create_directories(removed.file.parent_path());
    std::ofstream(removed.file, std::ios::trunc).flush();
    TabContentView* tab = TabContentView::open(Ombry::Testing::testTabServices(),
                                               Ombry::Testing::testWorkspace(), {}, {800, 600});

    tab->tools().adjustFontSize(0, true);
    tab->tools().adjustFontSize(1, false);
    EXPECT_EQ(configuration.file().load().value(ConfigurationKey::fontSize),
              ConfigurationValue::number(14.0));
    const auto bidi = configuration.values().value(ConfigurationKey::bidi);
    delegate->perform("toggleBidi:", 0);
    EXPECT_NE(configuration.file().load().value(ConfigurationKey::bidi), bidi);
    delegate->perform("toggleBidi:", 0);
    EXPECT_EQ(configuration.file().load().value(ConfigurationKey::bidi), bidi);
    tab->tools().adjustFontSize(0, true);
    EXPECT_TRUE(alerts.empty()) << alerts.front();

    delegate.reset();
    EXPECT_EQ(Ombry::Testing::testTabServices().configuration(), nullptr);
    tab->tools().adjustFontSize(1, false);  // reaches no configuration
    delete tab;
    Ombry::Testing::testTabServices().stopMakingPanes();
}

}  // namespace
}  // namespace Ombry
