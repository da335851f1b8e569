// The remapper's checks and changes.
#include "app/menu/MenuShortcutRemapper.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>

namespace Ombry {

namespace {

using Action = MenuShortcutRemapper::Action;

constexpr std::array<const char*, 8> menuActions{
    "splitRight:", "splitDown:", "focusLeft:",  "focusRight:",
    "focusUp:",    "focusDown:", "toggleZoom:", "toggleFullScreen:"};

std::string settingsName(Action action) {
    return std::string(OmbryLibrary::ConfigurationKeyBinding::rawValue(action));
}

// The text of a message in the "ShortcutConfiguration" table, "%@" filled in order.
std::string formatted(const char* english, std::initializer_list<std::string> arguments) {
    std::string text = QCoreApplication::translate("ShortcutConfiguration", english).toStdString();
    for (const auto& argument : arguments) {
        const auto at = text.find("%@");
        if (at == std::string::npos) break;
        text.replace(at, 2, argument);
    }
    return text;
}

bool hasUserKeyEquivalent(const MenuItem& item) {
    return !item.userKeyEquivalent.empty();
}

}  // namespace

std::string MenuShortcutRemapper::Failure::describe() const {
    const auto& actions = payload();
    switch (failureCase()) {
        case FailureCase::ambiguousAction:
        case FailureCase::unavailableAction:
            return formatted("Shortcut action %@ is unavailable.", {settingsName(actions.action)});
        case FailureCase::duplicateAction:
            return formatted("Shortcut action %@ is listed twice.", {settingsName(actions.action)});
        case FailureCase::conflict:
            if (!actions.other)
                return formatted("The shortcut for %@ is already in use.",
                                 {settingsName(actions.action)});
            return formatted("The shortcuts for %@ and %@ conflict.",
                             {settingsName(actions.action), settingsName(*actions.other)});
    }
    return {};
}

const char* MenuShortcutRemapper::menuAction(Action action) {
    return menuActions[static_cast<std::size_t>(action)];
}

std::optional<Action> MenuShortcutRemapper::bindableAction(const MenuItem& item) {
    if (item.target || item.action.empty()) return std::nullopt;
    for (auto action : Binding::allActions())
        if (item.action == menuAction(action)) return action;
    return std::nullopt;
}

KeyEquivalent MenuShortcutRemapper::comparisonForm(const KeyEquivalent& equivalent) {
    KeyEquivalent form = equivalent;
    if (form.key.size() == 1 && form.key[0] >= 'A' && form.key[0] <= 'Z') {
        form.key[0] = static_cast<char>(form.key[0] - 'A' + 'a');
        form.modifiers |= MenuModifier::shift;
    }
    return form;
}

std::uint32_t MenuShortcutRemapper::mask(const std::set<Binding::Modifier>& modifiers) {
    std::uint32_t result = 0;
    for (auto modifier : modifiers) switch (modifier) {
            case Binding::Modifier::command:
                result |= MenuModifier::command;
                break;
            case Binding::Modifier::shift:
                result |= MenuModifier::shift;
                break;
            case Binding::Modifier::control:
                result |= MenuModifier::control;
                break;
            case Binding::Modifier::option:
                result |= MenuModifier::option;
                break;
        }
    return result;
}

MenuShortcutRemapper::MenuShortcutRemapper(std::shared_ptr<Menu> menu) : menu_(std::move(menu)) {
    std::set<Action> met;
    for (const auto& item : allItems(*menu_)) {
        const auto action = bindableAction(*item);
        if (!action) continue;
        if (!met.insert(*action).second) throw Failure(FailureCase::ambiguousAction, *action);
        if (hasUserKeyEquivalent(*item)) continue;
        originals_.emplace(*action, Original{item, item->keyEquivalent});
    }
}

bool MenuShortcutRemapper::apply(const std::vector<Binding>& bindings,
                                 const std::vector<KeyEquivalent>& reserved) {
    const auto current = allItems(*menu_);
    auto isCurrent = [&](const std::shared_ptr<MenuItem>& item) {
        return std::find(current.begin(), current.end(), item) != current.end();
    };

    std::map<Action, const Original*> available;
    for (const auto& [action, original] : originals_)
        if (isCurrent(original.item) && bindableAction(*original.item) == action &&
            !hasUserKeyEquivalent(*original.item))
            available.emplace(action, &original);

    std::map<Action, KeyEquivalent> requested;
    for (const auto& binding : bindings) {
        if (!available.contains(binding.action))
            throw Failure(FailureCase::unavailableAction, binding.action);
        if (requested.contains(binding.action))
            throw Failure(FailureCase::duplicateAction, binding.action);
        requested.emplace(binding.action, KeyEquivalent{binding.key, mask(binding.modifiers)});
    }

    std::vector<KeyEquivalent> inUse;
    for (const auto& equivalent : reserved) inUse.push_back(comparisonForm(equivalent));
    for (const auto& item : current) {
        const bool bindable =
            std::any_of(available.begin(), available.end(),
                        [&](const auto& entry) { return entry.second->item == item; });
        if (!bindable && !item->keyEquivalent.key.empty())
            inUse.push_back(comparisonForm(item->keyEquivalent));
    }

    auto wanted = [&](Action action) {
        const auto found = requested.find(action);
        return found != requested.end() ? found->second : available.at(action)->equivalent;
    };

    std::vector<std::pair<KeyEquivalent, Action>> taken;
    for (auto action : Binding::allActions()) {
        if (!available.contains(action)) continue;
        const auto form = comparisonForm(wanted(action));
        if (form.key.empty()) continue;
        if (std::find(inUse.begin(), inUse.end(), form) != inUse.end())
            throw Failure(FailureCase::conflict, action);
        for (const auto& [earlier, earlierAction] : taken)
            if (earlier == form) throw Failure(FailureCase::conflict, action, earlierAction);
        taken.emplace_back(form, action);
    }

    bool changed = false;
    for (auto action : Binding::allActions()) {
        if (!available.contains(action)) continue;
        const auto target = wanted(action);
        auto& item = *available.at(action)->item;
        if (item.keyEquivalent != target) {
            item.keyEquivalent = target;
            changed = true;
        }
    }
    return changed;
}

}  // namespace Ombry
