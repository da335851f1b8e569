/*
 * Turns the keys and action texts of one shortcut entry into a binding, or into nothing if either
 * breaks a rule. make looks up the action, splits the keys text at its plus signs, takes the last
 * part as the letter and the others as modifiers. The name arrays serve both directions, from enum
 * to text and back, so their order has to follow the enums.
 */
#include "OmbryLibrary/config/ConfigurationKeyBinding.h"

#include <vector>

namespace OmbryLibrary {

namespace {

using Action = ConfigurationKeyBinding::Action;
using Modifier = ConfigurationKeyBinding::Modifier;

// Indexed by the Action value, so the names must keep the enum's order.
constexpr std::array<std::string_view, 8> actionNames{"split.right",      "split.down",    "pane.focus.left",
                                                      "pane.focus.right", "pane.focus.up", "pane.focus.down",
                                                      "pane.zoom",        "window.full_screen"};
// The position is the Modifier value in both directions: shift is at index 1 and reads back as
// Modifier::shift.
constexpr std::array<std::string_view, 4> modifierNames{"cmd", "shift", "ctrl", "opt"};

// Splits at each plus and keeps empty parts: cmd+shift+d gives three parts, cmd+ gives cmd and an
// empty one. There is at least one part even for empty text, so make can call back(). The parts
// are views into the caller's text.
std::vector<std::string_view> partsOf(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const auto plus = text.find('+', start);
        parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
        if (plus == std::string_view::npos) return parts;
        start = plus + 1;
    }
}

}  // namespace

const std::array<Action, 8>& ConfigurationKeyBinding::allActions() {
    static constexpr std::array<Action, 8> actions{Action::splitRight, Action::splitDown, Action::focusLeft,
                                                   Action::focusRight, Action::focusUp,   Action::focusDown,
                                                   Action::zoom,       Action::fullScreen};
    return actions;
}

std::string_view ConfigurationKeyBinding::rawValue(Action action) { return actionNames[static_cast<std::size_t>(action)]; }

std::optional<Action> ConfigurationKeyBinding::actionFromRawValue(std::string_view text) {
    for (auto action : allActions())
        if (rawValue(action) == text) return action;
    return std::nullopt;
}

std::string_view ConfigurationKeyBinding::rawValue(Modifier modifier) {
    return modifierNames[static_cast<std::size_t>(modifier)];
}

std::optional<Modifier> ConfigurationKeyBinding::modifierFromRawValue(std::string_view text) {
    for (std::size_t index = 0; index < modifierNames.size(); ++index)
        if (modifierNames[index] == text) return static_cast<Modifier>(index);
    return std::nullopt;
}

std::optional<ConfigurationKeyBinding> ConfigurationKeyBinding::make(std::string_view keys, std::string_view action) {
    const auto parsedAction = actionFromRawValue(action);
    if (!parsedAction || keys.size() > maximumKeysBytes) return std::nullopt;
    const auto parts = partsOf(keys);
    const auto key = parts.back();
    // An empty last part, an upper-case letter, a digit or a named key is refused here.
    if (key.size() != 1 || key[0] < 'a' || key[0] > 'z') return std::nullopt;
    std::set<Modifier> modifiers;
    // Stops before the last part, which is the letter.
    for (std::size_t index = 0; index + 1 < parts.size(); ++index) {
        const auto modifier = modifierFromRawValue(parts[index]);
        // insert reports false for a modifier already present, so cmd+cmd+d is refused, as is an
        // unknown or empty part.
        if (!modifier || !modifiers.insert(*modifier).second) return std::nullopt;
    }
    // Shortcuts such as shift+d or a lone d are refused; this keeps the rule that a binding always
    // holds command.
    if (!modifiers.contains(Modifier::command)) return std::nullopt;
    // The letter is copied into a string of its own, so the binding does not depend on the
    // caller's text.
    return ConfigurationKeyBinding{*parsedAction, std::string(key), std::move(modifiers)};
}

}  // namespace OmbryLibrary
