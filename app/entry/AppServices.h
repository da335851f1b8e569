// The application's services that the launch and shut-down sequences start and stop, one
// operation per step, in the order the delegate runs them (some of the launch's after the first
// window showed). AbsentAppServices stands for the
// services that are not part of this build: each of its steps has nothing to start or stop; it
// still owns the workspace and the tab services, as every build has tabs (the composition root's
// are these).
#pragma once

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "TermMux/workspace/Workspace.h"
#include "app/arrange/DisplayAccessibility.h"
#include "app/editor/EditorWindowServices.h"
#include "app/tabs/PaneChrome.h"
#include "app/tabs/QtMainThreadPost.h"
#include "app/tabs/TabServices.h"

namespace TermMux {
class SessionServices;
}

namespace Ombry {

class AIAnswerPanels;
class AppConfiguration;
class AppDelegate;
class AppHighlights;
class ApplicationHistoryFeed;
class CommandStoreLoader;
class EditorWindows;
class SharedLocalModel;
class LayoutsPanel;
class LibraryPanel;
struct PaneEffects;
class RecentClosedTab;
class SecureKeyboardEntry;
class TailnetPanel;
class TerminalMCPSecureState;
class TerminalWindowRegistry;
class WindowMenuActions;

class AppServices {
  public:
    virtual ~AppServices() = default;
    // Launch: first, the delegate that launches (it outlives the services).
    virtual void launchedBy(AppDelegate& delegate) = 0;
    virtual void startConfiguration() = 0;  // first-run migration, load, apply, watch
    // The settings of ombry.toml that startConfiguration starts; the delegate's toggles write
    // through it (null: none, the toggles write nothing).
    virtual AppConfiguration* configuration() = 0;
    virtual void startHistory() = 0;  // the history feed at the setting the configuration left
    virtual void startEditorServer() = 0;   // with the request handler set before it listens
    virtual void installMainMenu() = 0;
    virtual void startMenuBarActivity() = 0;
    virtual void installSecureInputObservers() = 0;
    // The secure keyboard entry the menu's switch turns (none: the switch only stores it).
    virtual SecureKeyboardEntry* secureKeyboardEntry() = 0;
    // The AI actions' answer panels, closed when secure keyboard entry turns on (none: none).
    virtual AIAnswerPanels* aiAnswerPanels() = 0;
    virtual void enableQuickTerminalHotKey() = 0;  // only asked when the user default is on
    virtual void installShortcutsOverlay() = 0;
    virtual void registerFinderService() = 0;
    virtual void reloadHighlights(bool force) = 0;
    // Activation.
    virtual void finishHotKeyActivation() = 0;
    // Termination: the editor answers whether quitting may go ahead.
    virtual void confirmTermination(std::function<void(bool)> reply) = 0;
    virtual bool quickTerminalExists() const = 0;
    // What the editor windows are handed: commit-message spelling, draft recovery (null: none).
    virtual EditorWindowServices editorWindows() = 0;
    // The open text editor windows, asked before quitting and closed at termination (null: none).
    virtual EditorWindows* textEditors() = 0;
    // The highlight rules each new pane draws with (null: none).
    virtual const AppHighlights* highlights() const = 0;
    // What each new pane's events and actions reach in the other features (null: nothing).
    virtual std::shared_ptr<const PaneEffects> paneEffects() const = 0;
    // What each new pane's shell is launched with: the editor socket and the agent bridge (null:
    // neither).
    virtual const TermMux::SessionServices* sessionServices() const = 0;
    // The history feed each new pane records its commands to and whose ranker its ghost text
    // reads (null: none).
    virtual ApplicationHistoryFeed* history() = 0;
    // The command library whose abbreviations each new pane expands (null: none).
    virtual std::shared_ptr<const CommandStoreLoader> commandLibrary() const = 0;
    // The secure keyboard entry stamp each new pane's output records are taken with (null: each
    // pane has its own, never on).
    virtual std::shared_ptr<const TerminalMCPSecureState> secureState() const = 0;
    // The local model the system model, each new pane's ghost text and the AI actions use
    // (null: none).
    virtual SharedLocalModel* localModel() = 0;
    // The command library panel (null: none).
    virtual LibraryPanel* libraryPanel() = 0;
    // The memory of the last closed tab that "Reopen Closed Tab" brings back (null: none).
    virtual RecentClosedTab* recentClosedTab() = 0;
    // The panels of "Saved Layouts…" and "Connect to Tailnet Host…" (null: none).
    virtual LayoutsPanel* layoutsPanel() = 0;
    virtual TailnetPanel* tailnetPanel() = 0;
    // The menu actions the terminal windows answer for features above them.
    virtual std::vector<WindowMenuActions*> windowMenuActions() = 0;
    // The pane drag each terminal window's tab starts from its chrome (empty: none).
    virtual PaneDragStarter paneDragStarter() = 0;
    // The desktop's display accessibility settings the windows' layout tools follow.
    virtual DisplayAccessibility displayAccessibility() = 0;
    // The owner of every tab, made before and gone after every service that makes tabs.
    virtual TermMux::Workspace& workspace() = 0;
    // What every tab view is made on (its pane factory, attention services, compression queue);
    // made before and gone after the workspace, so a tab view that loses its panes with the
    // workspace still has them.
    virtual TabServices& tabServices() = 0;
    // Where the windows the services' panels open go: the delegate hands itself in when it is
    // made, and outlives the services.
    virtual void setWindowRegistry(TerminalWindowRegistry& windows) = 0;
    // "New Agent Proposal Window…" and "Review Agent Command Draft…".
    virtual void openAgentProposalWindow() = 0;
    virtual void reviewAgentProposal() = 0;
    // The command hand-off's URLs, from the bus object's Open or this program's command line:
    // true when taken, false when none is a hand-off.
    virtual bool takeHandoffURLs(const QStringList& uris) = 0;
    // Shut-down.
    virtual void unregisterHotKey() = 0;
    virtual void closeQuickTerminal() = 0;
    virtual void revokeAgentGrants() = 0;
    virtual void stopAgentBroker() = 0;
    virtual void flushEditorRecovery() = 0;
    virtual void stopEditorServer() = 0;
    // Last: the threads that read the settings (the history feed's) stop and are joined.
    virtual void stopHistory() = 0;
};

class AbsentAppServices : public AppServices {
  public:
    // On its own workspace and tab services, or (a test's) on ones that outlive it.
    explicit AbsentAppServices(TermMux::Workspace* shared = nullptr,
                               TabServices* sharedTabs = nullptr)
        : shared_(shared), sharedTabs_(sharedTabs) {}

