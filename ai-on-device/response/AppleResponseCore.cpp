/*
 * Builds the platform's options from a turn, awaits the session and turns the outcome into one
 * AIModelResponse. Both entry points take the same path: the session is awaited inside a try
 * block, an exception is stored, and the error handler is awaited after the catch block, since C++
 * forbids co_await inside a handler. The turn's interceptor links the two outcomes: a normal end
 * reads the tool messages it executed, an interrupted one also takes the calls it holds. A
 * streamed turn additionally keeps its latest snapshot, so that an interruption can still return
 * the partial text and usage.
 */
#include "ai-on-device/response/AppleResponseCore.h"

#include "ai-core/errors/AIError.h"
#include "ai-on-device/errors/AppleErrorMapping.h"
#include "ai-on-device/response/StreamedSnapshotDeltas.h"
#include "ai-on-device/schema/DynamicSchemaConversion.h"
#include "ai-on-device/support/AppleModelSupport.h"
#include "ai-on-device/tools/ToolCallIntercepted.h"
#include "platform/foundation_models/LanguageModelErrors.h"
#include "platform/foundation_models/SystemVersion.h"

namespace VarekAIFoundationModels {

namespace {

using VarekAICore::AIError;
using VarekAICore::AIModelResponse;

// Token usage and reasoning exist from system version 27.
constexpr std::int32_t usageAndReasoningMajorVersion = 27;

bool hasUsageAndReasoning() {
    return OmbryFoundationModels::SystemVersion::isAtLeast(usageAndReasoningMajorVersion);
}

// Context options stay unset unless the system is new enough and the turn requested reasoning; a
// request on an older system is dropped without an error.
OmbryFoundationModels::GenerationOptions generationOptions(const AppleResponseTurn& turn) {
    OmbryFoundationModels::GenerationOptions options;
    options.temperature = turn.request.temperature;
    options.maximumResponseTokens = turn.request.maximumResponseTokens;
    if (hasUsageAndReasoning() && turn.reasoning.requested)
        options.contextOptions = reasoningContextOptions(turn.reasoning);
    return options;
}

std::optional<VarekAICore::AITokenUsage> usageOf(const OmbryFoundationModels::TokenUsage& usage) {
    if (!hasUsageAndReasoning()) return std::nullopt;
    return AppleModelSupport::tokenUsage(usage);
}

AIModelResponse normalEnd(std::string text, std::optional<VarekAICore::AITokenUsage> usage,
                          ToolCallInterceptor& interceptor) {
    AIModelResponse response;
    response.text = std::move(text);
    response.usage = std::move(usage);
    response.finishReason = VarekAICore::AIFinishReason::stop;
    // Read after the session has finished, so tools that ran during the answer are included.
    response.inSessionToolMessages = interceptor.executed();
    return response;
}

OmbryAsync::Awaitable<AIModelResponse> answer(AppleResponseTurn& turn) {
    auto options = generationOptions(turn);
    if (turn.request.responseFormat) {
        // A refused conversion throws its AIError, which the error mapping passes through.
        auto schema = makeGenerationSchema(turn.request.responseFormat->schema(),
                                           turn.request.responseFormat->name());
        auto responding = turn.session->respond(turn.prompt, std::move(schema), std::move(options));
        auto response = co_await std::move(responding);
        const std::string text =
            response.generated ? response.generated->jsonString() : response.content;
        co_return normalEnd(text, usageOf(response.usage), *turn.interceptor);
    }
    auto responding = turn.session->respond(turn.prompt, std::move(options));
    auto response = co_await std::move(responding);
    co_return normalEnd(std::move(response.content), usageOf(response.usage), *turn.interceptor);
}

}  // namespace

OmbryAsync::Awaitable<AIModelResponse> handleResponseError(
    std::exception_ptr failure, ToolCallInterceptor& interceptor, std::string partialText,
    std::optional<VarekAICore::AITokenUsage> partialUsage) {
    // Cancellation is checked before the failure is examined, so a cancelled task reports
    // cancelled even when tool calls were intercepted.
    auto cancelling = OmbryAsync::isCancelled();
    if (co_await std::move(cancelling)) throw AIError::cancelled();
    try {
        // The inner try unwraps a ToolCallError: rethrowing from its handler reaches the outer
        // handlers, which then see the tool's own exception. Without an underlying error the
        // ToolCallError itself goes on to the mapping.
        try {
            std::rethrow_exception(failure);
        } catch (const OmbryFoundationModels::ToolCallError& error) {
            if (error.underlyingError()) std::rethrow_exception(error.underlyingError());
            throw;
        }
    } catch (const ToolCallIntercepted& intercepted) {
        auto calls = interceptor.values();
        // The interception must come from this turn's interceptor and have left at least one call.
        // The AIError thrown here leaves directly, as a sibling catch does not see exceptions
        // thrown by another handler.
        if (intercepted.interceptorID() != interceptor.identity() || calls.empty())
            throw AIError::provider(VarekAICore::AIProviderErrorCategory::invalidResponse);
        AIModelResponse response;
        response.text = std::move(partialText);
        response.usage = std::move(partialUsage);
        response.toolCalls = std::move(calls);
        response.finishReason = VarekAICore::AIFinishReason::toolCalls;
        response.inSessionToolMessages = interceptor.executed();
        co_return response;
    } catch (...) {
        throw AppleErrorMapping::map(std::current_exception());
    }
}

OmbryAsync::Awaitable<AIModelResponse> runResponse(AppleResponseTurn turn) {
    std::exception_ptr failure;
    try {
        // The turn is passed by reference; it lives in this coroutine's frame, which outlasts the
        // await.
        auto answering = answer(turn);
        co_return co_await std::move(answering);
    } catch (...) {
        failure = std::current_exception();
    }
    auto handling = handleResponseError(failure, *turn.interceptor, {}, std::nullopt);
    co_return co_await std::move(handling);
}

OmbryAsync::Awaitable<AIModelResponse> runStreamedResponse(
    AppleResponseTurn turn, VarekAICore::AITextStreamContinuation continuation) {
    using VarekAICore::AITextStreamEvent;
    if (turn.request.responseFormat) {
        auto answering = runResponse(turn);
        auto response = co_await std::move(answering);
        if (!response.toolCalls.empty())
            continuation.yield(AITextStreamEvent::toolCalls(response.toolCalls));
        continuation.yield(AITextStreamEvent::delta(response.text));
        co_return response;
    }
    // The stream state: written by the snapshot handler while the platform call runs, read after.
    struct State {
        std::string text;
        StreamedSnapshotDeltas deltas;
        std::optional<VarekAICore::AITokenUsage> usage;
    };
    // Shared with the handler, so the state stays valid for as long as either the handler or this
    // coroutine holds it.
    auto state = std::make_shared<State>();
    auto onSnapshot = [state, continuation](std::string_view snapshot,
                                            const OmbryFoundationModels::TokenUsage& usage) {
        // The whole text is replaced even when no delta follows. Snapshots "Hel", "Hello", "Help"
        // yield "Hel" and "lo", then nothing, while the text ends as "Help".
        state->text.assign(snapshot);
        if (auto delta = state->deltas.next(snapshot))
            continuation.yield(AITextStreamEvent::delta(std::move(*delta)));
        state->usage = usageOf(usage);
    };
    std::exception_ptr failure;
    try {
        auto streaming =
            turn.session->streamResponse(turn.prompt, generationOptions(turn), onSnapshot);
        co_await std::move(streaming);
        co_return normalEnd(state->text, state->usage, *turn.interceptor);
    } catch (...) {
        failure = std::current_exception();
    }
    auto handling = handleResponseError(failure, *turn.interceptor, state->text, state->usage);
    auto response = co_await std::move(handling);
    // Reached only for intercepted calls, as the error handler throws in every other case; the
    // list is therefore not empty.
    continuation.yield(AITextStreamEvent::toolCalls(response.toolCalls));
    co_return response;
}

}  // namespace VarekAIFoundationModels
