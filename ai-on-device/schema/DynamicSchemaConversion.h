// The conversion of a JSON schema (the supported subset) into a generation schema of the model
// layer: lenient about keywords it does not use, strict about what it cannot express. Every
// refusal is AIError provider "unsupported-capability".
#pragma once

#include <cstdint>
#include <string>

#include "ai-core/schema/AIJSONSchema.h"
#include "platform/foundation_models/DynamicGenerationSchema.h"
#include "platform/foundation_models/GenerationSchema.h"

namespace VarekAIFoundationModels {

// Depths 0 to 15 convert: at most 16 levels of nesting.
inline constexpr std::int64_t maximumSchemaDepth = 15;

// One step: counter is shared by every step of one conversion (the caller starts it at 0), depth
// is 0 for the top node. Object and choice nodes are named baseName + "_" + the counter after
// this step's increment.
OmbryFoundationModels::DynamicGenerationSchema makeDynamicSchema(
    const VarekAICore::AIJSONSchema& schema, const std::string& baseName, std::int64_t& counter,
    std::int64_t depth);

// The whole conversion from a new counter at depth 0, made into a GenerationSchema; the layer's
// refusal of that step is unsupported-capability too.
OmbryFoundationModels::GenerationSchema makeGenerationSchema(
    const VarekAICore::AIJSONSchema& schema, const std::string& baseName);

}  // namespace VarekAIFoundationModels
