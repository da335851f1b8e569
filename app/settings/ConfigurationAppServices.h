// The application's launch services with the settings file in place: the configuration starts
// (first-run migration, load, apply, watch) at its launch step, the main menu is built and
// adopted by the configuration, and the shortcuts overlay watches for the Command hold; the
// other services are not part of this build yet.
#pragma once

#include "app/entry/AppServices.h"
#include "app/history/HistoryPrivacyPanel.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/ConfigurationWindow.h"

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
        MainMenuController::shared().install(AppConfiguration::shared());
    }
    void installShortcutsOverlay() override {
        ShortcutsOverlay::shared().install([] { return MainMenuController::shared().bar().get(); });
    }
};

}  // namespace Ombry
