// The character test a configuration value passes before it is read as a number.
#pragma once

#include <string_view>

namespace OmbryLibrary {

// True when the text holds a byte other than an ASCII digit, "+", "-", ".", "E" or "e" (the
// number's form is left to the parser; an empty text passes). Pure, any thread.
bool containsNonNumericCharacter(std::string_view text);

}  // namespace OmbryLibrary
