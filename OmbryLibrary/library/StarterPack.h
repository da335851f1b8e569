// The 20 starter commands a new command library begins with, so the library panel, the
// abbreviations and the palette have something to offer on the first day. They are text the user
// inserts at a prompt, never run by the library; every one runs on a common Linux system.
#pragma once

#include <cstddef>
#include <vector>

#include "OmbryLibrary/library/SavedCommand.h"

namespace OmbryLibrary::StarterPack {

inline constexpr std::size_t starterCount = 20;

// A new list of the starters in their fixed order: fresh random identifiers, created now, never
// used, isStarter set, not favourites.
std::vector<SavedCommand> commands();

}  // namespace OmbryLibrary::StarterPack
