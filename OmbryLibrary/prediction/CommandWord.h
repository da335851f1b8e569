// The name of a command word as typed: the last path component, trailing slashes ignored, so
// /usr/bin/git, git/ and git are one name.
#pragma once

#include <string_view>

namespace OmbryLibrary {

inline std::string_view lastPathComponent(std::string_view word) {
    while (word.size() > 1 && word.ends_with('/')) word.remove_suffix(1);
    const auto slash = word.rfind('/');
    return slash == std::string_view::npos || word.size() == 1 ? word : word.substr(slash + 1);
}

}  // namespace OmbryLibrary
