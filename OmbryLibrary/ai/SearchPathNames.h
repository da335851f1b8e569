// What Fix Last Command's rules search: the names in the folders of a search path and the
// sub-folders of a folder. Unreadable folders contribute nothing and are never reported.
//
// Invariants: at most maximumPathFolders pieces of the path are looked at (a relative piece
// uses up a place without being read) and at most maximumCommandNames names are kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/ai/FixLastCommand.h"

namespace OmbryLibrary {

inline constexpr std::size_t maximumPathFolders = 32;
inline constexpr std::size_t maximumCommandNames = 20000;
inline constexpr std::string_view defaultSearchPath = "/usr/bin:/bin:/usr/sbin:/sbin";

// Every entry name (files and folders alike) of the absolute folders of the PATH value, the
// default search path when it is absent.
FixLastCommand::NameSet commandNames(std::optional<std::string_view> path);

// The names, in listing order, of the entries of the folder that are folders (a link to a
// folder counts); a relative path is taken inside base. A folder that cannot be listed gives
// none.
std::vector<std::string> directoryNames(std::string_view path, std::string_view base);

}  // namespace OmbryLibrary
