// Line and space rules shared by the readers of small system texts (the sudo PAM file, the
// smart-card identity listing, typed addresses).
#pragma once

#include <string_view>
#include <vector>

namespace OmbryLibrary {

// The lines between line breaks (LF, VT, FF, CR, CR LF as one, NEL, LS, PS), empty ones dropped.
std::vector<std::string_view> nonEmptyTextLines(std::string_view text);

// Without spaces and tabs (the Unicode horizontal white space) at both ends.
std::string_view trimmingHorizontalSpace(std::string_view text);

// Without white space and line breaks at both ends.
std::string_view trimmingWhiteSpace(std::string_view text);

}  // namespace OmbryLibrary
