/*
 * Swaps what the redactor finds in a request for placeholders before the base sees it, and puts
 * the originals back into the answer. One map ties the two halves together: redactRequest fills it
 * while walking the request, generate holds it across the base's call, and finishedResponse reads
 * it. Tool calls are checked before and after each rewrite, because the rewritten arguments are
 * new values. The schema and tool-value helpers call themselves for nested values, adding to the
 * caller's map as they go.
 */
#include "ai-core/wrappers/AIRedactingModel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/redaction/AIPatternRedactor.h"
#include "ai-core/redaction/AIPlaceholder.h"
#include "ai-core/tools/AIToolCallChecks.h"
#include "platform/async/Async.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

// A limit below the smallest allowed is raised to it, so 0 or -5 becomes 1 and the size checks
// never compare against a zero or negative bound.
AIRedactingModel::AIRedactingModel(std::shared_ptr<AITextModel> base,
                                   std::shared_ptr<const AIRedacting> redactor,
                                   bool reidentifiesOutput,
                                   AIReidentificationPolicy reidentificationPolicy,
                                   std::int64_t maximumInputCharacters)
    : AIWrappingModel(std::move(base)),
      redactor_(std::move(redactor)),
      reidentifiesOutput_(reidentifiesOutput),
      policy_(std::move(reidentificationPolicy)),
      maximumInputCharacters_(std::max(maximumInputCharacters, smallestMaximumInputCharacters)) {}

// The order matters: brackets already in the text are neutralised first, so that input resembling
// a placeholder is not later taken for one from the map. Done the other way round, the step would
// also hit the placeholders that the redactor has just written.
std::string AIRedactingModel::redactText(std::string_view text, AIReidentificationMap& map) const {
    return redactor_->redact(AIPatternRedactor::neutralizePlaceholderBrackets(text), map);
}

std::pair<AIGenerationRequest, AIReidentificationMap> AIRedactingModel::redactRequest(
    const AIGenerationRequest& request) const {
    // Both refusals come before the copy and the redaction, so a refused request costs neither. A
    // request of exactly maximumInputCharacters passes.
    AIToolCallChecks::validateRequestToolCalls(request);
    if (static_cast<std::int64_t>(request.inputCharacterCount()) > maximumInputCharacters_)
        throw AIError::provider(AIProviderErrorCategory::requestTooLarge);
    // Each redaction below adds to this one map. It has to leave together with the request, since
    // placeholders in the answer can be resolved only through it.
    AIReidentificationMap map;
    AIGenerationRequest redacted = request;
    if (redacted.instructions) redacted.instructions = redactText(*redacted.instructions, map);
    for (AIMessage& message : redacted.messages) {
        message.content = redactText(message.content, map);
        // Only the arguments change. The call's id and name stay as they are, like the names of
        // tools and of the response format, so calls, results and definitions still refer to each
        // other.
        for (AIToolCall& call : message.toolCalls)
            call.arguments = redactObject(call.arguments, map);
    }
    for (AIToolDefinition& tool : redacted.tools) {
        tool.description = redactText(tool.description, map);
        tool.parameters.raw = redactSchema(tool.parameters.raw, map);
    }
    if (redacted.responseFormat) {
        AIJSONSchema schema{redactSchema(redacted.responseFormat->schema().raw, map)};
        redacted.responseFormat =
            AIResponseFormat(redacted.responseFormat->name(), std::move(schema));
    }
    // Cleared on the copy only; the caller's request keeps its setting. A tool run by the base
    // would be given placeholders as arguments, whereas calls that come back in the response can
    // be restored first.
    redacted.toolExecution.reset();
    AIToolCallChecks::validateRequestToolCalls(redacted);
    return {std::move(redacted), std::move(map)};
}

// Names in ascending order, each redacted before its value; of two names that come out equal
// the later one's value stays.
AIToolValue::Object AIRedactingModel::redactObject(const AIToolValue::Object& object,
                                                   AIReidentificationMap& map) const {
    AIToolValue::Object out;
    for (const auto& [name, value] : object) {
        // Kept as its own statement because both redactions add to the map and C++ does not
        // specify the order in which a call's arguments are evaluated. Merged into the call below,
        // the value could enter the map before its name.
        std::string redactedName = redactText(name, map);
        out.insert_or_assign(std::move(redactedName), redactToolValue(value, map));
    }
    return out;
}

