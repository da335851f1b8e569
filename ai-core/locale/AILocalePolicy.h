#pragma once

#include <unicode/locid.h>

#include <optional>
#include <set>
#include <string>

namespace VarekAICore {

// A locale reduced to what a model needs: a lower-case language code of 2 or 3 ASCII letters
// and, when usable, an upper-case region of 2 ASCII letters or 3 ASCII digits.
struct AIResolvedLocale {
    std::string languageCode;
    std::optional<std::string> regionCode;

    bool operator==(const AIResolvedLocale&) const = default;
    // "fr" or "fr_CA".
    std::string identifier() const {
        return regionCode ? languageCode + "_" + *regionCode : languageCode;
    }
};

// The languages a model or feature supports. Invariant: every code is lower case.
class AILocalePolicy final {
  public:
    explicit AILocalePolicy(const std::set<std::string>& supportedLanguageCodes);

    const std::set<std::string>& supportedLanguageCodes() const { return codes_; }
    bool operator==(const AILocalePolicy&) const = default;

    // Nothing when the locale has no usable language, or one outside the policy.
    std::optional<AIResolvedLocale> resolvedLocale(const icu::Locale& locale) const;
    // The instruction naming the person's locale (unless en_US) and the language to answer in;
    // nothing when the locale does not resolve.
    std::optional<std::string> localeInstruction(const icu::Locale& locale) const;

  private:
    std::set<std::string> codes_;
};

}  // namespace VarekAICore
