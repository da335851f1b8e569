// The composition root's services, the launch and shut-down steps that start and stop them, and
// the main menu's targets.
#include "app/entry/ApplicationRoot.h"

#include <QLocale>

#include "app/agent/KettrinPaneUsagePanel.h"
#include "app/agent/TerminalMCPActivityPanel.h"
#include "app/ai/LocalModelPanel.h"
#include "app/desktop/AgentSocketRouting.h"
#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FolderTab.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/editor/EditRequestRouting.h"
#include "app/editor/EditorRecoveryService.h"
#include "app/entry/AppDelegate.h"
#include "app/entry/ApplicationPaneCleanup.h"
#include "app/entry/HelpMenu.h"
#include "app/entry/PromptEntry.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/files/FilesPanel.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/library/CommandEditorPanel.h"
#include "app/library/CommandHandoffReview.h"
#include "app/library/LibraryPanel.h"
#include "app/library/MiratCommandImportPanel.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/palette/ActionPalette.h"
#include "app/pane/GhostTextPrediction.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/profile/AppDefaults.h"
#include "app/quick/OpenQuickTerminalIntent.h"
#include "app/remote/RemotePanes.h"
#include "app/remote/SSHTmuxPreviewPanel.h"
#include "app/remote/TailnetPanel.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppActions.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/AutoFoldSettingsPanel.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/settings/RemoteSettingsPanel.h"
#include "app/settings/TmuxPreviewAppearance.h"
#include "app/tabs/PaneReconnectHandOff.h"
#include "app/tabs/TabContentView.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/timeline/TimelinePanel.h"
#include "app/window/LayoutsPanel.h"
#include "app/window/MainMenuController.h"
#include "app/window/RecentClosedTab.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry {
namespace {

template <typename Service, typename Make>
Service& madeOnFirstUse(std::unique_ptr<Service>& slot, Make make) {
    if (!slot) slot = make();
    return *slot;
}

// Items naming the delegate as their target go down the responder chain to it.
MenuTarget::Actions delegateActions() {
    MenuTarget::Actions actions;
    for (const auto& action : AppDelegate::menuActions())
        actions[action] = [action](int tag) { MenuDispatcher::shared().send(action, tag); };
    return actions;
}

}  // namespace

