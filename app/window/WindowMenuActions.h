// Menu actions of a terminal window that a feature above the window layer answers (the session
// archives, the layout overview): the composition root hands them to the window registry, and every
// window the registry keeps answers them after its own actions. Main thread only.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "app/menu/ActionResponder.h"

namespace Ombry {

class TerminalWindow;

class WindowMenuActions {
  public:
    virtual ~WindowMenuActions() = default;

    virtual std::set<std::string> actions() const = 0;
    virtual bool answers(std::string_view action) const = 0;
    virtual MenuItemState validate(TerminalWindow& window, std::string_view action) = 0;
    virtual void perform(TerminalWindow& window, std::string_view action, int tag) = 0;
};

}  // namespace Ombry
