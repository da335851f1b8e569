// Whether a turn asks the model to reason, and at which level. The on-device model never does;
// the Private Cloud Compute model asks with its configured level, or without one.
#pragma once

#include <optional>

#include "ai-on-device/cloud/ApplePrivateCloudComputeConfiguration.h"
#include "platform/foundation_models/ContextOptions.h"

namespace VarekAIFoundationModels {

struct ReasoningOption {
    bool requested = false;
    std::optional<ApplePrivateCloudComputeConfiguration::Reasoning> level;

    static ReasoningOption notRequested() { return {}; }
    static ReasoningOption requestedWith(
        std::optional<ApplePrivateCloudComputeConfiguration::Reasoning> level) {
        return {true, std::move(level)};
    }
};

// The context options of a requested reasoning: the level of "light", "moderate" or "deep"
// (compared exactly); none for any other level or none given. The schema choice is the model's.
OmbryFoundationModels::ContextOptions reasoningContextOptions(const ReasoningOption& reasoning);

}  // namespace VarekAIFoundationModels
