/*
 * Checks how a policy built from language codes resolves ICU locales and words the language
 * instruction for a prompt. Both lookups return an empty optional when the locale's language is
 * not supported.
 */
#include <gtest/gtest.h>

#include "ai-core/locale/AILocalePolicy.h"

using namespace VarekAICore;

TEST(AILocalePolicyTest, CodesAreLowerCasedAndLocalesResolve) {
    AILocalePolicy policy({"EN", "Fr"});
    EXPECT_EQ(policy.supportedLanguageCodes(), (std::set<std::string>{"en", "fr"}));
    struct Case {
        icu::Locale locale;
        std::optional<AIResolvedLocale> resolved;
    };
    // The region is optional: "419" is kept, while "GB1" is dropped and the language still
    // resolves. An unsupported or empty language fails as a whole.
    const Case cases[] = {
        {icu::Locale("fr"), AIResolvedLocale{"fr", std::nullopt}},
        {icu::Locale("en", "GB"), AIResolvedLocale{"en", "GB"}},
        {icu::Locale("fr", "419"), AIResolvedLocale{"fr", "419"}},
        {icu::Locale("en", "GB1"), AIResolvedLocale{"en", std::nullopt}},
        {icu::Locale("de", "DE"), std::nullopt},
        {icu::Locale(""), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(policy.resolvedLocale(c.locale), c.resolved) << c.locale.getName();
    // Being listed is not enough: a four-letter code and one with a digit resolve to nothing even
    // when the policy was built with them.
    AILocalePolicy odd({"abcd", "e1"});
    EXPECT_EQ(odd.resolvedLocale(icu::Locale("abcd")), std::nullopt);
    EXPECT_EQ(odd.resolvedLocale(icu::Locale("e1")), std::nullopt);
}

TEST(AILocalePolicyTest, Instructions) {
    AILocalePolicy policy({"en", "fr"});
    struct Case {
        icu::Locale locale;
        std::optional<std::string> instruction;
    };
    // en_US gets the short sentence without the locale. Plain "en" does not count as en_US, so it
    // gets the longer form.
    const Case cases[] = {
        {icu::Locale("en", "US"), "You MUST respond in English."},
        {icu::Locale("en", "GB"), "The person's locale is en_GB. You MUST respond in English."},
        {icu::Locale("fr", "CA"), "The person's locale is fr_CA. You MUST respond in French."},
        {icu::Locale("en"), "The person's locale is en. You MUST respond in English."},
        {icu::Locale("de", "DE"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(policy.localeInstruction(c.locale), c.instruction) << c.locale.getName();
    // The English name keeps only ASCII letters and spaces.
    EXPECT_EQ(AILocalePolicy({"nb"}).localeInstruction(icu::Locale("nb", "NO")),
              "The person's locale is nb_NO. You MUST respond in Norwegian Bokml.");
}
