// The composition root: the application's services, built once in dependency order, owned here,
// handed to the views that need them by reference, and torn down in reverse order when the delegate
// that runs the launch and shut-down steps goes (before the application object). Members are
// declared in dependency order, so C++ destroys them in reverse; the menu targets' registrations
// are declared last and withdrawn first, so no menu item reaches a service that is gone, and the
// hooks that reach a service (the editor server's request handlers, the secure keyboard entry's
// agent grant revocation, the pane's command-line editor, the tabs' attention services) are taken
// down before the services go, and the pane hooks that tell the attention services hold them
// weakly; the pane factory, which hands each pane the root's highlight rules, pane effects and
// session services, is taken down by the program's entry before the root goes, and the panes hold
// the effects weakly, so a pane that outlives the root reaches none of its services. Some panels
// are made on first use, by the root, and kept until the root goes.
//
// Adding a service: a member below, after the services it needs and before the registrations; it
// receives what it needs in its constructor; its menu target is a MenuTarget member registered in
// installMainMenu. The services of this build that are still shared() singletons are named in
// docs/architecture.md ("Services and singletons") with the reason each stays.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OmbryLibrary/config/UserActionsFile.h"
#include "app/agent/AgentBridge.h"
#include "app/agent/AgentBridgeSessionServices.h"
#include "app/ai/AIAnswerPanel.h"
#include "app/ai/LocalAIModels.h"
#include "app/ai/OptionsPanel.h"
#include "app/archive/SessionArchiveMenuActions.h"
#include "app/attention/AttentionCenter.h"
#include "app/attention/AttentionServices.h"
#include "app/attention/DockProgress.h"
#include "app/attention/PaneAttention.h"
#include "app/desktop/AgentHub.h"
#include "app/desktop/ApplicationService.h"
#include "app/editor/EditorServer.h"
#include "app/editor/EditorSessionServices.h"
#include "app/editor/EditorSpelling.h"
#include "app/editor/EditorWindows.h"
#include "app/entry/AppServices.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/library/CommandStoreLoader.h"
#include "app/menu/MenuRegistrations.h"
#include "app/menu/MenuTarget.h"
#include "app/overview/LayoutOverviewMenuActions.h"
#include "app/pane/OutputSecretWarning.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalHotKey.h"
#include "app/remote/PaneHostTint.h"
#include "app/remote/ReconnectSupervisor.h"
#include "app/remote/RemoteConnector.h"
#include "app/remote/SSHHostsPanel.h"
#include "app/session/ApplicationHistoryFeed.h"
#include "app/session/TerminalMCPSecureState.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/HighlightsMenuTarget.h"
#include "app/settings/SharedLocalModel.h"
#include "app/window/StoreFailureNotice.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry {

class ActionPalette;
class AppDelegate;
class EditorRecoveryService;
struct Menu;
class AutoFoldMenuTarget;
class CommandEditorPanel;
class ConfigurationWindow;
class FilesPanel;
class KettrinPaneUsagePanel;
class LayoutsPanel;
class LibraryPanel;
class MainMenuController;
class MenuBarActivity;
class LocalModelPanel;
class MiratCommandImportPanel;
struct PaneEffects;
class RecentClosedTab;
class PersistentTerminalController;
class RemoteSettingsPanel;
class ShortcutsOverlay;
class SSHTmuxPreviewPanel;
class TailnetPanel;
class TerminalMCPActivityPanel;
class TimelinePanel;

class ApplicationRoot final : public AbsentAppServices {
  public:
    // On its own workspace and tab services, or (a test's) on ones that outlive it.
    explicit ApplicationRoot(TermMux::Workspace* shared = nullptr,
                             TabServices* sharedTabs = nullptr);
    ~ApplicationRoot() override;
    ApplicationRoot(const ApplicationRoot&) = delete;
    ApplicationRoot& operator=(const ApplicationRoot&) = delete;

