#pragma once

#include <string_view>

namespace TermEngine {

// Whether UTF-8 text holds a control character other than tab and line feed: C0 (carriage
// return included), DEL or C1. Guards command lines typed or hinted into a shell.
bool containsControlCharacters(std::string_view text);

}  // namespace TermEngine
