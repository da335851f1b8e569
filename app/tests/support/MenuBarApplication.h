// The application as a person starts it under a window manager: the settings of the test's own
// folder, the menu bar installed over them, the panes handed the layout tools' moves and the
// delegate; launch() opens the first terminal window. Every terminal window is closed, and gone, before the next test looks for the key one.
#pragma once

#include <QApplication>

#include "app/entry/AppDelegate.h"
#include "app/session/PaneEffects.h"
#include "app/settings/AppConfiguration.h"
#include "app/tabs/TerminalPaneFactory.h"
#include "app/tests/support/CloseTerminalWindows.h"
#include "app/tests/support/QtApp.h"
#include "app/tests/support/SettingsFolder.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/tests/support/TestWorkspaceServices.h"
#include "app/tests/support/WindowManager.h"
#include "app/window/MainMenuController.h"
#include "app/window/WindowLayoutActions.h"

namespace Ombry::Testing {

struct MenuBarApplication {
    MenuBarApplication() {
        WindowLayoutActions::installPaneMenuActions(*paneEffects);
        installTerminalPaneFactory(Ombry::Testing::testTabServices(), nullptr, paneEffects);
        configuration->start();
        menu.install(*configuration);
    }
    ~MenuBarApplication() { closeTerminalWindows(); }
    void launch() {
        delegate.setSettings(configuration.get(), settings.defaults.get());
        delegate.applicationDidFinishLaunching();
    }

    QApplication& application = qtApp();
    std::shared_ptr<PaneEffects> paneEffects = std::make_shared<PaneEffects>();
    WindowManager manager;
    SettingsFolder settings;
    decltype(settings.configuration()) configuration = settings.configuration();
    MainMenuController menu{Ombry::Testing::testWorkspace(), Ombry::Testing::testTabServices()};
    AppDelegate delegate{Ombry::Testing::testWorkspaceServices()};
};

}  // namespace Ombry::Testing