// Works down through arrays and objects to their strings and numbers. Other values, and numbers
// that nothing matches, come back unchanged; a number that is redacted comes back as a string,
// because a placeholder cannot be a number.
AIToolValue AIRedactingModel::redactToolValue(const AIToolValue& value,
                                              AIReidentificationMap& map) const {
    if (const std::string* text = value.stringValue())
        return AIToolValue::string(redactText(*text, map));
    if (const auto* elements = value.arrayValue()) {
        AIToolValue::Array out;
        out.reserve(elements->size());
        for (const auto& element : *elements) out.push_back(redactToolValue(element, map));
        return AIToolValue::array(std::move(out));
    }
    if (const auto* members = value.objectValue())
        return AIToolValue::object(redactObject(*members, map));
    std::optional<double> number = value.numberValue();
    if (!number) return value;
    const double x = *number;
    // For example, 999999 and 1234567.5 are returned as they are, while 1000000 goes on. The upper
    // bound leaves at most 20 digits and a minus sign, which fit the 32-byte buffer.
    if (!std::isfinite(x) || std::round(x) != x || std::fabs(x) < smallestRedactedNumber ||
        std::fabs(x) >= redactedNumberBound)
        return value;
    // The digits as "%.0f" writes them, independent of the process locale.
    char buffer[32];
    // to_chars writes no terminating zero, so the length has to come from the returned pointer.
    auto written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 0);
    const std::string digits(buffer, written.ptr);
    std::string redacted = redactor_->redact(digits, map);
    if (redacted != digits) return AIToolValue::string(std::move(redacted));
    // A number cannot carry a leading zero or plus, so the redactor may miss it in bare form.
    // 15555550100 has 11 digits and is therefore tried as "015555550100" and "+15555550100".
    if (digits.size() >= shortestPhoneDigits && digits.size() <= longestPhoneDigits && x > 0) {
        // A national or international phone number written without its prefix.
        auto changesAlone = [&](const std::string& text) {
            // The trials use a throwaway map, so the prefixed forms never enter the request's map.
            // The placeholder made below stands for the bare digits, and re-identification
            // therefore gives back "15555550100" without a prefix, as a string.
            AIReidentificationMap scratch;
            return redactor_->redact(text, scratch) != text;
        };
        if (changesAlone("0" + digits) || changesAlone("+" + digits))
            return AIToolValue::string(map.placeholder(digits, "PHONE"));
    }
    return value;
}

// Starts from a full copy and rewrites selected keywords in it, descending through "properties"
// and "items". A keyword whose value has an unexpected type is left as it was copied.
AIToolValue::Object AIRedactingModel::redactSchema(const AIToolValue::Object& schema,
                                                   AIReidentificationMap& map) const {
    AIToolValue::Object out = schema;
    out.erase("default");
    out.erase("$schema");
    for (const char* key : {"title", "description"}) {
        auto found = out.find(key);
        if (found != out.end() && found->second.isString())
            found->second = AIToolValue::string(redactText(*found->second.stringValue(), map));
    }
    // Goes through the tool-value path, so a long number among the choices can become a string.
    // When the base picks a redacted choice, its answer holds the placeholder, which
    // re-identification can resolve.
    if (auto found = out.find("enum"); found != out.end() && found->second.isArray())
        found->second = redactToolValue(found->second, map);
    if (auto found = out.find("properties"); found != out.end() && found->second.isObject()) {
        AIToolValue::Object properties;
        // Property names are kept, and a property whose value is not an object is left out: {"a":
        // {}, "b": true} comes out with "a" alone.
        for (const auto& [name, property] : *found->second.objectValue())
            if (const auto* members = property.objectValue())
                properties.emplace(name, AIToolValue::object(redactSchema(*members, map)));
        found->second = AIToolValue::object(std::move(properties));
    }
    if (auto found = out.find("items"); found != out.end() && found->second.isObject())
        found->second = AIToolValue::object(redactSchema(*found->second.objectValue(), map));
    return out;
}

