// The quick terminal's desktop action.
#include "app/quick/OpenQuickTerminalIntent.h"

#include <QApplication>

#include "app/entry/AppDelegate.h"
#include "app/menu/MenuModel.h"
#include "app/profile/AppValidationProfile.h"
#include "app/quick/QuickTerminalController.h"
#include "app/quick/QuickTerminalPanel.h"

namespace Ombry {

QString OpenQuickTerminalIntent::Unavailable::description() {
    return localizedTitle("Localizable", unavailableText);
}

void OpenQuickTerminalIntent::perform() {
    // No activation precedes a desktop action here: showing the panel is what activates Ombry.
    if (!AppDelegate::shared() || AppValidationProfile::active() ||
        QApplication::activeModalWidget())
        throw Unavailable();
    auto& controller = QuickTerminalController::shared();
    if (controller.hasSheet()) throw Unavailable();
    if (controller.isVisible()) {
        controller.panel()->makeKeyAndOrderFront();
        return;
    }
    controller.toggle(false);
}

std::optional<QString> OpenQuickTerminalIntent::run() {
    try {
        perform();
    } catch (const Unavailable&) {
        return Unavailable::description();
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    }
    return std::nullopt;
}

}  // namespace Ombry
