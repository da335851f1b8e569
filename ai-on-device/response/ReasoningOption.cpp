/*
 * Translates the configured reasoning level into the platform's level by comparing it with the
 * three known values.
 */
#include "ai-on-device/response/ReasoningOption.h"

namespace VarekAIFoundationModels {

OmbryFoundationModels::ContextOptions reasoningContextOptions(const ReasoningOption& reasoning) {
    using Level = OmbryFoundationModels::ContextOptions::ReasoningLevel;
    using Reasoning = ApplePrivateCloudComputeConfiguration::Reasoning;
    OmbryFoundationModels::ContextOptions options;
    if (!reasoning.level) return options;
    // A level that matches no branch leaves reasoningLevel as constructed, the same result as
    // giving no level.
    if (*reasoning.level == Reasoning::light)
        options.reasoningLevel = Level::light;
    else if (*reasoning.level == Reasoning::moderate)
        options.reasoningLevel = Level::moderate;
    else if (*reasoning.level == Reasoning::deep)
        options.reasoningLevel = Level::deep;
    return options;
}

}  // namespace VarekAIFoundationModels
