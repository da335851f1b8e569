// A tool definition offered to the model layer. Each call the model makes either runs inside the
// session through the tool gate (the turn has an execution context and the gate lists the tool
// as "read-only"; the exchange is recorded in the turn's interceptor) or is handed back to the
// caller (recorded in the interceptor, then ToolCallIntercepted ends the platform call).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai-core/schema/AIJSONSchema.h"
#include "ai-on-device/tools/ToolContextBox.h"
#include "platform/foundation_models/Tool.h"

namespace VarekAIFoundationModels {

class BridgedTool final : public OmbryFoundationModels::Tool {
  public:
    static constexpr const char* callIDPrefix = "call_";
    static constexpr std::size_t callIDDigits = 24;

    // Throws AIError provider "unsupported-capability" when the parameters cannot be expressed.
    BridgedTool(const VarekAICore::AIToolDefinition& definition,
                std::shared_ptr<ToolContextBox> context);

    std::string name() const override { return name_; }
    std::string description() const override { return description_; }
    const OmbryFoundationModels::GenerationSchema& parameters() const override {
        return parameters_;
    }
    // The output text for the model. Fails with AIError (invalid-output, policy-denied,
    // cancelled, provider "unknown") or ToolCallIntercepted.
    OmbryAsync::Awaitable<std::string> call(
        OmbryFoundationModels::GeneratedContent arguments) override;

    // "call_" and the first 24 hexadecimal digits of a new random UUID.
    static std::string makeCallID();

  private:
    std::string name_;
    std::string description_;
    OmbryFoundationModels::GenerationSchema parameters_;
    std::shared_ptr<ToolContextBox> context_;
};

// For each definition: name, U+0001, description, U+0001, the parameters' canonical JSON text;
// joined by U+0002. Empty for no definitions.
std::string toolsSignature(const std::vector<VarekAICore::AIToolDefinition>& definitions);

}  // namespace VarekAIFoundationModels