    // The launch steps.
    void launchedBy(AppDelegate& delegate) override { delegate_ = &delegate; }
    void startConfiguration() override;
    AppConfiguration* configuration() override { return &configuration_; }
    void startHistory() override;
    void startEditorServer() override;
    void installMainMenu() override;
    void startMenuBarActivity() override;
    void installSecureInputObservers() override;
    AIAnswerPanels* aiAnswerPanels() override { return &answerPanels_; }
    SecureKeyboardEntry* secureKeyboardEntry() override { return &secureKeyboardEntry_; }
    void enableQuickTerminalHotKey() override;
    void installShortcutsOverlay() override;
    void registerFinderService() override;
    void reloadHighlights(bool force) override;
    void finishHotKeyActivation() override;
    // The shut-down steps.
    bool quickTerminalExists() const override;
    EditorWindowServices editorWindows() override { return {&editorSpelling_, &editorRecovery()}; }
    EditorWindows* textEditors() override { return &textEditors_; }
    const AppHighlights* highlights() const override { return &highlights_; }
    std::shared_ptr<const PaneEffects> paneEffects() const override { return paneEffects_; }
    const TermMux::SessionServices* sessionServices() const override { return &sessionServices_; }
    ApplicationHistoryFeed* history() override { return &history_; }
    std::shared_ptr<const CommandStoreLoader> commandLibrary() const override {
        return commandLibrary_;
    }
    std::shared_ptr<const TerminalMCPSecureState> secureState() const override {
        return secureState_;
    }
    SharedLocalModel* localModel() override { return &localModel_; }
    LibraryPanel* libraryPanel() override { return library_.get(); }
    RecentClosedTab* recentClosedTab() override { return recentClosedTab_.get(); }
    LayoutsPanel* layoutsPanel() override { return &savedLayouts(); }
    TailnetPanel* tailnetPanel() override { return &tailnet(); }
    std::vector<WindowMenuActions*> windowMenuActions() override {
        return {&archiveMenu_, &overviewMenu_};
    }
    PaneDragStarter paneDragStarter() override;
    // Asked of the desktop's portal on first use and kept.
    DisplayAccessibility displayAccessibility() override;
    void setWindowRegistry(TerminalWindowRegistry& windows) override;
    void openAgentProposalWindow() override;
    void reviewAgentProposal() override;
    // Reviewed on the open panes' key window.
    bool takeHandoffURLs(const QStringList& uris) override;
    void unregisterHotKey() override;
    void closeQuickTerminal() override;
    void revokeAgentGrants() override;
    void stopAgentBroker() override;
    void flushEditorRecovery() override;
    void stopEditorServer() override;
    void stopHistory() override;

    // The panels, each made on first use.
    ConfigurationWindow& settingsWindow();
    LocalModelPanel& localModelPanel();
    AutoFoldMenuTarget& autoFold();
    TimelinePanel& timeline();
    TerminalMCPActivityPanel& mcpActivity();
    SSHTmuxPreviewPanel& tmuxPreview();
    LayoutsPanel& savedLayouts();
    TailnetPanel& tailnet();

    // The editor windows' draft recovery, made on first use.
    EditorRecoveryService& editorRecovery();
    // The models behind the panes' AI actions, made on first use.
    const LocalAIModels& localAIModels();

    // The services made with the root.
    OpenPanes& openPanes() { return openPanes_; }
    PaneOpening& paneOpening() { return paneOpening_; }
    RemoteConnector& remoteConnector() { return remoteConnector_; }
    EditorServer& editorServer() { return editorServer_; }
    AgentBridge& agentBridge() { return agentBridge_; }
    AppHighlights& appHighlights() { return highlights_; }
    DockProgress& dockProgress() { return dockProgress_; }
    PaneAttention& paneAttention() { return paneAttention_; }
    AgentHub& agentHub() { return agentHub_; }
    AttentionCenter& attentionCenter() { return attentionCenter_; }
    ReconnectSupervisor& reconnectSupervisor() { return reconnect_; }
    MainMenuController& mainMenu() { return *mainMenu_; }
    MenuBarActivity& menuBarActivity() { return *menuBarActivity_; }
    ActionPalette& palette() { return *palette_; }
    CommandEditorPanel& commandEditor() { return *commandEditor_; }
    FilesPanel& files() { return *files_; }
    RemoteSettingsPanel& remoteSettings() { return *remoteSettings_; }
    SSHHostsPanel& sshHosts() { return *sshHosts_; }

