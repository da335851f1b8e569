// Registering the quick terminal's menu targets.
#include "app/quick/QuickTerminalTargets.h"

#include "app/menu/MenuDispatcher.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalHotKey.h"

namespace Ombry {

void registerQuickTerminalTargets() {
    auto& dispatcher = MenuDispatcher::shared();
    // Both targets go into the one shared dispatcher by address, each under its own class's
    // targetName constant, so changing a name needs no edit here.
    dispatcher.registerTarget(QuickTerminalController::targetName,
                              &QuickTerminalController::shared());
    dispatcher.registerTarget(QuickTerminalHotKey::targetName, &QuickTerminalHotKey::shared());
}

}  // namespace Ombry
