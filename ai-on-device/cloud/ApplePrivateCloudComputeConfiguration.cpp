/*
 * Holds the settings for the cloud model and decides whether its entitlement can be used,
 * combining the declared flag with a status function that can be replaced on a copy.
 */
#include "ai-on-device/cloud/ApplePrivateCloudComputeConfiguration.h"

#include <algorithm>

namespace VarekAIFoundationModels {

const ApplePrivateCloudComputeConfiguration::Reasoning
    ApplePrivateCloudComputeConfiguration::Reasoning::light{"light"};
const ApplePrivateCloudComputeConfiguration::Reasoning
    ApplePrivateCloudComputeConfiguration::Reasoning::moderate{"moderate"};
const ApplePrivateCloudComputeConfiguration::Reasoning
    ApplePrivateCloudComputeConfiguration::Reasoning::deep{"deep"};

// A policy version below the lowest is raised to it. The entitlement probe is only stored here and
// runs when entitlementUsable asks.
ApplePrivateCloudComputeConfiguration::ApplePrivateCloudComputeConfiguration(
    bool entitlementDeclared, std::int64_t consentPolicyVersion, bool consentExempt,
    std::set<VarekAICore::AIDataClass> permittedDataClasses,
    VarekAICore::AILocalePolicy localePolicy, std::optional<Reasoning> reasoning)
    : entitlementDeclared(entitlementDeclared),
      consentPolicyVersion(std::max(consentPolicyVersion, lowestConsentPolicyVersion)),
      consentExempt(consentExempt),
      permittedDataClasses(std::move(permittedDataClasses)),
      localePolicy(std::move(localePolicy)),
      reasoning(std::move(reasoning)),
      entitlementStatus_(
          [] { return AIEntitlementProbe::status(AIEntitlementProbe::privateCloudCompute); }) {}

// Without the declaration the status is not queried. With it, every status other than absent
// counts as usable.
bool ApplePrivateCloudComputeConfiguration::entitlementUsable() const {
    return entitlementDeclared && entitlementStatus_() != AIEntitlementStatus::absent;
}

// The original keeps its own status function; only the returned copy uses the new one.
ApplePrivateCloudComputeConfiguration ApplePrivateCloudComputeConfiguration::withEntitlementStatus(
    EntitlementStatusFunction status) const {
    auto copy = *this;
    copy.entitlementStatus_ = std::move(status);
    return copy;
}

}  // namespace VarekAIFoundationModels
