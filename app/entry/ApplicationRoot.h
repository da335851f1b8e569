// The composition root: the application's services, built once in dependency order, owned here,
// handed to the views that need them by reference, and torn down in reverse order when the
// delegate that runs the launch and shut-down steps goes (before the application object).
// Members are declared in dependency order, so C++ destroys them in reverse; the menu targets'
// registrations are declared last and withdrawn first, so no menu item reaches a service that
// is gone. A panel is made on first use, as before, but by the root and kept until the root
// goes.
//
// Adding a service: a member below, after the services it needs and before the registrations;
// it receives what it needs in its constructor; its menu target is a MenuTarget member
// registered in installMainMenu. The services of this build that are still shared() singletons
// are named in README.md ("Services and singletons") with the reason each stays.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/ApplicationService.h"
#include "app/editor/EditorSpelling.h"
#include "app/entry/AppServices.h"
#include "app/menu/MenuTarget.h"

namespace Ombry {

class AutoFoldMenuTarget;
class ConfigurationWindow;
class LocalModelPanel;
class SSHTmuxPreviewPanel;
class TerminalMCPActivityPanel;
class TimelinePanel;

class ApplicationRoot final : public AbsentAppServices {
  public:
    ApplicationRoot();
    ~ApplicationRoot() override;
    ApplicationRoot(const ApplicationRoot&) = delete;
    ApplicationRoot& operator=(const ApplicationRoot&) = delete;

    // The launch steps.
    void startConfiguration() override;
    void startEditorServer() override;
    void installMainMenu() override;
    void startMenuBarActivity() override;
    void installSecureInputObservers() override;
    void enableQuickTerminalHotKey() override;
    void installShortcutsOverlay() override;
    void registerFinderService() override;
    void reloadHighlights(bool force) override;
    void finishHotKeyActivation() override;
    // The shut-down steps.
    bool quickTerminalExists() const override;
    EditorSpelling* editorSpelling() override { return &editorSpelling_; }
    void unregisterHotKey() override;
    void closeQuickTerminal() override;
    void revokeAgentGrants() override;
    void stopAgentBroker() override;
    void flushEditorRecovery() override;
    void stopEditorServer() override;

    // The panels, each made on first use.
    ConfigurationWindow& settingsWindow();
    LocalModelPanel& localModelPanel();
    AutoFoldMenuTarget& autoFold();
    TimelinePanel& timeline();
    TerminalMCPActivityPanel& mcpActivity();
    SSHTmuxPreviewPanel& tmuxPreview();

  private:
    // Named menu targets registered with the dispatcher, withdrawn in reverse when the root goes.
    class Registrations {
      public:
        Registrations() = default;
        Registrations(const Registrations&) = delete;
        Registrations& operator=(const Registrations&) = delete;
        ~Registrations();
        void add(const std::string& name, ActionResponder& responder);

      private:
        std::vector<std::string> names_;
    };

    // Services, in dependency order (the configuration, the defaults and the dispatcher they
    // use are still process-wide: see README.md).
    EditorSpelling editorSpelling_;
    std::unique_ptr<ConfigurationWindow> settingsWindow_;
    std::unique_ptr<LocalModelPanel> localModelPanel_;
    std::unique_ptr<AutoFoldMenuTarget> autoFold_;
    std::unique_ptr<TimelinePanel> timeline_;
    std::unique_ptr<TerminalMCPActivityPanel> mcpActivity_;
    std::unique_ptr<SSHTmuxPreviewPanel> tmuxPreview_;
    std::unique_ptr<ApplicationService> folderService_;

    // The menu targets that reach them.
    MenuTarget settingsTarget_;
    MenuTarget autoFoldTarget_;
    MenuTarget localModelTarget_;
    MenuTarget delegateTarget_;
    MenuTarget timelineTarget_;
    MenuTarget mcpActivityTarget_;
    MenuTarget tmuxPreviewTarget_;

    // Last: withdrawn before anything above goes.
    Registrations registrations_;
};

}  // namespace Ombry
