// The actions the palette lists and the search that orders them best first. The palette fills
// it with the user's actions ("user:" + id, category "My Actions") and then the menus' actions.
//
// Invariants: identifiers are unique and non-empty; actions keep the order given, the first
// descriptor of an identifier winning.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

struct ActionDescriptor {
    std::string id;
    std::string title;
    std::string category;
    std::string shortcut;  // shown, not searched

    bool operator==(const ActionDescriptor&) const = default;

    // {"id", "title", "category", "shortcut"} in that order, each a string.
    nlohmann::ordered_json toJSON() const;
    // Throws nlohmann::json::exception when a key is missing or not a string.
    static ActionDescriptor fromJSON(const nlohmann::json& json);
};

struct ActionCatalog {
    std::vector<ActionDescriptor> actions;

    ActionCatalog() = default;
    explicit ActionCatalog(const std::vector<ActionDescriptor>& given);

    // A blank query: every action in order. Otherwise the actions whose title (weighing 3/2) or
    // category (2/2) the query matches, by score, then title, then catalogue order.
    std::vector<ActionDescriptor> matching(std::string_view query) const;
};

}  // namespace OmbryLibrary
