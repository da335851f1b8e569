// The runner and the one-message request of the AI features' model calls: the feature, the
// instructions, the prompt as the one user message, the current locale and the data class
// "user-text".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/runner/AIRunner.h"

namespace OmbryLibrary {

VarekAICore::AIGenerationRequest userTextRequest(const VarekAICore::AIFeatureID& feature,
                                                 std::string instructions, std::string prompt,
                                                 std::int64_t maximumTokens,
                                                 std::optional<double> temperature = std::nullopt);

// The identifier of a feature named by a constant; an invalid constant stops the program.
VarekAICore::AIFeatureID constantFeature(const char* name);

// A runner on the system's on-device model (general use, no session reuse) with these
// languages, an overall deadline and the same first-event and between-events deadline.
std::shared_ptr<VarekAICore::AIRunner> onDeviceRunner(std::set<std::string> languages,
                                                      OmbryAsync::Duration timeout,
                                                      OmbryAsync::Duration eventTimeout);

}  // namespace OmbryLibrary
