// The Unicode half of the fuzzy matcher: the needle's characters of any query, and the score of
// any candidate over grapheme clusters with ICU.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OmbryLibrary/library/FuzzyMatcher.h"

namespace OmbryLibrary::FuzzyMatcherUnicode {

// The query lower-cased (full mapping, root locale), split into grapheme clusters, white-space
// clusters dropped, each cluster in its canonical composition.
std::vector<std::u16string> needleCharacters(std::string_view query);

// The greedy scan of FuzzyMatcher.h over the candidate's grapheme clusters; the needle is not
// empty.
std::optional<FuzzyMatcher::Score> score(const std::vector<std::u16string>& needle,
                                         std::string_view candidate);

}  // namespace OmbryLibrary::FuzzyMatcherUnicode
