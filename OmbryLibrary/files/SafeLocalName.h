// Whether a name that came from a host may become the name of a local file: a safe entry name
// (not empty, not "." or "..", no slash, backslash or NUL) that is valid UTF-8 and holds nothing
// that could make it display as another name in a file manager or a terminal: no control
// character (C0, DEL or C1), no invisible or direction-changing character (format characters
// such as U+200B, U+200E, U+202E, U+2066 to U+2069, U+FEFF; a joiner U+200C or U+200D only
// between two non-ASCII scalars, as in emoji and scripts that need it), no other
// default-ignorable code point (U+034F, the Hangul fillers; a variation selector only after an
// emoji or an ideograph), no blank glyph (U+2800), no line or paragraph separator, no space
// other than U+0020, no trailing space, nor the replacement character that stands for bytes of
// the host's name that were not UTF-8. Combining marks are kept.
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

bool isSafeLocalName(std::string_view name);

// The name as it is shown: each scalar the check above refuses for how it displays written as
// "⟦U+202E⟧" (a trailing space as "⟦U+20⟧"), every other scalar as it is.
std::string displayedName(std::string_view name);

}  // namespace OmbryLibrary
