/*
 * Translates platform availability and usage into the core layer's types and joins instruction
 * texts. The general availability check goes from system version to default model to locale, and
 * the first obstacle found is the one reported.
 */
#include "ai-on-device/support/AppleModelSupport.h"

#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {

namespace {

using VarekAICore::AIAvailability;
using VarekAICore::AIUnavailability;
using Reason = OmbryFoundationModels::ModelAvailability::UnavailableReason;

}  // namespace

AIAvailability AppleModelSupport::availability(const icu::Locale& locale,
                                               const VarekAICore::AILocalePolicy& policy) {
    // Tested first, so the default model is not requested on a system below the minimum version.
    if (!OmbryFoundationModels::SystemVersion::isAtLeast(onDeviceMajorVersion, 0, 0))
        return AIAvailability::unavailable(AIUnavailability::osTooOld);
    return onDeviceAvailability(*OmbryFoundationModels::SystemLanguageModel::defaultModel(), locale,
                                policy);
}

AIAvailability AppleModelSupport::onDeviceAvailability(
    const OmbryFoundationModels::SystemLanguageModel& model, const icu::Locale& locale,
    const VarekAICore::AILocalePolicy& policy) {
    const auto state = model.availability();
    if (state.isAvailable()) {
        // Both the policy and the model must accept the locale; the model is asked about the
        // caller's locale, not the one the policy resolved.
        if (!policy.resolvedLocale(locale) || !model.supportsLocale(locale))
            return AIAvailability::unavailable(AIUnavailability::unsupportedLocale);
        return AIAvailability::available();
    }
    // Relies on a reason being present whenever the state is not available.
    switch (*state.unavailableReason) {
        case Reason::deviceNotEligible:
            return AIAvailability::unavailable(AIUnavailability::deviceNotEligible);
        case Reason::appleIntelligenceNotEnabled:
            return AIAvailability::unavailable(AIUnavailability::appleIntelligenceNotEnabled);
        case Reason::modelNotReady:
            return AIAvailability::unavailable(AIUnavailability::modelNotReady);
        // Shares the return after the switch, which also covers a reason value without a case of
        // its own.
        case Reason::systemNotReady:
            break;
    }
    return AIAvailability::unavailable(AIUnavailability::systemNotReady);
}

AIAvailability AppleModelSupport::privateCloudComputeAvailability(
    const OmbryFoundationModels::PrivateCloudComputeLanguageModel::Availability& availability) {
    using PCCReason = OmbryFoundationModels::PrivateCloudComputeLanguageModel::UnavailableReason;
    if (availability.isAvailable()) return AIAvailability::available();
    // Only an ineligible device keeps its own reason; the remaining reasons are all reported as
    // systemNotReady.
    if (*availability.unavailableReason == PCCReason::deviceNotEligible)
        return AIAvailability::unavailable(AIUnavailability::deviceNotEligible);
    return AIAvailability::unavailable(AIUnavailability::systemNotReady);
}

VarekAICore::AITokenUsage AppleModelSupport::tokenUsage(
    const OmbryFoundationModels::TokenUsage& usage) {
    // The order matters: input total, output total, cached input, reasoning output.
    return {usage.input.totalTokenCount, usage.output.totalTokenCount, usage.input.cachedTokenCount,
            usage.output.reasoningTokenCount};
}

std::optional<std::string> AppleModelSupport::composedInstructions(
    const std::optional<std::string>& first, const std::optional<std::string>& second) {
    std::optional<std::string> composed;
    // The separator is added only once some text has been kept: "A" and "B" give "A", two line
    // feeds, "B", while an empty first text and "B" give just "B".
    for (const auto* part : {&first, &second}) {
        if (!*part || (*part)->empty()) continue;
        composed = composed ? *composed + "\n\n" + **part : **part;
    }
    return composed;
}

}  // namespace VarekAIFoundationModels
