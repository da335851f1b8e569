// The application delegate: the launch sequence up to the first terminal window and, once that
// window showed its first frame, the services nothing on it needs sooner; the registry
// of open terminal windows (oldest first), activation, the last-window rule, the deferred
// termination answer and the shut-down sequence. Each step is recorded in order. It answers the
// application-wide menu actions: a new window, quitting and the five privacy and display
// toggles, each shown with a check mark read from the setting it writes. Main thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/entry/AppServices.h"
#include "app/menu/ActionResponder.h"
#include "app/window/LayoutPrompts.h"
#include "app/window/TerminalWindowRegistry.h"

namespace OmbryDefaults {
class UserDefaults;
}

namespace Ombry {

class AppConfiguration;
class TabbedWindow;
class TerminalWindow;

class AppDelegate final : public QObject, public ActionResponder, public TerminalWindowRegistry {
    Q_OBJECT
  public:
    explicit AppDelegate(
        std::unique_ptr<AppServices> services = std::make_unique<AbsentAppServices>());
    ~AppDelegate() override;

    const std::vector<TerminalWindow*>& windows() const { return windows_; }
    void addWindow(TerminalWindow* window) override;
    void removeWindow(TerminalWindow* window) override;
    // The steps run so far, by name, in order.
    const std::vector<std::string>& steps() const { return steps_; }

    // How long the last launch steps wait for the first window's first frame at most.
    static constexpr std::chrono::milliseconds afterFirstPaintLimit{2000};

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    bool applicationShouldTerminateAfterLastWindowClosed() const;
    // Answers later: the reply comes with the editor's answer, after the question about programs
    // still running in panes (true: terminate).
    void applicationShouldTerminate(std::function<void(bool)> reply);
    // What quitting asks when programs run in panes (CloseQuestion); a test hands its own.
    LayoutPrompts quitPrompts;
    // Quit: ends the event loop once the editor agrees; a request while one waits is ignored.
    void terminate();
    void applicationWillTerminate();

    // Opens and shows a new terminal window (960 × 600, centred) in the focused local pane's
    // directory of the key window. False when its first pane could not be made (an alert said
    // why).
    bool openNewWindow();

    // The window a reopened tab goes to (see PreferredTerminalWindow.h); null when none is
    // usable.
    TerminalWindow* preferredTerminalWindow(TerminalWindow* excluding,
                                            const QList<TabbedWindow*>& candidates) const override;
    const OmbryDefaults::UserDefaults& userDefaults() const override { return defaults(); }

    // The toggles' settings: the configuration they write through (the services' when not set)
    // and the user defaults they read (the application's own when not set).
    void setSettings(AppConfiguration* configuration, OmbryDefaults::UserDefaults* defaults);
    // Asks before terminal content may show in notifications; true: "Show Content".
    std::function<bool()> confirmNotificationContent;

    static std::set<std::string> menuActions();
    bool respondsTo(std::string_view action) const override;
    // A toggle's check mark: the value now in force of the setting the toggle writes.
    MenuItemState validate(std::string_view action) override;
    void perform(std::string_view action, int tag) override;

    // What the editor windows the delegate's commands open are handed.
    EditorWindowServices editorWindows() const { return services_->editorWindows(); }
    EditorWindows* textEditors() const { return services_->textEditors(); }
    // The highlight rules the pane factory hands each new pane.
    const AppHighlights* highlights() const { return services_->highlights(); }
    // The pane effects the pane factory hands each new pane.
    std::shared_ptr<const PaneEffects> paneEffects() const { return services_->paneEffects(); }
    // The session services the pane factory launches each new pane's shell with.
    const TermMux::SessionServices* sessionServices() const { return services_->sessionServices(); }
    // The history feed the pane factory hands each new pane.
    ApplicationHistoryFeed* history() const { return services_->history(); }
    // The command library the pane factory hands each new pane.
    std::shared_ptr<const CommandStoreLoader> commandLibrary() const {
        return services_->commandLibrary();
    }
    // The secure keyboard entry stamp the pane factory hands each new pane.
    std::shared_ptr<const TerminalMCPSecureState> secureState() const {
        return services_->secureState();
    }
    // The local model the entry serves the system model from and the pane factory hands out.
    SharedLocalModel* localModel() const { return services_->localModel(); }
    // The settings in effect; null: neither set nor among the services.
    AppConfiguration* configuration() const;
    LibraryPanel* libraryPanel() const { return services_->libraryPanel(); }
    RecentClosedTab* recentClosedTab() const override { return services_->recentClosedTab(); }
    LayoutsPanel* layoutsPanel() const override { return services_->layoutsPanel(); }
    DisplayAccessibility displayAccessibility() const override {
        return services_->displayAccessibility();
    }
    TailnetPanel* tailnetPanel() const override { return services_->tailnetPanel(); }
    TermMux::Workspace& workspace() override { return services_->workspace(); }
    TabServices& tabServices() override { return services_->tabServices(); }
    std::vector<WindowMenuActions*> windowMenuActions() const override {
        return services_->windowMenuActions();
    }
    PaneDragStarter paneDragStarter() const override { return services_->paneDragStarter(); }

    // The agent proposal window's commands, which the services carry out.
    void openAgentProposalWindow() { services_->openAgentProposalWindow(); }
    void reviewAgentProposal() { services_->reviewAgentProposal(); }
    // Hand-off URLs this program was started with, which the services review.
    bool takeHandoffURLs(const QStringList& uris) { return services_->takeHandoffURLs(uris); }

    void toggleSecureInput();
    void toggleExplainOnHover();
    void toggleBidi();
    void toggleRemoteClipboard();
    void toggleNotificationContent();

  private:
    OmbryDefaults::UserDefaults& defaults() const;
    void record(const char* step) { steps_.emplace_back(step); }
    // The launch steps after the first frame; none once termination began.
    void finishLaunching();

    std::unique_ptr<AppServices> services_;
    std::vector<TerminalWindow*> windows_;
    std::vector<std::string> steps_;
    bool terminating_ = false;
    bool terminationAsked_ = false;
    AppConfiguration* configuration_ = nullptr;
    OmbryDefaults::UserDefaults* defaults_ = nullptr;
};

}  // namespace Ombry
