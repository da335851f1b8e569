/*
 * Turns a model's tool call into a gate submission or an interception. The arguments are parsed
 * first, then the gate is asked for the tool's effect: read-only calls are submitted and their
 * output is recorded and returned, while others are recorded and end in ToolCallIntercepted. Gate
 * errors are translated to AIError on the way out.
 */
#include "ai-on-device/tools/BridgedTool.h"

#include <algorithm>

#include "ai-core/errors/AIError.h"
#include "ai-core/gate/AIToolGate.h"
#include "ai-on-device/schema/DynamicSchemaConversion.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"

namespace VarekAIFoundationModels {

namespace {

using VarekAICore::AIError;

// Cases without a line of their own, such as a stale turn, fall through to policyDenied, so a gate
// error added later is reported as a refusal.
AIError gateFailure(const VarekAICore::AIToolGateError& error) {
    const auto code = error.rawValue();
    if (code == VarekAICore::AIToolGateError::cancelled.rawValue()) return AIError::cancelled();
    if (code == VarekAICore::AIToolGateError::invalidArguments.rawValue())
        return AIError::invalidOutput();
    if (code == VarekAICore::AIToolGateError::toolFailed.rawValue())
        return AIError::provider(VarekAICore::AIProviderErrorCategory::unknown);
    return AIError::policyDenied();
}

}  // namespace

BridgedTool::BridgedTool(const VarekAICore::AIToolDefinition& definition,
                         std::shared_ptr<ToolContextBox> context)
    : name_(definition.name),
      description_(definition.description),
      parameters_(makeGenerationSchema(definition.parameters, definition.name)),
      context_(std::move(context)) {}

std::string BridgedTool::makeCallID() {
    auto digits = VarekAICore::UUID::random().text();
    // A UUID's text has 36 characters, four of them hyphens. Removing those leaves 32 digits, of
    // which the first 24 are kept.
    digits.erase(std::remove(digits.begin(), digits.end(), '-'), digits.end());
    return callIDPrefix + digits.substr(0, callIDDigits);
}

OmbryAsync::Awaitable<std::string> BridgedTool::call(
    OmbryFoundationModels::GeneratedContent arguments) {
    const auto value = VarekAICore::AIToolValue::parseJSON(arguments.jsonString());
    const auto* members = value.objectValue();
    if (!members) throw AIError::invalidOutput();
    VarekAICore::AIToolCall call{makeCallID(), name_, *members};

    // Taken once, before the co_await. If the box is replaced while the tool runs, the call is
    // still recorded with the turn it started in.
    const auto current = context_->current();
    const auto& execution = current.execution;
    const auto effect =
        execution && execution->gate ? execution->gate->effect(name_) : std::nullopt;
    if (effect && *effect == VarekAICore::AIToolEffect::readOnly) {
        std::optional<VarekAICore::AIToolDecision> decision;
        try {
            auto submitting =
                execution->gate->submit(call, execution->turn, execution->permittedDataClasses);
            decision = co_await std::move(submitting);
        } catch (const VarekAICore::AIToolGateError& error) {
            throw gateFailure(error);
        }
        if (const auto* executed = decision->execution()) {
            current.interceptor->withLock([&](ToolCallInterceptor::Record& record) {
                recordExecutedCall(record, call, executed->output);
            });
            co_return executed->output.text;
        }
        // The decision holds a proposal instead of an output. It is withdrawn because nobody here
        // can confirm it, and it would otherwise stay pending.
        execution->gate->withdrawProposal(decision->proposal()->id);
        throw AIError::policyDenied();
    }
    // Recorded before the throw, so whoever catches the exception finds the call in the
    // interceptor.
    current.interceptor->withLock(
        [&](ToolCallInterceptor::Record& record) { record.values.push_back(call); });
    throw ToolCallIntercepted(current.interceptor->identity());
}

std::string toolsSignature(const std::vector<VarekAICore::AIToolDefinition>& definitions) {
    std::string signature;
    for (std::size_t index = 0; index < definitions.size(); ++index) {
        const auto& definition = definitions[index];
        if (index > 0) signature += '\x02';
        signature += definition.name + '\x01' + definition.description + '\x01' +
                     definition.parameters.jsonText();
    }
    return signature;
}

}  // namespace VarekAIFoundationModels
