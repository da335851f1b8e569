// The Help menu's target: "Keyboard Shortcuts" shows the shortcuts sheet over the key terminal
// window until the next key press or click, "About Ombry" the About window.
#pragma once

#include "app/menu/MenuTarget.h"

namespace Ombry {

class ShortcutsOverlay;

struct HelpMenu {
    // The overlay outlives the actions.
    static MenuTarget::Actions actions(ShortcutsOverlay& overlay);
};

}  // namespace Ombry