ApplicationRoot::ApplicationRoot(TermMux::Workspace* shared, TabServices* sharedTabs)
    : AbsentAppServices(shared, sharedTabs),
      storeFailures_(workspace()),
      configuration_(OmbryLibrary::ConfigurationFile(AppConfiguration::fileURL()),
                     AppConfiguration::Options{}),
      secureState_(TerminalMCPSecureState::seededFrom(AppDefaults::shared())),
      localModel_(configuration_),
      paneOpening_(tabServices(), workspace()),
      editorServer_(EditorServer::applicationFolder(), EditorServer::defaultRequestTimeout),
      editorSpelling_(QLocale::system().name().toStdString(),
                      OmbrySpelling::SpellChecker::systemFolder),
      highlights_(AppHighlights::applicationFile(), openPanes_),
      userActions_(AppActions::fileURL()),
      dockProgress_(DockProgress::launcherOnSessionBus()),
      paneAttention_(dockProgress_, openPanes_),
      agentHub_(paneAttention_),
      attentionCenter_(paneAttention_, dockProgress_, agentHub_.board()),
      attention_(std::make_shared<const AttentionServices>(
          AttentionServices{attentionCenter_, paneAttention_, dockProgress_, agentHub_})),
      mainMenu_(std::make_unique<MainMenuController>(workspace(), tabServices())),
      recentClosedTab_(std::make_unique<RecentClosedTab>()),
      menuBarActivity_(std::make_unique<MenuBarActivity>(agentHub_)),
      shortcutsOverlay_(std::make_unique<ShortcutsOverlay>(workspace())),
      library_(std::make_unique<LibraryPanel>(openPanes_)),
      palette_(std::make_unique<ActionPalette>(workspace())),
      commandEditor_(std::make_unique<CommandEditorPanel>(openPanes_)),
      miratImport_(std::make_unique<MiratCommandImportPanel>(openPanes_)),
      files_(std::make_unique<FilesPanel>(openPanes_)),
      remoteSettings_(std::make_unique<RemoteSettingsPanel>(openPanes_, paneOpening_)),
      kettrinUsage_(std::make_unique<KettrinPaneUsagePanel>(KettrinPaneUsagePanel::companionFetch(),
                                                            openPanes_, *secureState_)),
      persistentTerminals_(PersistentTerminalController::makeForApplication()),
      sshHosts_(std::make_unique<SSHHostsPanel>(remoteConnector_, openPanes_)),
      paneEffects_(std::make_shared<PaneEffects>()),
      quickTerminal_(QuickTerminalController::tabContentMaker(tabServices(), workspace(),
                                                              mainMenu_->paneDragStarter())),
      quickTerminalHotKey_(
          QuickTerminalHotKey::applicationCollaborators(quickTerminal_, hotKeyRegistration_)),
      paletteTarget_(ActionPalette::menuActions(*palette_)),
      highlightsTarget_(highlights_),
      settingsTarget_({{"show:", [this](int) { settingsWindow().showWindow(); }}}),
      autoFoldTarget_({{"open:", [this](int) { autoFold().open(); }}}),
      userActionsTarget_(AppActions::menuActions(userActions_)),
      localModelTarget_({{"show:", [this](int) { localModelPanel().showPanel(); }}}),
      delegateTarget_(delegateActions()),
      timelineTarget_({{"showTimeline:", [this](int) { timeline().show(); }}}),
      mcpActivityTarget_({{"show:", [this](int) { mcpActivity().show(); }},
                          {"refresh:", [this](int) { mcpActivity().refresh(); }}}),
      tmuxPreviewTarget_({{"show:", [this](int) { tmuxPreview().show(); }}}),
      helpTarget_(HelpMenu::actions(*shortcutsOverlay_)),
      registrations_(MenuDispatcher::shared()) {
    storeFailures_.watch(AppDefaults::shared());
    library_->commandStore = commandStoreOf(commandLibrary_);
    library_->menuBar = mainMenuBar();
    library_->loadHistory = [this] {
        return history_.feed().entriesOrMemory(LibraryPanel::historyLoadLimit);
    };
    library_->hideShortcutsOverlay = [overlay = shortcutsOverlay_.get()] {
        if (overlay->isShown()) overlay->hide();
    };
    palette_->menuBar = mainMenuBar();
    palette_->userActions = &userActions_;
    // One library for the panel, the palette, the import and the pane menu's Save Last Command.
    palette_->commandStore = library_->commandStore;
    miratImport_->commandStore = library_->commandStore;
    // What the panes' events and actions reach here; the agent bridge's share and revocations and
    // the desktop's hooks join in the launch steps that start those.
    paneEffects_->aiModels = [this] { return &localAIModels(); };
    paneEffects_->answerPanels = [this] { return &answerPanels_; };
    paneEffects_->optionsPanels = [this] { return &optionsPanels_; };
    paneEffects_->outputSecretScans = [this] { return &outputSecretScans_; };
    paneEffects_->hostEnvironments = [this] { return &hostEnvironments_; };
    paneEffects_->editorBridgeToken = [this] { return editorServer_.token(); };
    paneEffects_->userActions = [this] { return &userActions_; };
    GhostTextPrediction::installWithdrawal(*paneEffects_);
    installRemotePanes(*paneEffects_, reconnect_);
    // A pane that leaves drops its remote reconnection and agent grants too.
    attentionCenter_.setCleanup(applicationPaneCleanup(agentBridge_, reconnect_));
    tabServices().setAttention(attention_.get());
    // The tabs' font size and the windows' title-bar mode are written into it.
    tabServices().setConfiguration(&configuration_);
    // A remote pane's end goes to its reconnection when the supervisor, through the pane
    // effects, takes it.
    workspace().setReconnectHandOff(reconnectionThroughPaneEffects(workspace()));
    // Each pane its own tab services make is handed the highlight rules, pane effects, session
    // services, history feed, command library, local model, secure keyboard entry stamp and
    // settings; a test's tab services keep the pane making the test gave them.
    if (ownsTabServices())
        installTerminalPaneFactory(tabServices(), &highlights_, paneEffects_, &sessionServices_,
                                   &history_, commandLibrary_, &localModel_, secureState_,
                                   ProductionPasteGuard::presentModally, &configuration_);
}

