// The stateless support layer of the on-device backend: whether the system model can serve a
// locale now and why not, the Private Cloud Compute availability mapping, token usage and the
// composition of session instructions. Never throws; any thread.
#pragma once

#include <unicode/locid.h>

#include <optional>
#include <string>

#include "ai-core/errors/AIError.h"
#include "ai-core/locale/AILocalePolicy.h"
#include "ai-core/model/AIModelResponse.h"
#include "platform/foundation_models/SystemLanguageModel.h"

namespace VarekAIFoundationModels {

struct AppleModelSupport {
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
};

}  // namespace VarekAIFoundationModels
