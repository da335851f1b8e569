// What a Private Cloud Compute model is built with: the entitlement's declaration and how its
// status is read, the consent it requires, the data classes and locales it may serve and the
// reasoning level it asks the servers for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "ai-core/base/StringRecord.h"
#include "ai-core/locale/AILocalePolicy.h"
#include "ai-core/model/AIProviderDescriptor.h"
#include "ai-on-device/support/AppleModelUseCase.h"

namespace VarekAIFoundationModels {

struct ApplePrivateCloudComputeConfiguration {
    // Any raw value can be stored; only the three constants name a level.
    struct Reasoning : VarekAICore::StringRecord<Reasoning> {
        using StringRecord::StringRecord;
        static const Reasoning light, moderate, deep;
    };
    // Callable from any thread; asked anew on every call.
    using EntitlementStatusFunction = std::function<AIEntitlementStatus()>;

    static constexpr std::int64_t lowestConsentPolicyVersion = 1;

    // A policy version below 1 is stored as 1. The entitlement's status is read from the running
    // process on every call.
    ApplePrivateCloudComputeConfiguration(bool entitlementDeclared,
                                          std::int64_t consentPolicyVersion, bool consentExempt,
                                          std::set<VarekAICore::AIDataClass> permittedDataClasses,
                                          VarekAICore::AILocalePolicy localePolicy,
                                          std::optional<Reasoning> reasoning);

    bool entitlementDeclared;
    std::int64_t consentPolicyVersion;
    bool consentExempt;
    std::set<VarekAICore::AIDataClass> permittedDataClasses;
    VarekAICore::AILocalePolicy localePolicy;
    std::optional<Reasoning> reasoning;

    const EntitlementStatusFunction& entitlementStatus() const { return entitlementStatus_; }
    // False without the declaration (the status is then not read); otherwise true unless the
    // status is absent ("unknown" counts as usable).
    bool entitlementUsable() const;

    // The same configuration with the entitlement's status read from elsewhere; for tests, since
    // this system never grants the entitlement.
    ApplePrivateCloudComputeConfiguration withEntitlementStatus(
        EntitlementStatusFunction status) const;

  private:
    EntitlementStatusFunction entitlementStatus_;
};

}  // namespace VarekAIFoundationModels