  private:
    std::function<const Menu*()> mainMenuBar() const;

    // Services, in dependency order (the defaults and the dispatcher are still process-wide: see
    // docs/architecture.md).
    // Every tab's model, grouped into the windows, is the workspace() of the base: made before
    // every member here and gone after them. A tab view that outlives it (a window left open at
    // exit) loses its panes with it and shows nothing. What every tab view is made on is the
    // tabServices() of the base, made before the workspace and gone after it.
    // Tells the person once when the user defaults or the command history could not write (a
    // full disk, a read-only folder) and tries again while they wait: first, so that every store
    // below reports to it; the defaults' observer is taken down when the root goes.
    StoreFailureNotice storeFailures_;
    // The settings of ombry.toml: everything below reads or writes them, and the tab
    // services are lent them until the root goes. Its watch and its hooks into the members below
    // end before they go.
    AppConfiguration configuration_;
    // The secure keyboard entry stamp, seeded from the user default: the agent bridge, the usage
    // panel and the command hand-off stamp with it, each pane's session shares it (a session that
    // outlives the root keeps it), and the secure keyboard entry switch updates it.
    std::shared_ptr<TerminalMCPSecureState> secureState_;
    // The local model on disk and its controller, before the AI models over it.
    SharedLocalModel localModel_;
    std::optional<LocalAIModels> localAIModels_;
    // The command history and its prediction ranker, made on first use; what reads them (the
    // panels below, the panes' ghost text and sessions) goes before it, and a pane session that
    // outlives it records nothing.
    ApplicationHistoryFeed history_{ApplicationHistoryFeed::applicationMaker(
        storeFailures_.reporter("history", [this] { history_.saveUnsaved(); }))};
    // "History & Privacy…": its alerts on the history feed above.
    HistoryPrivacyPanel historyPrivacy_{
        {[this]() -> OmbryLibrary::HistoryFeed& { return history_.feed(); }, nullptr, nullptr}};
    // The command library, loading from the start: the library panel, the palette, the import,
    // the prompt entry, the timeline and the panes' abbreviations read it.
    std::shared_ptr<const CommandStoreLoader> commandLibrary_ =
        CommandStoreLoader::forApplication();
    // The panes of the terminal windows, as the features walk them.
    TerminalWindowPanes openPanes_{workspace()};
    TerminalWindowOpening paneOpening_;
    // Opens remote panes through the two above, their plans with the tab services' bootstrap.
    RemoteConnector remoteConnector_{openPanes_, paneOpening_, tabServices().remoteBootstrap()};
    // The editor socket every local shell is given, the agent bridge (its broker and its share
    // and proposal grants, which keep the open panes above), and the session services each new
    // pane's shell is launched with, over both.
    EditorServer editorServer_;
    EditorSessionServices editorSessionServices_{editorServer_};
    AgentBridge agentBridge_{editorServer_, *secureState_};
    AgentBridgeSessionServices sessionServices_{editorSessionServices_, agentBridge_};
    ReconnectSupervisor reconnect_;
    EditorSpelling editorSpelling_;
    std::unique_ptr<EditorRecoveryService> editorRecovery_;
    // The open editor windows, which reach the two above: gone before them.
    EditorWindows textEditors_;
    AppHighlights highlights_;
    // actions.toml: the palette's "My Actions", the panes' context menus and "Edit Actions…".
    OmbryLibrary::UserActionsFile userActions_;
    // The launcher's progress and count, the flagged panes, the agents' board and the attention
    // center; the tabs and the pane hooks are handed them (attention_) until the root goes.
    DockProgress dockProgress_;
    PaneAttention paneAttention_;
    AgentHub agentHub_;
    AttentionCenter attentionCenter_;
    std::shared_ptr<const AttentionServices> attention_;
    std::unique_ptr<MainMenuController> mainMenu_;
    std::unique_ptr<RecentClosedTab> recentClosedTab_;
    std::unique_ptr<MenuBarActivity> menuBarActivity_;
    std::unique_ptr<ShortcutsOverlay> shortcutsOverlay_;
    std::unique_ptr<LibraryPanel> library_;
    std::unique_ptr<ActionPalette> palette_;
    std::unique_ptr<CommandEditorPanel> commandEditor_;
    std::unique_ptr<MiratCommandImportPanel> miratImport_;
    std::unique_ptr<FilesPanel> files_;
    std::unique_ptr<RemoteSettingsPanel> remoteSettings_;
    std::unique_ptr<KettrinPaneUsagePanel> kettrinUsage_;
    std::unique_ptr<PersistentTerminalController> persistentTerminals_;
    std::unique_ptr<SSHHostsPanel> sshHosts_;
    std::unique_ptr<ConfigurationWindow> settingsWindow_;
    std::unique_ptr<LocalModelPanel> localModelPanel_;
    std::unique_ptr<AutoFoldMenuTarget> autoFold_;
    std::unique_ptr<TimelinePanel> timeline_;
    std::unique_ptr<TerminalMCPActivityPanel> mcpActivity_;
    std::unique_ptr<SSHTmuxPreviewPanel> tmuxPreview_;
    std::unique_ptr<LayoutsPanel> savedLayouts_;
    std::unique_ptr<TailnetPanel> tailnet_;
    // The terminal windows' session archive and layout overview actions.
    SessionArchiveMenuActions archiveMenu_;
    LayoutOverviewMenuActions overviewMenu_{openPanes_};
    std::unique_ptr<ApplicationService> folderService_;
    // The AI actions' answer panels, at most one per pane, closed when the root goes.
    AIAnswerPanels answerPanels_;
    // The command hover's options panels, one per command, asking the system's model; deleted
    // when the root goes.
    OptionsPanels optionsPanels_{AssistantBox::systemModel()};
    // The panes' scans of their last outputs for secrets, one at a time in the whole program.
    OutputSecretScans outputSecretScans_;
    // The host environments the panes' reported hosts are tinted with.
    HostEnvironments hostEnvironments_{openPanes_};
    // Its hooks reach the services above: made after them, gone before them.
    std::shared_ptr<PaneEffects> paneEffects_;
    // The quick terminal's panel and its global hot key, which shows it; the panel's panes reach
    // the pane effects, so both go before them.
    QuickTerminalController quickTerminal_;
    QuickTerminalHotKey::X11Registration hotKeyRegistration_;
    QuickTerminalHotKey quickTerminalHotKey_;
    // The keyboard grab of secure keyboard entry; its hooks reach the agent bridge above.
    SecureKeyboardEntry secureKeyboardEntry_;
    // The delegate that launched the application (none before: launching has not finished).
    AppDelegate* delegate_ = nullptr;
    // The desktop's display accessibility settings, once asked.
    std::optional<DisplayAccessibility> displayAccessibility_;
    // Whether the pane hooks of the attention services were installed.
    bool desktopIntegrated_ = false;
    // The recording setting the configuration applied before the history started.
    std::optional<bool> historyRecording_;

    // The menu targets that reach them.
    HistoryPrivacyPanel::Target historyTarget_{historyPrivacy_};
    MenuTarget paletteTarget_;
    HighlightsMenuTarget highlightsTarget_;
    std::unique_ptr<SSHHostsPanel::RemoteMenuTarget> remoteMenuTarget_;
    MenuTarget settingsTarget_;
    MenuTarget autoFoldTarget_;
    MenuTarget userActionsTarget_;
    MenuTarget localModelTarget_;
    MenuTarget delegateTarget_;
    MenuTarget timelineTarget_;
    MenuTarget mcpActivityTarget_;
    MenuTarget tmuxPreviewTarget_;
    MenuTarget helpTarget_;

    // Last: withdrawn before anything above goes.
    MenuRegistrations registrations_;
};

}  // namespace Ombry
