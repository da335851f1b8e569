/*
 * Reads and writes the consent requirement as JSON and builds provider descriptors. The validating
 * path trims the name, then checks name, consent against tier, and model identifier, and builds
 * the value only once all three have passed. The two built-in descriptors skip that path and fill
 * the fields directly, so they have to keep to the same rules by themselves.
 */
#include "ai-core/model/AIProviderDescriptor.h"

#include <unicode/uchar.h>

#include "ai-core/base/AIDecodingError.h"
#include "ai-core/base/UnicodeText.h"
#include "ai-core/errors/AIError.h"

namespace VarekAICore {

void to_json(nlohmann::ordered_json& json, const AIConsentRequirement& consent) {
    json = nlohmann::ordered_json::object();
    if (consent.isRequired())
        json["required"] = nlohmann::ordered_json{{"policyVersion", *consent.policyVersion()}};
    else
        json["notRequired"] = nlohmann::ordered_json::object();
}

void from_json(const nlohmann::json& json, AIConsentRequirement& consent) {
    JSONRead::object(json, "AIConsentRequirement");
    bool hasRequired = json.contains("required");
    bool hasNotRequired = json.contains("notRequired");
    // Equal flags mean that both keys or neither are there. With both present the test is true ==
    // true and the input is refused, so a contradictory object is never read as one of the two
    // cases.
    if (hasRequired == hasNotRequired)
        throw AIDecodingError(AIDecodingError::Kind::typeMismatch,
                              "Invalid number of keys found, expected one.");
    if (hasRequired) {
        const auto& body = JSONRead::object(json["required"], "Dictionary");
        consent = AIConsentRequirement::required(
            JSONRead::integer(JSONRead::required(body, "policyVersion")));
    } else {
        // Only the shape of the value matters here; its members are not looked at.
        JSONRead::object(json["notRequired"], "Dictionary");
        consent = AIConsentRequirement::notRequired();
    }
}

namespace {

bool hasControlCharacter(std::string_view text) {
    bool found = false;
    // The callback returns nothing that could end the walk early, so the flag gathers the answer
    // over the whole text. U_CONTROL_CHAR is the Unicode category Cc, which includes tab, line
    // feed and DEL; format characters such as the zero-width joiner belong to another category and
    // pass.
    forEachScalar(text, [&](char32_t scalar) {
        if (u_charType(UChar32(scalar)) == U_CONTROL_CHAR) found = true;
    });
    return found;
}

// The length is counted in bytes: 128 passes and 129 does not. The bytes of a non-ASCII character
// in UTF-8 are all 0x80 or above and fit none of the ranges, so one such character refuses the
// whole identifier.
bool isValidModelIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > 128) return false;
    for (unsigned char byte : identifier) {
        bool allowed = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '.' || byte == '_' || byte == ':' ||
                       byte == '/' || byte == '@' || byte == '-';
        if (!allowed) return false;
    }
    return true;
}

// A required consent fits any tier as long as its version is at least 1. Without consent the tier
// decides: on-device passes, private cloud and local network pass only with the flag, and every
// other tier is refused even when the flag is true.
bool consentFitsTier(const AIConsentRequirement& consent, const AITier& tier,
                     bool allowsOffDeviceWithoutConsent) {
    if (consent.isRequired()) return *consent.policyVersion() >= 1;
    if (tier == AITier::onDevice) return true;
    if (tier == AITier::privateCloudCompute || tier == AITier::localNetwork)
        return allowsOffDeviceWithoutConsent;
    return false;
}

}  // namespace

AIProviderDescriptor AIProviderDescriptor::validated(AIProviderID id, std::string_view displayName,
                                                     AITier tier,
                                                     std::set<AIDataClass> permittedDataClasses,
                                                     AIConsentRequirement consent,
                                                     std::optional<std::string> modelIdentifier,
                                                     bool allowsOffDeviceWithoutConsent) {
    std::string_view trimmed = trimWhitespaceAndNewlines(displayName);
    // Counting after the trim means that a name of blanks alone gives 0 and is refused, while 80
    // letters with spaces around them pass. Graphemes are counted rather than bytes, so a letter
    // with a combining accent takes one place of the 80.
    std::size_t characters = graphemeCount(trimmed);
    if (characters == 0 || characters > 80 || hasControlCharacter(trimmed))
        throw AIError::policyDenied();
    if (!consentFitsTier(consent, tier, allowsOffDeviceWithoutConsent))
        throw AIError::policyDenied();
    if (modelIdentifier && !isValidModelIdentifier(*modelIdentifier)) throw AIError::policyDenied();
    return AIProviderDescriptor{std::move(id),      std::string(trimmed),
                                std::move(tier),    std::move(permittedDataClasses),
                                std::move(consent), std::move(modelIdentifier)};
}

AIProviderDescriptor AIProviderDescriptor::appleOnDevice(
    std::set<AIDataClass> permittedDataClasses) {
    return AIProviderDescriptor{AIProviderID::appleOnDevice,
                                "On-device model",
                                AITier::onDevice,
                                std::move(permittedDataClasses),
                                AIConsentRequirement::notRequired(),
                                std::nullopt};
}

AIProviderDescriptor AIProviderDescriptor::applePrivateCloudCompute(
    std::set<AIDataClass> permittedDataClasses, std::optional<std::int64_t> policyVersion) {
    // Raising the version to at least 1 keeps the rule that consentFitsTier applies, which is not
    // called here: 0 and -3 become 1, and 7 stays 7. An absent version means that no consent is
    // required.
    auto consent = policyVersion
                       ? AIConsentRequirement::required(std::max<std::int64_t>(*policyVersion, 1))
                       : AIConsentRequirement::notRequired();
    return AIProviderDescriptor{AIProviderID::applePrivateCloudCompute,
                                "Private Cloud Compute",
                                AITier::privateCloudCompute,
                                std::move(permittedDataClasses),
                                consent,
                                std::nullopt};
}

}  // namespace VarekAICore
