// Named menu targets registered with a dispatcher for as long as this object lives: withdrawn in
// reverse order when it goes, so no menu item reaches a responder that is gone. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace Ombry {

class ActionResponder;
class MenuDispatcher;

class MenuRegistrations final {
  public:
    explicit MenuRegistrations(MenuDispatcher& dispatcher) : dispatcher_(dispatcher) {}
    ~MenuRegistrations();
    MenuRegistrations(const MenuRegistrations&) = delete;
    MenuRegistrations& operator=(const MenuRegistrations&) = delete;

    // The responder must outlive this object (or its name's next registration).
    void add(const std::string& name, ActionResponder& responder);

  private:
    MenuDispatcher& dispatcher_;
    std::vector<std::string> names_;
};

}  // namespace Ombry
