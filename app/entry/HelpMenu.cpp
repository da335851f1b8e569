// The Help menu's actions.
#include "app/entry/HelpMenu.h"

#include <QApplication>

#include "app/entry/AboutOmbry.h"
#include "app/menu/ShortcutsOverlay.h"

namespace Ombry {

// Both actions ignore the integer they are called with; the active window is looked up when the
// item is chosen, not when the table is built.
MenuTarget::Actions HelpMenu::actions(ShortcutsOverlay& overlay) {
    return {
        {"showShortcutsOverlay:", [&overlay](int) { overlay.showUntilInput(); }},
        {"showAbout:", [](int) { AboutOmbry::show(QApplication::activeWindow()); }},
    };
}

}  // namespace Ombry
