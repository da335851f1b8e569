// A window that takes part in the menu's responder chain: the chain walk reaches its responders
// after the focused widget and its parents, nearest first (a terminal window: its tab's focused
// pane, then itself). The walk starts from the key window, or from the selected window of the
// tab group whose menu bar sent the action; a window that is none of these is not walked.
#pragma once

#include <vector>

#include "app/menu/ActionResponder.h"

namespace Ombry {

class WindowResponders {
  public:
    virtual ~WindowResponders() = default;
    virtual std::vector<ActionResponder*> chainResponders() = 0;
};

}  // namespace Ombry
