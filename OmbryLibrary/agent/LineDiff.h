// The line difference shown before a settings file is changed: a shortest edit script between
// the lines of two texts (Myers), written as every removed line ("- ") and then every inserted
// line ("+ "), each group in ascending order of position, joined with line feeds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLibrary::LineDiff {

// Past this many edits between the texts (after their common first and last lines are set
// aside) the script is no longer searched: every remaining before line is shown removed and every
// remaining after line inserted, so memory stays bounded for any file.
inline constexpr std::size_t maximumEditSteps = 1000;

// The text cut at every line feed; a final line feed gives an empty last line.
std::vector<std::string_view> linesOf(std::string_view text);

// Both texts cut at every line feed (a final line feed gives an empty last line); the empty
// string for equal texts.
std::string difference(std::string_view before, std::string_view after);

}  // namespace OmbryLibrary::LineDiff
