// The application's persistent-terminal controller over the Qt interface and the keyring, as
// the Shell menu's rows reach it, for display tests; the daemon is the one this build made (the
// build tree does not put it beside the test program, as an installation puts it beside Ombry).
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "TermMux/persistent/PersistentTerminalSystem.h"
#include "app/menu/MainMenu.h"
#include "app/menu/MenuDispatcher.h"
#include "app/persistent/PersistentTerminalController.h"
#include "app/persistent/PersistentTerminalDialogs.h"
#include "app/persistent/PersistentTerminalWindow.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry::Testing {

// Registered as the Shell rows' target; the target registered before is put back when it goes.
struct PersistentTerminalInstance {
    using Controller = PersistentTerminalController;
    std::shared_ptr<TermMux::PersistentTerminal::Interface> interface =
        PersistentTerminal::qtInterface();
    TermMux::PersistentTerminal::Post post = [interface = interface](std::function<void()> work) {
        interface->post(std::move(work));
    };
    Controller controller{
        Controller::TicketsProvider([post = post] {
            return TermMux::PersistentTerminal::keyringTickets(bundleIdentifier(), post);
        }),
        TermMux::PersistentTerminal::installedDaemon(bundleIdentifier(), post, OMBRY_SESSIOND_PATH),
        interface};
    ActionResponder* previous = MenuDispatcher::shared().target(Controller::targetName);

    PersistentTerminalInstance() {
        MenuDispatcher::shared().registerTarget(Controller::targetName, &controller);
    }
    ~PersistentTerminalInstance() {
        MenuDispatcher::shared().registerTarget(Controller::targetName, previous);
    }
};

// The Shell menu's row for the action, as the menu bar has it.
inline std::shared_ptr<MenuItem> shellRow(const std::string& action) {
    return MainMenu::make(false)->findAction(action);
}

inline MenuItemState shellRowState(const std::string& action) {
    return MenuDispatcher::shared().validate(*shellRow(action), nullptr);
}

inline bool chooseShellRow(const std::string& action) {
    return MenuDispatcher::shared().send(*shellRow(action), nullptr);
}

inline std::vector<PersistentTerminalWindow*> persistentWindows() {
    std::vector<PersistentTerminalWindow*> windows;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<PersistentTerminalWindow*>(each);
            window && window->isVisible())
            windows.push_back(window);
    return windows;
}

}  // namespace Ombry::Testing
