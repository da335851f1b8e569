#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "ai-core/consent/AIDate.h"
#include "ai-core/identifiers/AIIdentifiers.h"
#include "ai-core/model/AIProviderDescriptor.h"

namespace VarekAICore {

// The person's consent for one feature to send data of some classes to one provider, under one
// version of that provider's consent policy. Only revokedAt changes after construction.
struct AIConsentRecord {
    AIFeatureID feature;
    AIProviderID provider;
    AITier tier;
    std::set<AIDataClass> dataClasses;
    std::int64_t policyVersion = 0;
    AIDate grantedAt;
    std::optional<AIDate> revokedAt;

    AIConsentRecord(AIFeatureID feature, AIProviderID provider, AITier tier,
                    std::set<AIDataClass> dataClasses, std::int64_t policyVersion,
                    AIDate grantedAt);

    bool isRevoked() const { return revokedAt.has_value(); }

    // Whether this record lets a request of the feature send these classes to the provider: always
    // when the provider needs no consent; otherwise only an unrevoked record of the same feature,
    // provider and tier, accepted under exactly the required policy version, whose classes cover
    // the requested ones.
    bool permits(const AIFeatureID& requestFeature, const std::set<AIDataClass>& requestedClasses,
                 const AIProviderDescriptor& descriptor) const;

    // The key a store keeps the record under: feature, "|", provider.
    std::string recordKey() const { return recordKey(feature, provider); }
    static std::string recordKey(const AIFeatureID& feature, const AIProviderID& provider);

    // The JSON object, keys in ascending order, dates as numbers of seconds relative to
    // 2001-01-01; fails with AIConsentEncodingError for a date that is not a finite number.
    void appendJSON(std::string& out) const;
    // Reads the JSON object; fails with AIDecodingError (unknown keys are ignored).
    static AIConsentRecord fromJSON(const nlohmann::json& json);

    friend bool operator==(const AIConsentRecord&, const AIConsentRecord&) = default;
};

}  // namespace VarekAICore

template <>
struct std::hash<VarekAICore::AIConsentRecord> {
    std::size_t operator()(const VarekAICore::AIConsentRecord& record) const noexcept;
};
