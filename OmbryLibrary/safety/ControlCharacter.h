#pragma once

#include <string_view>

namespace OmbryLibrary {

// Whether UTF-8 text holds a C0 control other than TAB (so LF and CR count) or DEL. A
// proposed command of several lines counts as holding control characters.
bool containsControlCharacter(std::string_view text);

}  // namespace OmbryLibrary
