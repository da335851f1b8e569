// Puts the user's key bindings of seven pane commands on the main menu. Made over the menu, it
// remembers the built-in shortcut of each bindable item; apply() checks a whole list of
// bindings against the menu before changing anything, then sets every bindable item to its
// binding or back to its built-in shortcut.
//
// Invariants: a thrown Failure leaves every key equivalent as it was; only the key equivalents
// of the bindable items ever change. Collisions are tested on comparison forms (an upper-case
// letter is its lower case with Shift), so two shortcuts that press the same keys collide.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "OmbryLibrary/config/ConfigurationKeyBinding.h"
#include "app/menu/MenuModel.h"
#include "common/CaseFailure.h"

namespace Ombry {

class MenuShortcutRemapper final {
  public:
    using Action = OmbryLibrary::ConfigurationKeyBinding::Action;
    using Binding = OmbryLibrary::ConfigurationKeyBinding;

    enum class FailureCase { ambiguousAction, unavailableAction, duplicateAction, conflict };
    struct FailureActions {
        Action action;
        std::optional<Action> other;  // conflict only: the action it collides with
        bool operator==(const FailureActions&) const = default;
    };
    class Failure final : public OmbryCommon::CaseFailure<FailureCase, FailureActions> {
      public:
        Failure(Case failureCase, Action action, std::optional<Action> other = std::nullopt)
            : CaseFailure(failureCase, {action, other}), message_(describe()) {}
        const char* what() const noexcept override { return message_.c_str(); }

      private:
        std::string describe() const;
        std::string message_;
    };

    struct Original {
        std::shared_ptr<MenuItem> item;
        KeyEquivalent equivalent;
    };

    // The menu action each bindable action is tied to ("splitRight:" ...).
    static const char* menuAction(Action action);
    // The bindable action an item stands for: none for an item with a target or no action.
    static std::optional<Action> bindableAction(const MenuItem& item);
    // The form shortcuts are compared in: an upper-case letter A-Z becomes its lower case with
    // Shift added.
    static KeyEquivalent comparisonForm(const KeyEquivalent& equivalent);
    static std::uint32_t mask(const std::set<Binding::Modifier>& modifiers);

    // Throws ambiguousAction when two items send one bindable action.
    explicit MenuShortcutRemapper(std::shared_ptr<Menu> menu);

    // Throws before any change. Returns whether a key equivalent changed.
    bool apply(const std::vector<Binding>& bindings, const std::vector<KeyEquivalent>& reserved);

    const std::map<Action, Original>& originals() const { return originals_; }

  private:
    std::shared_ptr<Menu> menu_;
    std::map<Action, Original> originals_;
};

}  // namespace Ombry
