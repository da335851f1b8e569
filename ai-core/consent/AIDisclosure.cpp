/*
 * Builds the sentences that tell a person about AI processing, and the metadata for generated
 * content. A kind's id selects a fixed sentence or the provider sentence, and the language selects
 * one of its two texts. processingText picks the kind from a provider's tier and hands it to text,
 * which cleans the provider name before placing it between two sentence halves. The tables and
 * constants do not change, so calls share no changing state.
 */
#include "ai-core/consent/AIDisclosure.h"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <ctime>

#include "ai-core/base/UnicodeText.h"

namespace VarekAICore {

namespace {

struct Sentences {
    const char* english;
    const char* french;
};

struct FixedSentence {
    const char* id;
    Sentences sentences;
};

// Checked in this order; the last row answers for every other id.
constexpr FixedSentence fixedSentences[] = {
    {"interacting",
     {"You are interacting with an AI system.",
      "Vous \u00e9changez avec une intelligence artificielle."}},
    {"generated", {"AI-generated content", "Contenu g\u00e9n\u00e9r\u00e9 par IA"}},
    {"assisted-edit", {"Edited with AI assistance", "Modifi\u00e9 avec l'aide de l'IA"}},
    {"on-device",
     {"Processed on this device. Nothing is sent.",
      "Trait\u00e9 sur cet appareil. Rien n'est envoy\u00e9."}},
    {"pcc",
     {"Processed by Private Cloud Compute: the request leaves this device and, per its operator, "
      "is not retained.",
      "Trait\u00e9 par Private Cloud Compute : la demande quitte l'appareil, sans conservation "
      "selon son op\u00e9rateur."}},
};
constexpr Sentences inaccurateSentence = {
    "AI can make mistakes. Check important information.",
    "L'IA peut se tromper. V\u00e9rifiez les informations importantes."};
// The provider name is joined on directly, so the opening ends with its own space and the closing
// starts with a comma.
constexpr Sentences thirdPartyOpening = {
    "Your request and the data it needs will be sent to ",
    "Votre demande et les donn\u00e9es n\u00e9cessaires seront envoy\u00e9es \u00e0 "};
constexpr Sentences thirdPartyClosing = {", a third-party AI service, only with your permission.",
                                         ", un service d'IA tiers, uniquement avec votre accord."};

// The years ISO 8601 writes with four digits: 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double earliestWrittenUnixSeconds = -62'135'596'800;
constexpr double latestWrittenUnixSeconds = 253'402'300'799;

const char* inLanguage(const Sentences& sentences, bool french) {
    return french ? sentences.french : sentences.english;
}

// The plain space is kept here and trimmed later. Line breaks, tabs and format characters such as
// U+202E, which overrides text direction, could otherwise reshape the sentence around the name.
bool isDroppedFromName(char32_t scalar) {
    if (scalar != U' ' && isWhitespaceScalar(scalar)) return true;
    const std::int8_t category = u_charType(static_cast<UChar32>(scalar));
    return category == U_CONTROL_CHAR || category == U_FORMAT_CHAR;
}

}  // namespace

const AIDisclosure::Language AIDisclosure::Language::english{"en"};
const AIDisclosure::Language AIDisclosure::Language::french{"fr"};

const std::vector<AIDisclosure::Language>& AIDisclosure::Language::supported() {
    // Built at the first call from copies of the two constants, so that call has to come after
    // they are initialised.
    static const std::vector<Language> languages{french, english};
    return languages;
}

AIDisclosure::Language AIDisclosure::Language::forLocale(std::string_view localeIdentifier) {
    const std::string_view code =
        localeIdentifier.substr(0, localeIdentifier.find_first_of("_-.@"));
    // Setting bit 0x20 lowers ASCII letters: 'F' is 0x46 and becomes 0x66. The size test comes
    // first, so an empty code is not indexed and "fra" counts as English.
    const bool isFrench = code.size() == 2 && (code[0] | 0x20) == 'f' && (code[1] | 0x20) == 'r';
    return isFrench ? french : english;
}

const AIDisclosure::Kind AIDisclosure::Kind::interacting{"interacting", std::nullopt};
const AIDisclosure::Kind AIDisclosure::Kind::generated{"generated", std::nullopt};
const AIDisclosure::Kind AIDisclosure::Kind::assistedEdit{"assisted-edit", std::nullopt};
const AIDisclosure::Kind AIDisclosure::Kind::onDevice{"on-device", std::nullopt};
const AIDisclosure::Kind AIDisclosure::Kind::privateCloudCompute{"pcc", std::nullopt};
const AIDisclosure::Kind AIDisclosure::Kind::inaccurate{"inaccurate", std::nullopt};

AIDisclosure::Kind AIDisclosure::Kind::thirdParty(std::string providerName) {
    return Kind{"third-party", std::move(providerName)};
}

std::string AIDisclosure::text(const Kind& kind, const Language& language) {
    const bool french = language.rawValue == "fr";
    for (const FixedSentence& row : fixedSentences)
        if (kind.id == row.id) return inLanguage(row.sentences, french);
    if (kind.id == "third-party") {
        // A third-party kind with no name set shows "?" in its place.
        return inLanguage(thirdPartyOpening, french) +
               sanitizedProviderName(kind.providerName.value_or("")) +
               inLanguage(thirdPartyClosing, french);
    }
    // The "inaccurate" kind has no row in the table and arrives here together with unknown ids.
    return inLanguage(inaccurateSentence, french);
}

std::string AIDisclosure::processingText(const AIProviderDescriptor& provider,
                                         const Language& language) {
    if (provider.tier.rawValue == "on-device") return text(Kind::onDevice, language);
    if (provider.tier.rawValue == "private-cloud-compute")
        return text(Kind::privateCloudCompute, language);
    // Any tier not matched above gets the third-party sentence, so a new tier processed elsewhere
    // needs its own test before this line.
    return text(Kind::thirdParty(provider.displayName), language);
}

std::map<std::string, std::string> AIDisclosure::contentMetadata(
    const AIProviderDescriptor& provider, AIDate generatedAt) {
    // Whole seconds: the fraction is dropped, towards the past; dates beyond four-digit years
    // are written as the nearest one, and a date that is not a number as the reference date.
    double unixSeconds = generatedAt.unixSeconds();
    // NaN has to be replaced first: clamp would let it through, and converting it to time_t is
    // undefined. The result is then 2001-01-01T00:00:00Z.
    if (std::isnan(unixSeconds)) unixSeconds = AIDate::referenceDateUnixSeconds;
    // floor takes -0.5 to -1, giving 1969-12-31T23:59:59Z, where a plain cast would give the first
    // second of 1970. Infinities end at the limits.
    unixSeconds =
        std::clamp(std::floor(unixSeconds), earliestWrittenUnixSeconds, latestWrittenUnixSeconds);
    const auto seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return {
        {"ai_generated", "true"},
        {"ai_provider", provider.id.rawValue},
        {"ai_tier", provider.tier.rawValue},
        {"ai_generated_at",
         fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1,
                     utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec)},
    };
}

std::string AIDisclosure::sanitizedProviderName(std::string_view name) {
    std::string kept;
    std::size_t scalars = 0;
    forEachScalar(name, [&](char32_t scalar) {
        // Only kept scalars count, and leading spaces are among them: ten spaces and 80 letters
        // leave 70 letters after trimming.
        if (scalars == maximumProviderNameScalars || isDroppedFromName(scalar)) return;
        appendScalar(kept, scalar);
        ++scalars;
    });
    // For " A B " first is 1 and the last non-space is at 3, so three characters from 1 give "A
    // B".
    const std::size_t first = kept.find_first_not_of(' ');
    if (first == std::string::npos) return "?";
    return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

}  // namespace VarekAICore
