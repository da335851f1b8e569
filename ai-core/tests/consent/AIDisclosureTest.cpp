/*
 * Holds the wording shown to people about AI use, and the metadata attached to generated content,
 * to exact text. Sentences are picked by kind and language, and a provider's name enters only the
 * third-party sentence, after cleaning. The tier check compares its results with those sentences,
 * so the wording itself is pinned in one place. The date checks cover time zone, rounding and
 * range.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "ai-core/consent/AIDisclosure.h"
#include "ai-core/tests/support/AIConsentTestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using Kind = AIDisclosure::Kind;
using Language = AIDisclosure::Language;

namespace {

// The fixed text on either side of the provider name, so that the cases below need to state only
// what the name turns into.
const std::string englishThirdParty = "Your request and the data it needs will be sent to ";
const std::string englishThirdPartyEnd = ", a third-party AI service, only with your permission.";

// Repeats a whole string, which allows a letter of several bytes to be counted as one piece.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

std::string thirdParty(std::string name) {
    return AIDisclosure::text(Kind::thirdParty(std::move(name)), Language::english);
}

TEST(AIDisclosure, EverySentenceInBothLanguages) {
    struct Case {
        Kind kind;
        const char* english;
        const char* french;
    };
    // An unknown kind falls back to the warning about mistakes instead of giving an empty text or
    // an error.
    const Case cases[] = {
        {Kind::interacting, "You are interacting with an AI system.",
         "Vous échangez avec une intelligence artificielle."},
        {Kind::generated, "AI-generated content", "Contenu généré par IA"},
        {Kind::assistedEdit, "Edited with AI assistance", "Modifié avec l'aide de l'IA"},
        {Kind::onDevice, "Processed on this device. Nothing is sent.",
         "Traité sur cet appareil. Rien n'est envoyé."},
        {Kind::privateCloudCompute,
         "Processed by Private Cloud Compute: the request leaves this device and, per its "
         "operator, is not retained.",
         "Traité par Private Cloud Compute : la demande quitte l'appareil, sans conservation "
         "selon son opérateur."},
        {Kind::thirdParty("Acme AI"),
         "Your request and the data it needs will be sent to Acme AI, a third-party AI service, "
         "only with your permission.",
         "Votre demande et les données nécessaires seront envoyées à Acme AI, un service d'IA "
         "tiers, uniquement avec votre accord."},
        {Kind::inaccurate, "AI can make mistakes. Check important information.",
         "L'IA peut se tromper. Vérifiez les informations importantes."},
        {Kind{"something-else", std::nullopt}, "AI can make mistakes. Check important information.",
         "L'IA peut se tromper. Vérifiez les informations importantes."},
        // The name belongs to the third-party kind only.
        {Kind{"on-device", "Acme"}, "Processed on this device. Nothing is sent.",
         "Traité sur cet appareil. Rien n'est envoyé."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AIDisclosure::text(c.kind, Language::english), c.english) << c.kind.id;
        EXPECT_EQ(AIDisclosure::text(c.kind, Language::french), c.french) << c.kind.id;
        // Only exactly "fr" is French.
        EXPECT_EQ(AIDisclosure::text(c.kind, Language{"FR"}), c.english) << c.kind.id;
        // Any language other than French gets the English sentence, so the text is never missing.
        EXPECT_EQ(AIDisclosure::text(c.kind, Language{"de"}), c.english) << c.kind.id;
    }
}

TEST(AIDisclosure, ProviderNamesAreCleanedBeforeTheyEnterTheSentence) {
    const std::string hundred(100, 'n');
    struct Case {
        std::string name;
        std::string entered;
    };
    // Control and format characters are dropped, not replaced by a space, and a name with nothing
    // left becomes a question mark. The last case fixes the order of the steps: 78 spaces and
    // "abcd" make 82 characters, the cut to 80 leaves the spaces and "ab", and trimming then
    // leaves "ab". Trimming first would have kept "abcd".
    const Case cases[] = {
        {"", "?"},
        {" \n\t \u00a0 ", "?"},
        {"Acme\nEvil", "AcmeEvil"},
        {"two\twords", "twowords"},
        {"bell\u0007here", "bellhere"},
        // Bidirectional overrides and other format characters never reach the person.
        {"safe\u202Eevil\u202C\u200B\u2066x", "safeevilx"},
        {"\u202E\u200F", "?"},
        {hundred, std::string(80, 'n')},
        // 80 scalars, not bytes: a two-byte letter counts once.
        {repeated("\u00e9", 90), repeated("\u00e9", 80)},
        {std::string(79, 'a') + "\u00e9\u00e9", std::string(79, 'a') + "\u00e9"},
        {"  padded  ", "padded"},
        {std::string(78, ' ') + "ab" + "cd", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thirdParty(c.name), englishThirdParty + c.entered + englishThirdPartyEnd)
            << c.name;
    }
    // A missing name is treated like an empty one, so the sentence still has something in the
    // name's place.
    Kind absent{"third-party", std::nullopt};
    EXPECT_EQ(AIDisclosure::text(absent, Language::english),
              englishThirdParty + "?" + englishThirdPartyEnd);
    // The kind keeps the name as given.
    EXPECT_EQ(Kind::thirdParty("a\nb").providerName, "a\nb");
}

TEST(AIDisclosure, ProcessingTextFollowsTheTier) {
    AIProviderDescriptor provider = consentingProvider();
    // The override character has to vanish while the space inside the name stays, which gives
    // "Cloud Co" below.
    provider.displayName = "Cloud\u202E Co";
    provider.tier = AITier::onDevice;
    EXPECT_EQ(AIDisclosure::processingText(provider, Language::english),
              AIDisclosure::text(Kind::onDevice, Language::english));
    provider.tier = AITier::privateCloudCompute;
    EXPECT_EQ(AIDisclosure::processingText(provider, Language::french),
              AIDisclosure::text(Kind::privateCloudCompute, Language::french));
    // Only the two exact tier names tested above get their own sentence. Any of these, even
    // "On-Device" with different capitals, falls to the third-party wording, so an unrecognised
    // tier is never described as staying on the device.
    for (const char* tier : {"third-party-cloud", "local-network", "On-Device"}) {
        provider.tier = AITier(tier);
        EXPECT_EQ(AIDisclosure::processingText(provider, Language::english),
                  englishThirdParty + "Cloud Co" + englishThirdPartyEnd)
            << tier;
    }
}

TEST(AIDisclosure, LanguageOfALocale) {
    // Case is ignored and the region, encoding or modifier is left aside, but the language part
    // must be exactly "fr": "fr_BE@euro" counts and "fra" does not. The result equals the
    // canonical French value, which matters because the sentence lookup itself does not accept
    // "FR".
    for (const char* french : {"fr", "FR", "fr_FR.UTF-8", "fr-CA", "fr_BE@euro", "Fr_CH"})
        EXPECT_EQ(Language::forLocale(french), Language::french) << french;
    for (const char* english : {"", "C", "POSIX", "C.UTF-8", "en_US", "de_DE", "fra", "f", "frr"})
        EXPECT_EQ(Language::forLocale(english), Language::english) << english;
    // The order is part of the check, with French first.
    EXPECT_EQ(Language::supported(), (std::vector<Language>{Language::french, Language::english}));
}

// Sets a local zone well away from UTC, so a date formatted in local time would show a different
// hour. The zone is removed again before the results are compared.
TEST(AIDisclosure, ContentMetadataWritesTheWholeSecondInUTC) {
    ::setenv("TZ", "Pacific/Chatham", 1);
    ::tzset();
    const AIProviderDescriptor provider = consentingProvider();
    // 2026-12-17T18:30:05Z plus 0.9 s.
    const auto metadata =
        AIDisclosure::contentMetadata(provider, AIDate::fromUnixSeconds(1'797'532'205.9));
    ::unsetenv("TZ");
    ::tzset();
    // The extra 0.9 s is dropped, not rounded up, so the second stays at 05.
    EXPECT_EQ(metadata, (std::map<std::string, std::string>{
                            {"ai_generated", "true"},
                            {"ai_provider", "test.provider"},
                            {"ai_tier", "third-party-cloud"},
                            {"ai_generated_at", "2026-12-17T18:30:05Z"},
                        }));
    struct Case {
        // Seconds from the start of 2001 in UTC, as the zero case shows, and not from the Unix
        // epoch.
        double sinceReference;
        const char* written;
    };
    // Fractions round down, not towards zero: -0.5 becomes -1, the last second of the year 2000.
    // Values far out of range are held at the ends of years 1 and 9999, which keeps the year at
    // four digits. The limit has to apply before any conversion to an integer, since converting
    // 1e300 is undefined in C++.
    const Case cases[] = {
        {0, "2001-01-01T00:00:00Z"},
        {-0.5, "2000-12-31T23:59:59Z"},
        {1e300, "9999-12-31T23:59:59Z"},
        {-1e300, "0001-01-01T00:00:00Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            AIDisclosure::contentMetadata(provider, AIDate{c.sinceReference}).at("ai_generated_at"),
            c.written)
            << c.sinceReference;
}

}  // namespace
