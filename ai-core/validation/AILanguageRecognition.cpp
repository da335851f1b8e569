#include "ai-core/validation/AILanguageRecognition.h"

#include <cld2/public/compact_lang_det.h>

#include <limits>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore {

std::optional<std::string> dominantLanguageCode(std::string_view text) {
    // CLD2 takes an int length; a longer text is judged by its first 2 GiB minus one byte.
    std::size_t length = std::min<std::size_t>(text.size(), std::numeric_limits<int>::max());
    if (!isValidUTF8(text.substr(0, length))) return std::nullopt;
    // The summary's first language is UNKNOWN when no letters were scored, where the plain call
    // falls back to English.
    CLD2::Language top[3] = {CLD2::UNKNOWN_LANGUAGE, CLD2::UNKNOWN_LANGUAGE,
                             CLD2::UNKNOWN_LANGUAGE};
    int percents[3] = {};
    int scoredBytes = 0;
    bool reliable = false;
    CLD2::DetectLanguageSummary(text.data(), static_cast<int>(length), true, top, percents,
                                &scoredBytes, &reliable);
    CLD2::Language language = top[0];
    if (language == CLD2::UNKNOWN_LANGUAGE || scoredBytes == 0) return std::nullopt;
    const char* code = CLD2::LanguageCode(language);
    if (!code || std::string_view(code) == "un") return std::nullopt;
    return lowercased(code);
}

}  // namespace VarekAICore
