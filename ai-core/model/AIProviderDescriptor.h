#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "ai-core/identifiers/AIIdentifiers.h"

namespace VarekAICore {

// Whether the person's consent is needed, and under which policy version.
class AIConsentRequirement final {
  public:
    // Not required.
    AIConsentRequirement() = default;
    static AIConsentRequirement notRequired() { return AIConsentRequirement(std::nullopt); }
    static AIConsentRequirement required(std::int64_t policyVersion) {
        return AIConsentRequirement(policyVersion);
    }

    bool isRequired() const { return policyVersion_.has_value(); }
    // The version of a required consent; absent when none is needed.
    const std::optional<std::int64_t>& policyVersion() const { return policyVersion_; }
    bool operator==(const AIConsentRequirement&) const = default;

  private:
    explicit AIConsentRequirement(std::optional<std::int64_t> version) : policyVersion_(version) {}
    std::optional<std::int64_t> policyVersion_;
};

// JSON: {"notRequired":{}} or {"required":{"policyVersion":N}}; reading needs exactly one of the
// two keys (others are ignored).
void to_json(nlohmann::ordered_json& json, const AIConsentRequirement& consent);
void from_json(const nlohmann::json& json, AIConsentRequirement& consent);

// Who answers a request.
// Invariant for descriptors made by the validating constructor: the display name is trimmed,
// 1 to 80 characters without control characters; the consent fits the tier; a model identifier,
// when present, is 1 to 128 bytes of ASCII letters, digits and "._:/@-".
struct AIProviderDescriptor {
    AIProviderID id;
    std::string displayName;
    AITier tier;
    std::set<AIDataClass> permittedDataClasses;
    AIConsentRequirement consent = AIConsentRequirement::notRequired();
    std::optional<std::string> modelIdentifier;

    bool operator==(const AIProviderDescriptor&) const = default;

    // The validating constructor; fails with AIError::policyDenied().
    static AIProviderDescriptor validated(AIProviderID id, std::string_view displayName,
                                          AITier tier, std::set<AIDataClass> permittedDataClasses,
                                          AIConsentRequirement consent,
                                          std::optional<std::string> modelIdentifier,
                                          bool allowsOffDeviceWithoutConsent);

    // The built-in descriptors of the system's models; made without the checks.
    static AIProviderDescriptor appleOnDevice(std::set<AIDataClass> permittedDataClasses);
    static AIProviderDescriptor applePrivateCloudCompute(std::set<AIDataClass> permittedDataClasses,
                                                         std::optional<std::int64_t> policyVersion);
};

}  // namespace VarekAICore