std::vector<AIToolCall> AIRedactingModel::reidentifyToolCalls(const std::vector<AIToolCall>& calls,
                                                              const AIReidentificationMap& map) {
    std::vector<AIToolCall> out;
    out.reserve(calls.size());
    for (const AIToolCall& call : calls) {
        // An object always comes back as an object, which is why the result can be dereferenced
        // without a test.
        AIToolValue arguments = reidentifyToolValue(AIToolValue::object(call.arguments), map);
        out.push_back(AIToolCall{call.id, call.name, *arguments.objectValue()});
    }
    return out;
}

AIToolValue AIRedactingModel::reidentifyToolValue(const AIToolValue& value,
                                                  const AIReidentificationMap& map) {
    const AIReidentificationPolicy& policy = AIReidentificationPolicy::outsideLinkTargets;
    if (const std::string* text = value.stringValue())
        return AIToolValue::string(map.reidentify(*text, "", policy));
    if (const auto* elements = value.arrayValue()) {
        AIToolValue::Array out;
        out.reserve(elements->size());
        for (const auto& element : *elements) out.push_back(reidentifyToolValue(element, map));
        return AIToolValue::array(std::move(out));
    }
    if (const auto* members = value.objectValue()) {
        AIToolValue::Object out;
        for (const auto& [name, member] : *members) {
            std::string restoredName = name;
            // The scan is skipped for names that cannot hold a placeholder. If two names are equal
            // once restored, the value of the later one stays.
            if (!map.isEmpty() && name.find(AIPlaceholder::opening) != std::string::npos) {
                AILinkScanner scanner;
                scanner.consumeAll(name);
                restoredName = map.restore(name, scanner, policy, true);
            }
            out.insert_or_assign(std::move(restoredName), reidentifyToolValue(member, map));
        }
        return AIToolValue::object(std::move(out));
    }
    return value;
}

// The first check applies even when re-identification is off; the response then goes out with its
// placeholders in place. The second covers the restored arguments, which the first has not seen.
AIModelResponse AIRedactingModel::finishedResponse(AIModelResponse response,
                                                   const AIReidentificationMap& map) const {
    AIToolCallChecks::validateResponseToolCalls(response);
    if (!reidentifiesOutput_) return response;
    response.text = map.reidentify(response.text, "", policy_);
    response.toolCalls = reidentifyToolCalls(response.toolCalls, map);
    AIToolCallChecks::validateResponseToolCalls(response);
    return response;
}

// The map lives in the coroutine's frame, so it is still there when the base answers. If
// redactRequest refuses, the base is never called.
Awaitable<AIModelResponse> AIRedactingModel::generate(AIGenerationRequest request) {
    auto [redacted, map] = redactRequest(request);
    auto answering = base()->generate(std::move(redacted));
    AIModelResponse response = co_await std::move(answering);
    co_return finishedResponse(std::move(response), map);
}

Awaitable<void> AIRedactingModel::prewarm(std::optional<std::string> instructions,
                                          icu::Locale locale) {
    return prewarm(std::move(instructions), std::move(locale), std::nullopt);
}

Awaitable<void> AIRedactingModel::prewarm(std::optional<std::string> instructions,
                                          icu::Locale locale,
                                          std::optional<std::string> conversationID) {
    // Prewarming gives up quietly: cancellation, instructions over the limit and a failed
    // redaction all end it without an error and without reaching the base.
    auto checking = OmbryAsync::isCancelled();
    if (co_await std::move(checking)) co_return;
    std::optional<std::string> redacted;
    if (instructions) {
        if (static_cast<std::int64_t>(graphemeCount(*instructions)) > maximumInputCharacters_)
            co_return;
        try {
            // No answer comes back from prewarming, so the map is dropped. With no instructions at
            // all the base is still warmed.
            AIReidentificationMap scratch;
            redacted = redactText(*instructions, scratch);
        } catch (const AIError&) {
            co_return;  // instructions that cannot be fully redacted are not sent
        }
    }
    auto warming =
        base()->prewarm(std::move(redacted), std::move(locale), std::move(conversationID));
    co_await std::move(warming);
}

}  // namespace VarekAICore