ApplicationRoot::~ApplicationRoot() {
    // No pane is made on the services below once they start to go.
    if (ownsTabServices()) tabServices().stopMakingPanes();
    // The hooks into the services go before the services do.
    editorServer_.setOnRequest({});
    editorServer_.setOnAgentRequest({});
    secureKeyboardEntry_.disconnectAgentBridge();
    if (folderService_) folderService_->unregisterAction(OpenQuickTerminalIntent::actionName);
    configuration_.setOpenPanes(nullptr);
    configuration_.historyRecording = nullptr;
    configuration_.stopWatching();
    if (tabServices().configuration() == &configuration_) tabServices().setConfiguration(nullptr);
    if (tabServices().attention() == attention_.get()) tabServices().setAttention(nullptr);
    attention_.reset();  // the pane hooks hold it weakly: from now on they tell nobody
    agentHub_.boardChanged = nullptr;
    attentionCenter_.activityChanged = nullptr;
}

// For the panels that may outlive the root: none once it went.
std::function<const Menu*()> ApplicationRoot::mainMenuBar() const {
    return [menu = QPointer<MainMenuController>(mainMenu_.get())]() -> const Menu* {
        return menu ? menu->bar().get() : nullptr;
    };
}

EditorRecoveryService& ApplicationRoot::editorRecovery() {
    return madeOnFirstUse(editorRecovery_,
                          [] { return std::make_unique<EditorRecoveryService>(); });
}

const LocalAIModels& ApplicationRoot::localAIModels() {
    if (!localAIModels_) localAIModels_ = LocalAIModels::over(localModel_.controller());
    return *localAIModels_;
}

ConfigurationWindow& ApplicationRoot::settingsWindow() {
    return madeOnFirstUse(settingsWindow_, [this] {
        auto window = std::make_unique<ConfigurationWindow>(configuration_);
        window->notificationStatus = [this] {
            return attentionCenter_.delivery().unavailableReason().value_or(QString());
        };
        // The switch runs the delegate's toggle, which asks before content may show and writes
        // the setting; without the application's delegate it does nothing.
        window->toggleNotificationContent = [this] {
            if (delegate_) delegate_->toggleNotificationContent();
        };
        window->manageLocalModel = [this] { localModelPanel().showPanel(); };
        return window;
    });
}

LocalModelPanel& ApplicationRoot::localModelPanel() {
    return madeOnFirstUse(localModelPanel_, [this] {
        return std::make_unique<LocalModelPanel>(localModel_.controller(),
                                                 localModelFileWriter(configuration_));
    });
}

AutoFoldMenuTarget& ApplicationRoot::autoFold() {
    return madeOnFirstUse(autoFold_, [] { return std::make_unique<AutoFoldMenuTarget>(); });
}

PaneDragStarter ApplicationRoot::paneDragStarter() {
    return mainMenu_->paneDragStarter();
}

TimelinePanel& ApplicationRoot::timeline() {
    return madeOnFirstUse(timeline_, [this] {
        return TimelinePanel::makeForApplication(history_, commandStoreOf(commandLibrary_),
                                                 openPanes_);
    });
}

TerminalMCPActivityPanel& ApplicationRoot::mcpActivity() {
    return madeOnFirstUse(mcpActivity_, [this] {
        return std::make_unique<TerminalMCPActivityPanel>(agentBridge_.activity());
    });
}

SSHTmuxPreviewPanel& ApplicationRoot::tmuxPreview() {
    return madeOnFirstUse(tmuxPreview_, [this] {
        auto services = SSHTmuxPreviewPanel::machineServices();
        services.openHosts = [hosts = sshHosts_.get()] { hosts->show(); };
        services.workspace = &workspace();
        auto panel = std::make_unique<SSHTmuxPreviewPanel>(std::move(services));
        dressTmuxPreviewPanes(*panel, configuration_);
        return panel;
    });
}

LayoutsPanel& ApplicationRoot::savedLayouts() {
    return madeOnFirstUse(savedLayouts_,
                          [this] { return std::make_unique<LayoutsPanel>(openPanes_); });
}

