// Where the application keeps its open terminal windows: a feature that makes a terminal window
// of its own hands it here once made (the application delegate keeps them, oldest first, for the
// last-window rule and the reopened tab's target).
#pragma once

namespace Ombry {

class TerminalWindow;

class TerminalWindowRegistry {
  public:
    virtual ~TerminalWindowRegistry() = default;
    virtual void addWindow(TerminalWindow* window) = 0;
};

}  // namespace Ombry
