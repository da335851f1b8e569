#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace VarekAICore {

// Finds the dominant language of a text: its lowercased language code ("en", "fr", "zh",
// "zh-hant"), or nothing when none stands out.
using AILanguageRecognizer = std::function<std::optional<std::string>(std::string_view)>;

// The recogniser on Linux: CLD2 (Debian libcld2-dev), whose "un" (unknown) reads as none.
// Chosen over a platform recogniser, which Linux does not have; its results on short or mixed
// texts differ from such a recogniser's, which is why the language validator leaves texts under
// its minimum length unchecked. Invalid UTF-8 gives none.
std::optional<std::string> dominantLanguageCode(std::string_view text);

}  // namespace VarekAICore
