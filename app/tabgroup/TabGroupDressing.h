// What a tab group is given when a tabbed window makes it: who hears of the new group (the main
// menu gives it its bar) and what fills the compact toolbar it carries. The window that makes the
// group hands its own; a group made with nothing set has no toolbar and tells nobody.
#pragma once

#include <functional>

class QToolBar;

namespace Ombry {

class TabGroupWindow;

struct TabGroupDressing {
    // Told once the group is made.
    std::function<void(TabGroupWindow*)> onCreated;
    // Fills the group's toolbar; no toolbar while unset.
    std::function<void(TabGroupWindow&, QToolBar&)> fillToolbar;
};

}  // namespace Ombry
