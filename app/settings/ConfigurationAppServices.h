// The application's launch services with the settings file in place: the configuration starts
// (first-run migration, load, apply, watch) at its launch step, the main menu is built and
// adopted by the configuration (with the targets of the highlight and user-action items), the
// highlight rules are read at launch and on activation, and the shortcuts overlay watches for the
// Command hold; the other services are not part of this build yet.
#pragma once

#include "app/entry/AppServices.h"
#include "app/menu/MainMenuController.h"
#include "app/menu/MenuDispatcher.h"
#include "app/menu/MenuTarget.h"
#include "app/menu/ShortcutsOverlay.h"
#include "app/settings/AppActions.h"
#include "app/settings/AppConfiguration.h"
#include "app/settings/AppHighlights.h"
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
        AppHighlights::shared().registerMenuTarget();
        AppActions::registerMenuTarget();
        MainMenuController::shared().install(AppConfiguration::shared());
    }
    void reloadHighlights(bool force) override { AppHighlights::shared().reload(force); }
    void installShortcutsOverlay() override {
        ShortcutsOverlay::shared().install([] { return MainMenuController::shared().bar().get(); });
    }
};

}  // namespace Ombry
