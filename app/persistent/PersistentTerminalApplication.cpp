// The application's persistent-terminal controller: tickets in the user's keyring (looked for on
// first use), the session daemon installed beside Ombry, and Qt's alerts, chooser and windows.
#include "app/persistent/PersistentTerminalController.h"

#include "TermMux/persistent/PersistentTerminalSystem.h"
#include "app/persistent/PersistentTerminalDialogs.h"
#include "app/profile/AppValidationProfile.h"

namespace Ombry {

std::unique_ptr<PersistentTerminalController> PersistentTerminalController::makeForApplication() {
    auto interface = PersistentTerminal::qtInterface();
    auto post = [interface](std::function<void()> work) { interface->post(std::move(work)); };
    return std::make_unique<PersistentTerminalController>(
        TicketsProvider([post] {
            return TermMux::PersistentTerminal::keyringTickets(bundleIdentifier(), post);
        }),
        TermMux::PersistentTerminal::installedDaemon(bundleIdentifier(), post), interface);
}

}  // namespace Ombry
