// A pane's display name from its given name, title, host and folder.
#include "TermMux/workspace/PaneDisplayName.h"

#include <vector>

#include "OmbryLibrary/safety/DisguisingCharacters.h"

namespace TermMux {
namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The path without repeated slashes, "." and resolvable ".." parts, and with no slash at its end
// (the root stays "/"), so that "/home/u/" and "/home//u" are the same folder.
std::string cleanedPath(std::string_view path) {
    const bool absolute = path.starts_with('/');
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == ".." && !parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (part != ".." || !absolute) {  // nothing is above the root
            parts.push_back(part);
        }
    }
    std::string cleaned = absolute ? "/" : "";
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) cleaned += '/';
        cleaned += parts[index];
    }
    return cleaned.empty() ? "." : cleaned;
}

}  // namespace

std::string paneDisplayName(const WorkspacePane& pane, std::string_view title,
                            std::string_view homeFolder) {
    // A name from a saved layout was never checked as a typed one: what would not show as
    // itself is shown escaped.
    if (const auto given = pane.givenName()) return OmbryLibrary::escapedDisguises(*given);
    const auto trimmed = trimmedSpacesAndTabs(title);
    if (!trimmed.empty() && trimmed != "~") return std::string(trimmed);
    if (const auto& remote = pane.session().remote()) return remote->displayName();
    const auto directory = pane.session().currentDirectory();
    if (!directory || directory->empty()) return "Shell";
    const std::string folder = cleanedPath(*directory);
    if (!homeFolder.empty() && folder == cleanedPath(homeFolder)) return "~";
    if (folder == "/") return "/";
    return folder.substr(folder.rfind('/') + 1);
}

}  // namespace TermMux