TailnetPanel& ApplicationRoot::tailnet() {
    return madeOnFirstUse(tailnet_, [this] {
        return std::make_unique<TailnetPanel>(remoteConnector_, openPanes_);
    });
}

void ApplicationRoot::startConfiguration() {
    // The history feed is made after the first frame (startHistory); until then an apply only
    // leaves its setting. A command that ends before makes the feed itself, so none is lost.
    configuration_.historyRecording = [this](bool enabled) { historyRecording_ = enabled; };
    configuration_.setOpenPanes(&openPanes_);
    configuration_.start();
}

void ApplicationRoot::startHistory() {
    // Each apply switches recording, so unticking "Record command history" stops it at once.
    configuration_.historyRecording = [this](bool enabled) { history_.setEnabled(enabled); };
    if (historyRecording_) history_.setEnabled(*historyRecording_);
}

// The editor socket, with its request handler set before it listens.
void ApplicationRoot::startEditorServer() {
    editorServer_.setOnRequest(
        [this](const EditRequest& request, EditorServer::Reply reply) {
            routeEditRequest(request, reply, textEditors_, editorWindows(), paneAttention_,
                             openPanes_);
        });
    editorServer_.setOnAgentRequest(
        [this](const OmbryLibrary::AgentSocketRequest& request) {
            return routeAgentSocketRequest(request, agentHub_);
        });
    editorServer_.start();
}

void ApplicationRoot::stopEditorServer() {
    editorServer_.stop();
}

void ApplicationRoot::stopHistory() {
    history_.stop();
}

void ApplicationRoot::flushEditorRecovery() {
    // No draft work was ever scheduled without the service.
    if (editorRecovery_) textEditors_.flushPendingRecovery(*editorRecovery_);
}

void ApplicationRoot::installMainMenu() {
    // "Settings…" opens the settings window.
    registrations_.add("AppConfiguration.Target", settingsTarget_);
    // "History & Privacy…" opens the history panel, on the application's history feed.
    registrations_.add(HistoryPrivacyPanel::Target::name, historyTarget_);
    // "Auto-Fold Long Outputs…" and "Local Prediction Model…" open their panels.
    registrations_.add(AutoFoldMenuTarget::targetName, autoFoldTarget_);
    registrations_.add("LocalModelPanel.Target", localModelTarget_);
    registrations_.add("AppDelegate", delegateTarget_);
    registrations_.add(AppHighlights::menuTargetName, highlightsTarget_);
    registrations_.add(AppActions::targetName, userActionsTarget_);
    // "Terminal MCP Activity…", "Preview tmux Session…" and "Command Timeline".
    registrations_.add(TerminalMCPActivityPanel::menuTargetName, mcpActivityTarget_);
    registrations_.add(KettrinPaneUsagePanel::menuTargetName, *kettrinUsage_);
    registrations_.add(RemoteSettingsPanel::menuTargetName, *remoteSettings_);
    registrations_.add(SSHTmuxPreviewPanel::targetName, tmuxPreviewTarget_);
    registrations_.add(FilesPanel::targetName, *files_);
    registrations_.add(TimelinePanel::targetName, timelineTarget_);
    // The Help menu: the keyboard shortcuts sheet and About Ombry.
    registrations_.add(MainMenu::helpTarget, helpTarget_);
    // The quick terminal's panel and global shortcut.
    registrations_.add(QuickTerminalController::targetName, quickTerminal_);
    registrations_.add(QuickTerminalHotKey::targetName, quickTerminalHotKey_);
    registrations_.add(PersistentTerminalController::targetName, *persistentTerminals_);
    // "Reopen Closed Tab" and "Menu Bar Activity"; before the menu installs, so their shortcuts
    // are taken from the start.
    registrations_.add(RecentClosedTab::targetName, *recentClosedTab_);
    registrations_.add(MenuBarActivity::targetName, *menuBarActivity_);
    // The session archive and layout overview items go down the responder chain to the
    // terminal windows.
    for (const WindowMenuActions* actions : windowMenuActions())
        MenuDispatcher::shared().registerChainActions(actions->actions());
    mainMenu_->install(configuration_);
    // "SSH Hosts…" on the Remote menu's shared target.
    auto& dispatcher = MenuDispatcher::shared();
    remoteMenuTarget_ = std::make_unique<SSHHostsPanel::RemoteMenuTarget>(
        *sshHosts_, dispatcher.target(SSHHostsPanel::remoteMenuTargetName));
    registrations_.add(SSHHostsPanel::remoteMenuTargetName, *remoteMenuTarget_);
    // The panes' layout moves (their menu's Move To items, their accessibility actions, arrange
    // mode's buttons) are the layout tools'.
    WindowLayoutActions::installPaneMenuActions(*paneEffects_);
    installPromptEntry(*paneEffects_, *commandEditor_, library_->commandStore);
    registrations_.add(ActionPalette::targetName, paletteTarget_);
    registrations_.add(MiratCommandImportPanel::targetName, *miratImport_);
    agentBridge_.installPaneEffects(*paneEffects_, openPanes_);
    secureKeyboardEntry_.connectAgentBridge(agentBridge_);
}

