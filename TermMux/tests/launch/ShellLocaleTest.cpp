// The user's locale read from the environment, and the candidates of a shell's LANG.
#include <gtest/gtest.h>

#include <sstream>

#include "TermMux/launch/ShellLocale.h"

using namespace TermMux;

namespace {

// "NAME=value NAME=value" as an environment.
ShellLocale::Environment environment(const std::string& assignments) {
    // PATH is there in every row, so even the row "" gives an environment that is not empty, only
    // one without locale variables.
    ShellLocale::Environment out{{"PATH", "/usr/bin:/bin"}};
    std::istringstream words(assignments);
    // Words split at white space and at their first '=', so a value cannot hold a space and each
    // word needs an '='. "LANG=" gives an empty value, which is not the same as no LANG.
    for (std::string word; words >> word;) {
        auto equals = word.find('=');
        out[word.substr(0, equals)] = word.substr(equals + 1);
    }
    return out;
}

}  // namespace

// The answers are those the application gave before it read the locale with ICU.
TEST(ShellLocaleTest, TheUsersLocaleFromTheEnvironment) {
    struct Case {
        const char* environment;
        std::optional<std::string> language;
        std::optional<std::string> region;
    };
    const std::optional<std::string> none;
    // Codeset, modifier and script are dropped: sr_RS@latin and sr_Latn_RS both give sr and RS. A
    // region is kept only where the locale data pairs it with the language: en_DE keeps DE, but
    // fr_US becomes fr and FR. In LANGUAGE only the first entry counts: ":fr" starts with an empty
    // one, so LANG stands, and a bare "en" says less than en_US, so US stays. C.UTF-8 lets
    // LANGUAGE decide, plain C does not.
    const Case cases[] = {
        {"", none, none},
        {"LANG=", none, none},
        {"LANG=C", none, none},
        {"LANG=POSIX", none, none},
        {"LANG=C.UTF-8", none, none},
        {"LANG=en_US.UTF-8", "en", "US"},
        {"LANG=fr_CA.UTF-8", "fr", "CA"},
        {"LANG=de_DE", "de", "DE"},
        {"LANG=de", "de", "DE"},  // a language alone: its likely region
        {"LANG=pt_BR.utf8", "pt", "BR"},
        {"LANG=sr_RS@latin", "sr", "RS"},
        {"LANG=zh_TW.UTF-8", "zh", "TW"},
        {"LANG=zh_CN.GB18030", "zh", "CN"},
        {"LANG=zh_Hant_TW", "zh", "TW"},
        {"LANG=sr_Latn_RS", "sr", "RS"},
        {"LANG=ja_JP.eucJP", "ja", "JP"},
        {"LANG=en_US.ISO-8859-1@euro", "en", "US"},
        {"LANG=ca_ES@valencia", "ca", "ES"},
        {"LANG=uz_UZ@cyrillic", "uz", "UZ"},
        {"LANG=tt_RU@iqtelif", "tt", "RU"},
        {"LANG=be_BY@latin", "be", "BY"},
        {"LANG=sd_IN@devanagari", "sd", "IN"},
        {"LANG=ks_IN@devanagari", "ks", "IN"},
        {"LANG=ku_TR", "ku", "TR"},
        {"LANG=FR_ca", "fr", "CA"},
        {"LANG=fr-CA", "fr", "CA"},
        {"LANG=en_001", "en", "001"},
        {"LANG=es_419", "es", "419"},
        {"LANG=eo", "eo", "001"},
        {"LANG=ia", "ia", "001"},
        {"LANG=yi_US", "yi", "001"},  // not a region of the language: its likely one
        {"LANG=fr_US.UTF-8", "fr", "FR"},
        {"LANG=de_FR", "de", "DE"},
        {"LANG=en_DE.UTF-8", "en", "DE"},
        {"LANG=aa_ER", "aa", "ET"},
        {"LANG=nb_NO.UTF-8", "nb", "NO"},
        {"LANG=no_NO", "nb", "NO"},        // Norwegian is Bokmål
        {"LANG=iw_IL.UTF-8", "he", "IL"},  // the old code of Hebrew
        {"LANG=xx_YY.UTF-8", none, none},  // languages the locale data does not know
        {"LANG=ber_MA", none, none},
        {"LANG=tlh", none, none},
        // LC_ALL, then LC_MESSAGES, then LANG; the other categories play no part.
        {"LANG=fr_CA.UTF-8 LC_MESSAGES=de_AT.UTF-8", "de", "AT"},
        {"LANG=fr_CA.UTF-8 LC_ALL=it_IT.UTF-8 LC_MESSAGES=de_AT.UTF-8", "it", "IT"},
        {"LANG=fr_CA.UTF-8 LC_ALL=C", none, none},
        {"LANG=en_US.UTF-8 LC_NUMERIC=de_DE.UTF-8 LC_TIME=fr_FR.UTF-8", "en", "US"},
        // The first entry of LANGUAGE wins when it says more or differs, except over C.
        {"LANG=C LANGUAGE=fr_CA", none, none},
        {"LANGUAGE=fr_CA", none, none},
        {"LANG=C.UTF-8 LANGUAGE=fr", "fr", "FR"},
        {"LANG=en_US.UTF-8 LANGUAGE=fr_CA:en", "fr", "CA"},
        {"LANG=en_US.UTF-8 LANGUAGE=en_GB:en", "en", "GB"},
        {"LANG=en.UTF-8 LANGUAGE=en_GB", "en", "GB"},
        {"LANG=fr_FR.UTF-8 LANGUAGE=de", "de", "DE"},
        {"LANG=de LANGUAGE=de_CH", "de", "CH"},
        {"LANG=en_US.UTF-8 LANGUAGE=en", "en", "US"},
        {"LANG=en_US.UTF-8 LANGUAGE=:fr", "en", "US"},
        {"LANG=de_DE.UTF-8 LANGUAGE=de_DE", "de", "DE"},
    };
    for (const auto& c : cases) {
        // Language and region are compared apart, so a failure shows which half is wrong; the
        // row's own assignments label it.
        const auto locale = ShellLocale::ofEnvironment(environment(c.environment));
        EXPECT_EQ(locale.language, c.language) << c.environment;
        EXPECT_EQ(locale.region, c.region) << c.environment;
    }
}

