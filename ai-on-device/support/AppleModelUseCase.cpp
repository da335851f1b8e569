/*
 * Defines the two named use cases, maps a raw value to the platform's enum by string comparison,
 * and answers entitlement queries with a constant.
 */
#include "ai-on-device/support/AppleModelUseCase.h"

namespace VarekAIFoundationModels {

const AppleModelUseCase AppleModelUseCase::general{"general"};
const AppleModelUseCase AppleModelUseCase::contentTagging{"content-tagging"};

OmbryFoundationModels::SystemLanguageModel::UseCase AppleModelUseCase::platformUseCase() const {
    using UseCase = OmbryFoundationModels::SystemLanguageModel::UseCase;
    return rawValue == contentTagging.rawValue ? UseCase::contentTagging : UseCase::general;
}

// The result does not depend on the entitlement's name.
AIEntitlementStatus AIEntitlementProbe::status(std::string_view) {
    return AIEntitlementStatus::absent;
}

}  // namespace VarekAIFoundationModels
