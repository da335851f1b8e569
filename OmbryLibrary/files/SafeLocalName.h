// Whether a name that came from a host may become the name of a local file: a safe entry name
// (not empty, not "." or "..", no slash, backslash or NUL) that is valid UTF-8 and holds nothing
// that could make it display as another name in a file manager or a terminal: no character that
// does not show as itself (OmbryLibrary/safety/DisguisingCharacters.h: controls, invisible and
// direction-changing characters, fillers and other default-ignorable code points, blank glyphs,
// separators, spaces other than U+0020, private-use and unassigned code points), no trailing
// space, nor the replacement character that stands for bytes of the host's name that were not
// UTF-8. Combining marks are kept.
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

bool isSafeLocalName(std::string_view name);

// The name as it is shown: each scalar the check above refuses for how it displays written as
// "⟦U+202E⟧" (a trailing space as "⟦U+20⟧"), every other scalar as it is.
std::string displayedName(std::string_view name);

}  // namespace OmbryLibrary
