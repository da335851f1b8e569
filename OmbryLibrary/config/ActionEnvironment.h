// Where a user action is invoked: the contexts that hold (a selection, a link or path under the
// pointer, a ready prompt, a local or SSH pane ...) and the values its placeholders take.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary {

// Raw values: "selection", "link", "path", "error", "block", "at_prompt", "ssh", "local".
enum class ActionContext { selection, link, path, error, block, atPrompt, ssh, local };

struct ActionContexts {
    // In the order above.
    static const std::vector<ActionContext>& allCases();
    static std::string_view rawValue(ActionContext context);
    // Exact, case-sensitive.
    static std::optional<ActionContext> fromRawValue(std::string_view raw);
};

struct ActionEnvironment {
    std::set<ActionContext> contexts;
    std::optional<std::string> selection;
    std::optional<std::string> link;
    std::optional<std::string> path;
    std::optional<std::string> cwd;

    bool operator==(const ActionEnvironment&) const = default;
};

}  // namespace OmbryLibrary
