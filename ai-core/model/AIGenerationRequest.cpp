/*
 * Assembles a text-model request and derives values from it: the current prompt, the joined
 * instructions, the input size and the data classes in use. The prompt form delegates to the full
 * constructor, which settles both the data classes and whether the caller declared them. Image
 * attachments are filled in after construction, so validateImageAttachments has to run once
 * attachments, messages and data classes are final, because it checks them against one another.
 */
#include "ai-core/model/AIGenerationRequest.h"

#include <unordered_set>

#include "ai-core/base/UnicodeText.h"
#include "ai-core/errors/AIError.h"

namespace VarekAICore {

AIResponseFormat::AIResponseFormat(std::string_view name, AIJSONSchema schema)
    : schema_(std::move(schema)) {
    // Character by character: a kept character is a single ASCII scalar; anything else,
    // including a carriage return with line feed (one character of two scalars), is dropped.
    std::size_t index = 0;
    // The limit of 64 counts kept characters, not input bytes, so dropped ones use up none of it:
    // "my plan/v2" becomes "myplanv2". The loop relies on decodeScalar to move index past each
    // dropped scalar.
    while (index < name.size() && name_.size() < 64) {
        unsigned char byte = static_cast<unsigned char>(name[index]);
        bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                    (byte >= '0' && byte <= '9') || byte == '_' || byte == '-';
        if (keep) {
            name_ += static_cast<char>(byte);
            ++index;
        } else {
            decodeScalar(name, index);
        }
    }
    if (name_.empty()) name_ = "response";
}

AIGenerationRequest::AIGenerationRequest(
    AIFeatureID feature, std::optional<std::string> instructions, std::vector<AIMessage> messages,
    icu::Locale locale, std::optional<std::set<AIDataClass>> dataClasses,
    std::optional<std::int64_t> maximumResponseTokens, std::optional<double> temperature,
    std::vector<AIToolDefinition> tools, std::optional<AIResponseFormat> responseFormat)
    : feature(std::move(feature)),
      instructions(std::move(instructions)),
      messages(std::move(messages)),
      locale(std::move(locale)),
      maximumResponseTokens(maximumResponseTokens),
      temperature(temperature),
      tools(std::move(tools)),
      responseFormat(std::move(responseFormat)) {
    // A given but empty set still counts as declared and stays empty; only an absent one falls
    // back to userText with the flag left false.
    if (dataClasses) {
        dataClasses_ = std::move(*dataClasses);
        dataClassesDeclared_ = true;
    } else {
        dataClasses_ = {AIDataClass::userText};
    }
}

AIGenerationRequest AIGenerationRequest::prompt(AIFeatureID feature,
                                                std::optional<std::string> instructions,
                                                std::string prompt, icu::Locale locale,
                                                std::optional<std::set<AIDataClass>> dataClasses,
                                                std::optional<std::int64_t> maximumResponseTokens,
                                                std::optional<double> temperature) {
    // The user message is made without data classes of its own, so messageDataClasses() is empty
    // for this request even though dataClasses() is not.
    return AIGenerationRequest(std::move(feature), std::move(instructions),
                               {AIMessage::user(std::move(prompt))}, std::move(locale),
                               std::move(dataClasses), maximumResponseTokens, temperature);
}

void AIGenerationRequest::setDataClasses(std::set<AIDataClass> classes) {
    dataClasses_ = std::move(classes);
    dataClassesDeclared_ = true;
}

std::string AIGenerationRequest::prompt() const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->role == AIMessage::Role::user) return it->content;
    return "";
}

// Searches from the end as prompt() does, so both address the same message. With a user message
// followed by an assistant one, the user message is rewritten in place and keeps its position and
// its other fields.
void AIGenerationRequest::setPrompt(std::string text) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role == AIMessage::Role::user) {
            it->content = std::move(text);
            return;
        }
    }
    messages.push_back(AIMessage::user(std::move(text)));
}

std::optional<std::string> AIGenerationRequest::combinedInstructions() const {
    // Holds pointers into instructions and messages to avoid copying; nothing here changes either,
    // so they stay valid until joined.
    std::vector<const std::string*> parts;
    if (instructions && !instructions->empty()) parts.push_back(&*instructions);
    for (const auto& message : messages)
        if (message.role == AIMessage::Role::system && !message.content.empty())
            parts.push_back(&message.content);
    if (parts.empty()) return std::nullopt;
    std::string joined;
    // The separator goes only between parts: instructions "A" with system messages "" and "B" give
    // "A\n\nB".
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += "\n\n";
        joined += *parts[i];
    }
    return joined;
}

std::size_t AIGenerationRequest::inputCharacterCount() const {
    // Message contents, each tool call's name and arguments text, each tool's name, description
    // and parameters text, the response format's schema text and the instructions. Roles, call
    // ids, attachments, data classes and the conversation are not counted.
    std::size_t count = 0;
    for (const auto& message : messages) {
        count += graphemeCount(message.content);
        for (const auto& call : message.toolCalls)
            count += graphemeCount(call.name) + graphemeCount(call.argumentsJSON());
    }
    for (const auto& tool : tools)
        count += graphemeCount(tool.name) + graphemeCount(tool.description) +
                 graphemeCount(tool.parameters.jsonText());
    if (responseFormat) count += graphemeCount(responseFormat->schema().jsonText());
    // Uses the bare instructions, not combinedInstructions(), since the loop above has already
    // counted the system messages and would otherwise count them twice.
    if (instructions) count += graphemeCount(*instructions);
    return count;
}

std::set<AIDataClass> AIGenerationRequest::messageDataClasses() const {
    std::set<AIDataClass> classes;
    // Merges what the messages carry and leaves the request's own dataClasses_ out of it.
    for (const auto& message : messages)
        classes.insert(message.dataClasses.begin(), message.dataClasses.end());
    return classes;
}

void AIGenerationRequest::validateImageAttachments() const {
    // Without attachments none of the rules below apply, including the one on the last message.
    if (imageAttachments.empty()) return;
    if (imageAttachments.size() > AIImageAttachment::maximumImageAttachments)
        throw AIError::policyDenied();
    std::size_t total = 0;
    std::unordered_set<std::string> sourceIDs;
    for (const auto& attachment : imageAttachments) {
        // The sum cannot overflow: the count was checked first, so it is at most 4 times 4,194,304
        // bytes.
        total += attachment.bytes().size();
        // insert reports false for a source id already seen, so ids must be unique within the
        // request.
        if (!sourceIDs.insert(attachment.sourceID()).second) throw AIError::policyDenied();
    }
    // Tighter than the single limits together: two attachments of full size reach 8,388,608
    // exactly and pass, a third of any size fails.
    if (total > AIImageAttachment::maximumTotalImageBytes) throw AIError::policyDenied();
    // The last message itself must be the user's; an earlier user message followed by an assistant
    // one is not enough.
    if (messages.empty() || messages.back().role != AIMessage::Role::user)
        throw AIError::policyDenied();
    // Each attachment carries the image class, so a request left with the default userText set is
    // refused here.
    for (const auto& attachment : imageAttachments)
        for (const auto& dataClass : attachment.dataClasses())
            if (!dataClasses_.contains(dataClass)) throw AIError::policyDenied();
}

}  // namespace VarekAICore
