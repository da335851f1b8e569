// Textual path joining and standardization.
#include "TermEngine/paths/PathText.h"

#include <vector>

namespace TermEngine::PathText {

// "/usr//" and "/bin/" give "/usr/bin". A component made only of slashes counts as empty and
// returns the folder unchanged.
std::string appendingComponent(std::string_view folder, std::string_view component) {
    while (!component.empty() && component.back() == '/') component.remove_suffix(1);
    if (folder.empty()) return std::string(component);
    if (component.empty()) return std::string(folder);
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string joined(folder);
    // The root folder keeps its slash through the trimming, so "/" and "a" give "/a".
    if (joined.back() != '/') joined.push_back('/');
    joined.append(component);
    return joined;
}

// Keeps a stack of components: "/a/./b/../c/" pushes a and b, drops b at "..", then pushes c,
// giving "/a/c".
std::string standardized(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string_view part = path.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // A leading ".." of a relative path has nothing to remove and is kept, so "../../x"
            // stays as it is, while "/../x" becomes "/x".
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        parts.push_back(part);
    }
    std::string out;
    out.reserve(path.size() + 1);
    if (absolute) out.push_back('/');
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out.append(parts[i]);
    }
    // "a/.." cancels out to "."; an empty path stays empty.
    if (out.empty() && !path.empty()) out.push_back('.');
    return out;
}

}  // namespace TermEngine::PathText
