// The quick terminal's desktop action.
#include "app/quick/OpenQuickTerminalIntent.h"

#include <QApplication>

#include "app/menu/MenuModel.h"
#include "app/profile/AppValidationProfile.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalPanel.h"

namespace Ombry {

QString OpenQuickTerminalIntent::Unavailable::description() {
    return localizedTitle("Localizable", unavailableText);
}

void OpenQuickTerminalIntent::perform(QuickTerminalController& controller, bool launched) {
    // No activation precedes a desktop action here: showing the panel is what activates Ombry.
    if (!launched || AppValidationProfile::active() || QApplication::activeModalWidget())
        throw Unavailable();
    if (controller.hasSheet()) throw Unavailable();
    if (controller.isVisible()) {
        controller.panel()->makeKeyAndOrderFront();
        return;
    }
    controller.toggle(false);
}

std::optional<QString> OpenQuickTerminalIntent::run(QuickTerminalController& controller,
                                                    bool launched) {
    try {
        perform(controller, launched);
    } catch (const Unavailable&) {
        return Unavailable::description();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return std::nullopt;
}

}  // namespace Ombry
