// The on-device model's session preparation: the request's checks, the session key, the choice
// between the conversation's cached session and a new one, and the bridging of the tools.
#include <cmath>

#include "ai-core/base/UnicodeText.h"
#include "ai-on-device/model/AppleOnDeviceModel.h"
#include "ai-on-device/response/ConversationSplit.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/tools/BridgedTool.h"

namespace VarekAIFoundationModels {

namespace {

using VarekAICore::AIError;
using VarekAICore::AIGenerationRequest;
using VarekAICore::AIMessage;
using VarekAICore::AIProviderErrorCategory;

// Both bounds are accepted values: 0 and 2 pass, 2.1 and -0.1 fail.
constexpr double lowestTemperature = 0;
constexpr double highestTemperature = 2;

// An absent text, an empty one and one of only spaces or newlines all count as blank.
bool isBlank(const std::optional<std::string>& text) {
    return !text || VarekAICore::trimWhitespaceAndNewlines(*text).empty();
}

// The last user message as the next turn will send it back; the prompt as one when there is none.
AIMessage lastUserMessage(const std::vector<AIMessage>& messages, const std::string& prompt) {
    // Searching from the back finds the newest one: for user A, assistant, user B the result is B,
    // copied whole and not just its text.
    for (auto message = messages.rbegin(); message != messages.rend(); ++message)
        if (message->role == AIMessage::Role::user) return *message;
    return AIMessage::user(prompt);
}

}  // namespace

std::string AppleOnDeviceModel::sessionKey(
    const std::optional<std::string>& instructions,
    const std::vector<VarekAICore::AIToolDefinition>& tools) {
    // The separator marks where the instructions end, so text moved from one part to the other
    // gives another key. Absent and empty instructions give the same key.
    return instructions.value_or("") + sessionKeySeparator + toolsSignature(tools);
}

void AppleOnDeviceModel::validateMessages(const std::vector<AIMessage>& messages) {
    // The first bad message ends the check with its error; an empty list passes.
    for (const auto& message : messages) {
        const auto& role = message.role;
        if (role != AIMessage::Role::system && role != AIMessage::Role::user &&
            role != AIMessage::Role::assistant && role != AIMessage::Role::tool)
            throw AIError::provider(AIProviderErrorCategory::unsupportedContent);
        // transcript dereferences both fields without a test of its own, so it relies on this
        // check.
        if (role == AIMessage::Role::tool &&
            (isBlank(message.toolCallID) || isBlank(message.toolName)))
            throw AIError::provider(AIProviderErrorCategory::badRequest);
    }
}

void AppleOnDeviceModel::validate(const AIGenerationRequest& request) {
    validateMessages(request.messages);
    // The test negates the accepted range, so NaN and the infinities are refused as well; an
    // absent temperature passes.
    if (const auto temperature = request.temperature;
        temperature && !(std::isfinite(*temperature) && *temperature >= lowestTemperature &&
                         *temperature <= highestTemperature))
        throw AIError::provider(AIProviderErrorCategory::badRequest);
    if (request.maximumResponseTokens && *request.maximumResponseTokens <= 0)
        throw AIError::provider(AIProviderErrorCategory::badRequest);
}

std::vector<std::shared_ptr<OmbryFoundationModels::Tool>> AppleOnDeviceModel::bridgedTools(
    const AIGenerationRequest& request, std::shared_ptr<ToolContextBox> context) {
    std::vector<std::shared_ptr<OmbryFoundationModels::Tool>> tools;
    tools.reserve(request.tools.size());
    // Every tool holds the same box, so one replace on that box reaches all tools of the session,
    // also in a later turn.
    for (const auto& definition : request.tools)
        tools.push_back(std::make_shared<BridgedTool>(definition, context));
    return tools;
}

AppleOnDeviceModel::Prepared AppleOnDeviceModel::prepare(const AIGenerationRequest& request) const {
    // Images are refused before the other checks: a request with an image and a temperature of 3
    // fails as policyDenied, not as badRequest.
    if (!request.imageAttachments.empty()) throw AIError::policyDenied();
    validate(request);
    const auto localeInstruction = localePolicy_.localeInstruction(request.locale);
    if (!localeInstruction)
        throw AIError::unavailable(VarekAICore::AIUnavailability::unsupportedLocale);
    const auto instructions =
        AppleModelSupport::composedInstructions(request.combinedInstructions(), localeInstruction);
    auto interceptor = std::make_shared<ToolCallInterceptor>();
    auto split = splitConversation(request.messages);
    auto lastUser = lastUserMessage(request.messages, split.prompt);
    // The key is built from the composed instructions, after the locale instruction went in, so a
    // locale that changes their text also changes the key and does not match a session made under
    // the old one.
    auto key = sessionKey(instructions, request.tools);
    auto conversation = conversationKey(request.conversationID);

    // The emptiness test must come before back(), which is undefined on an empty vector. A turn
    // with a response format, or one whose last message is not from the user, skips the cache and
    // gets a new session.
    const bool cacheable = reusesSession_ && !request.responseFormat && !request.messages.empty() &&
                           request.messages.back().role == AIMessage::Role::user;
    // The turn on the chosen session; prepare returns right after it.
    auto preparedOn = [&](std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session,
                          std::shared_ptr<ToolContextBox> box, bool reused) {
        // The captured locals are moved out here, so this may run only once per call; the box
        // already shares the interceptor by then.
        return Prepared{std::move(session),
                        std::move(split.prompt),
                        std::move(key),
                        std::move(conversation),
                        std::move(split.history),
                        cacheable,
                        reused,
                        std::move(interceptor),
                        std::move(box),
                        std::move(lastUser)};
    };
    if (cacheable) {
        // The arguments are passed without a move because a miss still needs them below to build
        // the new session.
        if (auto entry = cache_->take(conversation, key, split.history)) {
            // A prewarmed session has no tools and so no box yet.
            auto box = entry->tools ? entry->tools
                                    : std::make_shared<ToolContextBox>(std::nullopt, interceptor);
            // The tools of a cached session still point to the box of their earlier turn.
            // Refilling that box, instead of making another, gives them this turn's execution and
            // interceptor.
            box->replace(request.toolExecution, interceptor);
            return preparedOn(std::move(entry->session), std::move(box), true);
        }
    }
    auto box = std::make_shared<ToolContextBox>(request.toolExecution, interceptor);
    auto tools = bridgedTools(request, box);
    std::shared_ptr<OmbryFoundationModels::LanguageModelSession> session;
    // Without history the session takes the instructions directly; otherwise they travel inside
    // the transcript and are not passed a second time.
    if (split.history.empty())
        session = std::make_shared<OmbryFoundationModels::LanguageModelSession>(
            model_, std::move(tools), instructions);
    else {
        // The transcript reads the tools' names and descriptions, so it must be built before the
        // tools are moved into the session.
        auto replayed = transcript(instructions, tools, split.history);
        session = std::make_shared<OmbryFoundationModels::LanguageModelSession>(
            model_, std::move(tools), std::move(replayed));
    }
    return preparedOn(std::move(session), std::move(box), false);
}

}  // namespace VarekAIFoundationModels
