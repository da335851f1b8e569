// The application's launch services with the settings file in place: the configuration starts
// (first-run migration, load, apply, watch) at its launch step, the main menu is built and
// adopted by the configuration (with the targets of the highlight and user-action items), the
// highlight rules are read at launch and on activation, the shortcuts overlay watches for the
// Command hold, the desktop integration (attention, notifications, the activity item) starts
// and the application's folder service takes its name on the session bus; the other services
// are not part of this build yet.
#pragma once

#include "app/desktop/ApplicationService.h"
#include "app/desktop/DesktopIntegration.h"
#include "app/desktop/FolderTab.h"
#include "app/desktop/MenuBarActivity.h"
#include "app/entry/AppServices.h"
#include "app/entry/SecureKeyboardEntry.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/settings/AppActions.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
#include "app/settings/ConfigurationWindow.h"
#include "app/tabs/LayoutCommands.h"

namespace Ombry {

class ConfigurationAppServices final : public AbsentAppServices {
  public:
    void startConfiguration() override { AppConfiguration::shared().start(); }
    void installMainMenu() override {
        // "Settings…" opens the settings window.
        static MenuTarget settings(
            {{"show:", [](int) { ConfigurationWindow::shared().showWindow(); }}});
        MenuDispatcher::shared().registerTarget("AppConfiguration.Target", &settings);
        // "History & Privacy…" opens the history panel.
        MenuDispatcher::shared().registerTarget(HistoryPrivacyPanel::Target::name,
                                                &HistoryPrivacyPanel::Target::shared());
        AppHighlights::shared().registerMenuTarget();
        AppActions::registerMenuTarget();
        MainMenuController::shared().install(AppConfiguration::shared());
        // The pane menu's swap and move-to-tab items are the layout tools'.
        LayoutCommands::installPaneMenuActions();
    }
    void startMenuBarActivity() override {
        installDesktopIntegration();
        MenuBarActivity::shared().start();
    }
    void registerFinderService() override {
        static ApplicationService service(openFolderTab);
        service.registerOn(QDBusConnection::sessionBus());
    }
    void installSecureInputObservers() override { SecureKeyboardEntry::installObservers(); }
    void reloadHighlights(bool force) override { AppHighlights::shared().reload(force); }
    void installShortcutsOverlay() override {
        ShortcutsOverlay::shared().install([] { return MainMenuController::shared().bar().get(); });
    }
};

}  // namespace Ombry
