// A keyboard shortcut of the settings file for one of seven pane commands or full screen: an
// entry of the array of tables "keybind", such as keys = "cmd+shift+d" with action =
// "split.down".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct ConfigurationKeyBinding {
    enum class Action : std::uint8_t {
        splitRight,
        splitDown,
        focusLeft,
        focusRight,
        focusUp,
        focusDown,
        zoom,
        fullScreen,
    };
    // In the order written by convention; a set, so the written order plays no part.
    enum class Modifier : std::uint8_t { command, shift, control, option };

    // A keys text longer than this is refused before it is split.
    static constexpr std::size_t maximumKeysBytes = 32;

    Action action;
    std::string key;  // one letter "a" to "z"
    std::set<Modifier> modifiers;  // always holds command

    // The binding of one entry, or nothing when the entry is invalid.
    static std::optional<ConfigurationKeyBinding> make(std::string_view keys, std::string_view action);

    static const std::array<Action, 8>& allActions();
    static std::string_view rawValue(Action action);
    static std::optional<Action> actionFromRawValue(std::string_view text);
    static std::string_view rawValue(Modifier modifier);
    static std::optional<Modifier> modifierFromRawValue(std::string_view text);

    bool operator==(const ConfigurationKeyBinding&) const = default;
};

}  // namespace OmbryLibrary
