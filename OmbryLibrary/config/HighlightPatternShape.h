// The shape test a highlight pattern must pass before it is timed: a repeated group that itself
// contains a repetition ("(a+)+", "(x{1,}){2,}") can backtrack catastrophically and is refused
// outright. Works on the pattern's characters alone; it does not compile it.
#pragma once

#include <string_view>

namespace OmbryLibrary::HighlightPatternShape {

// True when some group followed by "+", "*" or "{n,}" holds a repeated element. "?", "{n}" and
// "{n,m}" do not count as repetitions; bracket classes and escaped characters are skipped.
bool repeatsRepeatedGroup(std::u32string_view pattern);

}  // namespace OmbryLibrary::HighlightPatternShape
