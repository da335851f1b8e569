// Something that answers menu actions by name: a window, the delegate, a pane, or a named
// target such as a panel's controller. The same names come from the menu bar and the palette.
#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace Ombry {

// What validation says about an item right now.
struct MenuItemState {
    bool enabled = true;
    std::optional<bool> checked;   // none: the item shows no check mark
    std::optional<QString> title;  // none: the item keeps its title
};

class ActionResponder {
  public:
    virtual ~ActionResponder() = default;
    virtual bool respondsTo(std::string_view action) const = 0;
    virtual MenuItemState validate(std::string_view /*action*/) { return {}; }
    // The state of one tagged item (a preset switch, say); by default that of its action.
    virtual MenuItemState validateItem(std::string_view action, int /*tag*/) {
        return validate(action);
    }
    // tag: the item's tag (the saved layout's number), 0 otherwise.
    virtual void perform(std::string_view action, int tag) = 0;
};

}  // namespace Ombry
