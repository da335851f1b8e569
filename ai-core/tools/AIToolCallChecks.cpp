/*
 * Decides whether tool calls are acceptable, by the shape of the list first and the size of the
 * arguments second. The predicates return false at the first limit passed; the validate functions
 * turn that into a thrown AIError, whose category tells a bad request from an invalid response.
 */
#include "ai-core/tools/AIToolCallChecks.h"

#include <cmath>
#include <unordered_set>
#include <utility>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/model/AIGenerationRequest.h"
#include "ai-core/model/AIModelResponse.h"

namespace VarekAICore::AIToolCallChecks {

bool hasToolCallIDAndName(std::string_view id, std::string_view name) {
    return !trimWhitespaceAndNewlines(id).empty() && !trimWhitespaceAndNewlines(name).empty();
}

bool isWellFormedToolCallList(const std::vector<AIToolCall>& calls) {
    if (calls.size() > maximumCallsPerList) return false;
    for (const auto& call : calls)
        if (!hasToolCallIDAndName(call.id, call.name)) return false;
    std::unordered_set<std::string> ids;
    for (const auto& call : calls) ids.insert(canonicalComposition(call.id));
    // Ids that compose to the same text collapse in the set: e with a combining acute and the
    // single é leave 1 entry for 2 calls, and the list is refused. An empty list passes.
    return ids.size() == calls.size();
}

bool areToolArgumentsWithinLimits(const AIToolValue::Object& arguments) {
    // The walk reads the values in place; only arguments that passed it are copied for their text.
    std::vector<std::pair<const AIToolValue*, std::size_t>> stack;
    std::size_t visited = 1;  // the arguments object itself, at level 0
    std::size_t budget = maximumArgumentTextBytes;
    auto fits = [&](std::size_t children) {
        // visited plus stack.size() counts the values found so far and stays at or below 4096, so
        // the subtraction cannot wrap; at the start 4095 members fit.
        return children <= maximumArgumentValues - visited - stack.size();
    };
    auto pushMembers = [&](const AIToolValue::Object& members, std::size_t level) {
        if (!fits(members.size())) return false;
        for (const auto& [key, member] : members) {
            // Comparing before subtracting keeps the unsigned budget from wrapping; keys and
            // string values draw on the same 65,536 bytes.
            if (key.size() > budget) return false;
            budget -= key.size();
            stack.emplace_back(&member, level + 1);
        }
        return true;
    };
    if (!pushMembers(arguments, 0)) return false;
    while (!stack.empty()) {
        auto [value, level] = stack.back();
        stack.pop_back();
        ++visited;
        // Members of the arguments object are at level 1, so level 32 passes and level 33 is
        // refused before its children are pushed.
        if (visited > maximumArgumentValues || level > maximumArgumentDepth) return false;
        if (auto text = value->stringValue()) {
            if (text->size() > budget) return false;
            budget -= text->size();
        } else if (auto number = value->numberValue()) {
            if (!std::isfinite(*number)) return false;
        } else if (auto elements = value->arrayValue()) {
            if (!fits(elements->size())) return false;
            for (const auto& element : *elements) stack.emplace_back(&element, level + 1);
        } else if (auto members = value->objectValue()) {
            if (!pushMembers(*members, level)) return false;
        }
    }
    // Escapes and punctuation are not in the budget: a string of 40,000 quote characters passes
    // the walk but needs 80,000 bytes once escaped, and is refused here.
    std::string text = AIToolValue::object(arguments).jsonText();
    return text.starts_with('{') && text.size() <= maximumArgumentsJSONBytes;
}

void validateToolCalls(const std::vector<AIToolCall>& calls, const AIError& failure) {
    if (!isWellFormedToolCallList(calls)) throw failure;
    for (const auto& call : calls)
        if (!areToolArgumentsWithinLimits(call.arguments)) throw failure;
}

void validateRequestToolCalls(const AIGenerationRequest& request) {
    const AIError failure = AIError::provider(AIProviderErrorCategory::badRequest);
    // Each message is a list of its own, so the limit of 64 and the distinct ids hold per message,
    // and two messages may use the same id.
    for (const auto& message : request.messages) validateToolCalls(message.toolCalls, failure);
}

void validateResponseToolCalls(const AIModelResponse& response) {
    const AIError failure = AIError::provider(AIProviderErrorCategory::invalidResponse);
    validateToolCalls(response.toolCalls, failure);
    for (const auto& message : response.inSessionToolMessages)
        validateToolCalls(message.toolCalls, failure);
}

}  // namespace VarekAICore::AIToolCallChecks
