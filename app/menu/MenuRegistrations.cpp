#include "app/menu/MenuRegistrations.h"

#include "app/menu/MenuDispatcher.h"

namespace Ombry {

MenuRegistrations::~MenuRegistrations() {
    for (auto name = names_.rbegin(); name != names_.rend(); ++name)
        dispatcher_.registerTarget(*name, nullptr);
}

void MenuRegistrations::add(const std::string& name, ActionResponder& responder) {
    dispatcher_.registerTarget(name, &responder);
    names_.push_back(name);
}

}  // namespace Ombry