void ApplicationRoot::startMenuBarActivity() {
    if (!desktopIntegrated_) installDesktopIntegration(*paneEffects_, attention_);
    desktopIntegrated_ = true;
    // What the item shows changes with the agents' board and with finished commands.
    const auto refresh = [activity = menuBarActivity_.get()] { activity->refresh(); };
    agentHub_.boardChanged = refresh;
    attentionCenter_.activityChanged = refresh;
    menuBarActivity_->start();
}

DisplayAccessibility ApplicationRoot::displayAccessibility() {
    if (!displayAccessibility_) displayAccessibility_ = DisplayAccessibility::fromDesktop();
    return *displayAccessibility_;
}

void ApplicationRoot::setWindowRegistry(TerminalWindowRegistry& windows) {
    recentClosedTab_->setWindows(&windows);
    paneOpening_.setRegistry(&windows);
}

void ApplicationRoot::registerFinderService() {
    // The folder tabs and the new window go to the delegate that launched (none before).
    if (!folderService_)
        folderService_ = std::make_unique<ApplicationService>(
            openPanes_,
            [this](const std::string& path) { return openFolderTab(path, delegate_, openPanes_); },
            [this] {
                if (delegate_) delegate_->openNewWindow();
            },
            // The command hand-off's URLs come first.
            [this](const QStringList& uris) { return takeHandoffURLs(uris); });
    // Launching has finished once the delegate is there.
    folderService_->registerAction(OpenQuickTerminalIntent::actionName, [this] {
        return OpenQuickTerminalIntent::run(quickTerminal_, delegate_ != nullptr);
    });
    folderService_->registerOn(QDBusConnection::sessionBus());
}

void ApplicationRoot::openAgentProposalWindow() {
    agentBridge_.proposals().openWindow(paneOpening_, openPanes_);
}

void ApplicationRoot::reviewAgentProposal() {
    agentBridge_.proposals().reviewDraft(openPanes_);
}

bool ApplicationRoot::takeHandoffURLs(const QStringList& uris) {
    return CommandHandoffReview::openURLs(openPanes_, *secureState_, uris);
}

void ApplicationRoot::revokeAgentGrants() {
    agentBridge_.revokeAllGrants();
}

void ApplicationRoot::stopAgentBroker() {
    agentBridge_.stopBroker();
}

void ApplicationRoot::enableQuickTerminalHotKey() {
    try {
        quickTerminalHotKey_.enable();
    } catch (const QuickTerminalHotKey::Failure&) {
        // Recorded: the menu offers a retry.
    }
}

void ApplicationRoot::finishHotKeyActivation() {
    quickTerminalHotKey_.applicationDidBecomeActive();
}

bool ApplicationRoot::quickTerminalExists() const {
    return quickTerminal_.exists();
}

void ApplicationRoot::unregisterHotKey() {
    quickTerminalHotKey_.terminate();
}

void ApplicationRoot::closeQuickTerminal() {
    quickTerminal_.close();
}

void ApplicationRoot::installSecureInputObservers() {
    secureKeyboardEntry_.installObservers();
}

void ApplicationRoot::reloadHighlights(bool force) {
    highlights_.reload(force);
}

void ApplicationRoot::installShortcutsOverlay() {
    shortcutsOverlay_->install(mainMenuBar());
}

}  // namespace Ombry
