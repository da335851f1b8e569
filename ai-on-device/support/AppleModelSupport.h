// The stateless support layer of the on-device backend: whether the system model can serve a
// locale now and why not, the Private Cloud Compute availability mapping, token usage and the
// composition of session instructions. Never throws; any thread.
#pragma once

#include <unicode/locid.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ai-core/consent/AIConsentStore.h"
#include "ai-core/errors/AIError.h"
#include "ai-core/locale/AILocalePolicy.h"
#include "ai-core/model/AIModelResponse.h"
#include "ai-core/model/AITextModel.h"
#include "ai-core/redaction/AIRedacting.h"
#include "ai-on-device/support/AppleModelUseCase.h"
#include "platform/foundation_models/PrivateCloudComputeLanguageModel.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace VarekAIFoundationModels {

struct ApplePrivateCloudComputeConfiguration;

struct AppleModelSupport {
    // A model the caller owns, or why none was built.
    using ModelResult =
        std::variant<std::shared_ptr<VarekAICore::AITextModel>, VarekAICore::AIError>;

    // The system version below which no on-device model exists.
    static constexpr int onDeviceMajorVersion = 26;

    static VarekAICore::AIAvailability availability(const icu::Locale& locale,
                                                    const VarekAICore::AILocalePolicy& policy);
    // The locale is examined only when the model is available.
    static VarekAICore::AIAvailability onDeviceAvailability(
        const OmbryFoundationModels::SystemLanguageModel& model, const icu::Locale& locale,
        const VarekAICore::AILocalePolicy& policy);
    static VarekAICore::AIAvailability privateCloudComputeAvailability(
        const OmbryFoundationModels::PrivateCloudComputeLanguageModel::Availability& availability);
    static VarekAICore::AITokenUsage tokenUsage(const OmbryFoundationModels::TokenUsage& usage);
    // The present, non-empty texts joined by two line feeds; absent when none remains.
    static std::optional<std::string> composedInstructions(
        const std::optional<std::string>& first, const std::optional<std::string>& second);

    // An on-device model with session reuse on, over the default backend; "os-too-old" below
    // version 26.
    static ModelResult makeOnDeviceModel(const AppleModelUseCase& useCase,
                                         const VarekAICore::AILocalePolicy& localePolicy);
    // The Private Cloud Compute model behind redaction, behind the consent and policy checks;
    // "os-too-old" below version 27.
    static ModelResult makePrivateCloudComputeModel(
        const ApplePrivateCloudComputeConfiguration& configuration,
        const VarekAICore::AIFeatureID& feature,
        std::shared_ptr<VarekAICore::AIConsentStore> consentStore,
        std::shared_ptr<const VarekAICore::AIRedacting> redactor);
};

}  // namespace VarekAIFoundationModels
