/*
 * Builds provider, data-class and consent values whose defaults fit together, so a test can change
 * one argument and see what that single mismatch does. The default record uses the provider, tier
 * and policy version of the default descriptor, and its data class is among those the descriptor
 * permits.
 */
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ai-core/consent/AIConsentRecord.h"
#include "ai-core/model/AIProviderDescriptor.h"

namespace VarekAICore::Testing {

inline AIProviderID providerID(const char* raw = "test.provider") {
    // The result is dereferenced without a check, so raw must be a string that validation accepts;
    // the same holds for the other helpers here.
    return *AIProviderID::validating(raw);
}

inline AIDataClass dataClass(const char* raw) {
    return *AIDataClass::validating(raw);
}

// A descriptor of a provider off the device that requires consent at the version, or none.
inline AIProviderDescriptor consentingProvider(std::optional<std::int64_t> policyVersion = 3,
                                               AITier tier = AITier::thirdPartyCloud,
                                               std::set<AIDataClass> permitted = {
                                                   AIDataClass::userText, AIDataClass::health}) {
    // The provider ID is not a parameter, so a provider mismatch has to come from the record's
    // providerRaw.
    return AIProviderDescriptor{providerID(),
                                "Test Provider",
                                std::move(tier),
                                std::move(permitted),
                                policyVersion ? AIConsentRequirement::required(*policyVersion)
                                              : AIConsentRequirement::notRequired(),
                                std::nullopt};
}

// A record matching consentingProvider() for feature(): version 3, "user-text".
inline AIConsentRecord grantedRecord(const char* featureRaw = "test.feature",
                                     const char* providerRaw = "test.provider",
                                     std::set<AIDataClass> classes = {AIDataClass::userText},
                                     AIDate grantedAt = AIDate{1000.5}) {
    // Tier and version are fixed here. To get an outdated consent, pass another version to
    // consentingProvider(), for example 4 against this 3.
    return AIConsentRecord(*AIFeatureID::validating(featureRaw), providerID(providerRaw),
                           AITier::thirdPartyCloud, std::move(classes), 3, grantedAt);
}

}  // namespace VarekAICore::Testing