    void launchedBy(AppDelegate&) override {}
    void startConfiguration() override {}
    AppConfiguration* configuration() override { return nullptr; }
    void startHistory() override {}
    void startEditorServer() override {}
    void installMainMenu() override {}
    void startMenuBarActivity() override {}
    void installSecureInputObservers() override {}
    SecureKeyboardEntry* secureKeyboardEntry() override { return nullptr; }
    AIAnswerPanels* aiAnswerPanels() override { return nullptr; }
    void enableQuickTerminalHotKey() override {}
    void installShortcutsOverlay() override {}
    void registerFinderService() override {}
    void reloadHighlights(bool) override {}
    void finishHotKeyActivation() override {}
    void confirmTermination(std::function<void(bool)> reply) override { reply(true); }
    bool quickTerminalExists() const override { return false; }
    EditorWindowServices editorWindows() override { return {}; }
    EditorWindows* textEditors() override { return nullptr; }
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
    TailnetPanel* tailnetPanel() override { return nullptr; }
    std::vector<WindowMenuActions*> windowMenuActions() override { return {}; }
    PaneDragStarter paneDragStarter() override { return {}; }
    DisplayAccessibility displayAccessibility() override { return {}; }
    TermMux::Workspace& workspace() override { return shared_ ? *shared_ : workspace_; }
    TabServices& tabServices() override { return sharedTabs_ ? *sharedTabs_ : tabServices_; }
    void setWindowRegistry(TerminalWindowRegistry&) override {}
    void openAgentProposalWindow() override {}
    void reviewAgentProposal() override {}
    bool takeHandoffURLs(const QStringList&) override { return false; }
    void unregisterHotKey() override {}
    void closeQuickTerminal() override {}
    void revokeAgentGrants() override {}
    void stopAgentBroker() override {}
    void flushEditorRecovery() override {}
    void stopEditorServer() override {}
    void stopHistory() override {}

  protected:
    // Its own tab services, not a test's.
    bool ownsTabServices() const { return !sharedTabs_; }

  private:
    TermMux::Workspace* shared_;
    TabServices* sharedTabs_;
    TabServices tabServices_;
    // Its tabs spawn their panes (the first ones too) with the tab services.
    TermMux::Workspace workspace_{qtMainThreadPost(), &tabServices()};
};

}  // namespace Ombry