// With no region given, the likely region comes first and the doubled language second: en gives
// en_US, then en_EN. A language without a likely region has the doubled form alone, as xx_XX.
TEST(ShellLocaleTest, CandidatesOfALanguageAlone) {
    struct Case {
        const char* language;
        std::vector<std::string> candidates;
    };
    // The language is used as given: "no" stays no_NO here, while ofEnvironment turns the same
    // code into nb.
    const Case cases[] = {
        {"fr", {"fr_FR", "fr_FR"}},  {"de", {"de_DE", "de_DE"}}, {"en", {"en_US", "en_EN"}},
        {"pt", {"pt_BR", "pt_PT"}},  {"zh", {"zh_CN", "zh_ZH"}}, {"sr", {"sr_RS", "sr_SR"}},
        {"no", {"no_NO", "no_NO"}},  {"ja", {"ja_JP", "ja_JA"}}, {"ar", {"ar_EG", "ar_AR"}},
        {"eo", {"eo_001", "eo_EO"}}, {"la", {"la_VA", "la_LA"}}, {"aa", {"aa_ET", "aa_AA"}},
        {"xx", {"xx_XX"}},  // no likely region
        {"tlh", {"tlh_TLH"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shellLocaleCandidates({c.language, std::nullopt}), c.candidates) << c.language;
    // A given region goes in front and the likely one still follows, so a missing fr_CA can fall
    // back to fr_FR.
    EXPECT_EQ(shellLocaleCandidates({"fr", "CA"}),
              (std::vector<std::string>{"fr_CA", "fr_FR", "fr_FR"}));
    EXPECT_TRUE(shellLocaleCandidates({}).empty());
    // An empty language counts as none, and a region alone yields no candidate.
    EXPECT_TRUE(shellLocaleCandidates({"", "US"}).empty());
}

TEST(ShellLocaleTest, TheFirstCandidateThisSystemLoadsBecomesLANG) {
    // C.UTF-8 always loads on Debian; a made-up locale never does.
    ASSERT_TRUE(localeLoads("C.UTF-8"));
    EXPECT_FALSE(localeLoads("xx_YY.UTF-8"));
    // Depends on the system's installed locales, so the expected values are worked out with the
    // same localeLoads probe instead of being fixed.
    const std::string fallback = localeLoads("en_US.UTF-8") ? "en_US.UTF-8" : "C.UTF-8";
    struct Case {
        ShellLocale locale;
        std::string expected;
    };
    // The rows follow the order of the candidates. For de with the region XX, de_XX is not
    // expected to load, so de_DE comes next, and the fallback only if that is missing too. An
    // empty locale has no candidates and goes straight to the fallback.
    const Case cases[] = {
        {{"xx", "YY"}, fallback},
        {{}, fallback},
        {{"fr", "CA"},
         localeLoads("fr_CA.UTF-8")   ? "fr_CA.UTF-8"
         : localeLoads("fr_FR.UTF-8") ? "fr_FR.UTF-8"
                                      : fallback},
        {{"de", "XX"}, localeLoads("de_DE.UTF-8") ? "de_DE.UTF-8" : fallback},
    };
    for (const auto& c : cases) {
        // A new map for each row, so a LANG set for an earlier row cannot pass for this one's
        // result.
        std::map<std::string, std::string> env;
        applyShellLocaleDefault(env, c.locale);
        EXPECT_EQ(env.at("LANG"), c.expected) << c.locale.language.value_or("none");
    }
    // With LC_ALL present no LANG is added, even though the locale has candidates, since LC_ALL
    // would override it.
    std::map<std::string, std::string> set{{"LC_ALL", "de_DE.UTF-8"}};
    applyShellLocaleDefault(set, {"fr", "CA"});
    EXPECT_FALSE(set.contains("LANG"));
}
