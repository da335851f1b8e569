// The contents of actions.toml: the user's actions in file order and the built-in context-menu
// items to hide, read and checked in a fixed order; the first problem is thrown as
// UserActionsError naming the action by its id.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/config/UserAction.h"

namespace OmbryLibrary {

struct UserActionsDocument {
    static constexpr std::size_t maxBytes = 65536;
    static constexpr std::size_t maxActions = 200;

    std::vector<UserAction> actions;
    // Identifiers of built-in items, not checked here.
    std::set<std::string> hiddenBuiltins;

    bool operator==(const UserActionsDocument&) const = default;

    // Pure; no file access.
    static UserActionsDocument parse(std::string_view text);
};

}  // namespace OmbryLibrary
