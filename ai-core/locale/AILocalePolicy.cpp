/*
 * Decides whether a locale's language belongs to the policy and turns it into a short English
 * instruction for a model. The constructor stores lower-cased codes, resolvedLocale looks the
 * locale's language up among them, and localeInstruction builds on that result, so a language
 * outside the policy gives no instruction.
 */
#include "ai-core/locale/AILocalePolicy.h"

#include <unicode/unistr.h>

#include <algorithm>

namespace VarekAICore {

namespace {

bool allOf(const std::string& text, bool (*test)(char)) {
    return std::all_of(text.begin(), text.end(), test);
}
bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string asciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

AILocalePolicy::AILocalePolicy(const std::set<std::string>& supportedLanguageCodes) {
    // Lower-cased in full Unicode, as the codes are stored; nothing else is changed.
    for (const auto& code : supportedLanguageCodes) {
        std::string lowered;
        // The root locale keeps the mapping independent of the process's default; Turkish rules
        // would turn "I" into a dotless letter.
        icu::UnicodeString::fromUTF8(code).toLower(icu::Locale::getRoot()).toUTF8String(lowered);
        codes_.insert(std::move(lowered));
    }
}

std::optional<AIResolvedLocale> AILocalePolicy::resolvedLocale(const icu::Locale& locale) const {
    std::string language = asciiLower(locale.getLanguage());
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isASCIILetter))
        return std::nullopt;
    // Only the bare language is compared, so a stored code such as "pt-br" matches no locale.
    if (!codes_.contains(language)) return std::nullopt;
    AIResolvedLocale resolved{language, std::nullopt};
    std::string region = asciiUpper(locale.getCountry());
    // An unusable region is dropped, not refused: "es" with "419" gives es_419, with no region
    // just es.
    if ((region.size() == 2 && allOf(region, isASCIILetter)) ||
        (region.size() == 3 && allOf(region, isASCIIDigit)))
        resolved.regionCode = region;
    return resolved;
}

std::optional<std::string> AILocalePolicy::localeInstruction(const icu::Locale& locale) const {
    auto resolved = resolvedLocale(locale);
    if (!resolved) return std::nullopt;
    std::string instruction;
    std::string identifier = resolved->identifier();
    // For fr_CA both sentences are written, ending in "You MUST respond in French."; for en_US
    // only the second.
    if (identifier != "en_US") instruction = "The person's locale is " + identifier + ".";
    icu::UnicodeString displayName;
    icu::Locale(resolved->languageCode.c_str())
        .getDisplayLanguage(icu::Locale("en_US_POSIX"), displayName);
    std::string name;
    for (int32_t i = 0; i < displayName.length(); ++i) {
        char16_t unit = displayName.charAt(i);
        // The test below 128 comes first, so the narrowing cast loses nothing.
        if ((unit < 128 && isASCIILetter(static_cast<char>(unit))) || unit == u' ')
            name += static_cast<char>(unit);
    }
    if (!name.empty()) {
        if (!instruction.empty()) instruction += " ";
        instruction += "You MUST respond in " + name + ".";
    }
    return instruction;
}

}  // namespace VarekAICore
