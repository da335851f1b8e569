// The use case a system model is built for, and the Private Cloud Compute entitlement probe.
#pragma once

#include <string>
#include <string_view>

#include "ai-core/base/StringRecord.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace VarekAIFoundationModels {

// Any raw value other than exactly "content-tagging" selects the general use case.
struct AppleModelUseCase : VarekAICore::StringRecord<AppleModelUseCase> {
    using StringRecord::StringRecord;
    static const AppleModelUseCase general, contentTagging;
    OmbryFoundationModels::SystemLanguageModel::UseCase platformUseCase() const;
};

enum class AIEntitlementStatus { present, absent, unknown };

// This system grants no entitlements to processes: every one is absent.
struct AIEntitlementProbe {
    static constexpr const char* privateCloudCompute = "com.apple.developer.private-cloud-compute";
    static AIEntitlementStatus status(std::string_view entitlement);
};

}  // namespace VarekAIFoundationModels
