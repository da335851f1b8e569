/*
 * Supplies the behaviour a text model has when it overrides only the pure virtual methods: the
 * optional hooks finish at once, and stream turns a single generate call into events. The keyed
 * prewarm drops its conversation and calls the unkeyed one virtually, so overriding the unkeyed
 * one serves both.
 */
#include "ai-core/model/AITextModel.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

Awaitable<std::optional<std::int64_t>> AITextModel::contextSize() {
    co_return std::nullopt;
}

Awaitable<void> AITextModel::closeConversation(std::optional<std::string>) {
    co_return;
}

Awaitable<void> AITextModel::prewarm(std::optional<std::string>, icu::Locale) {
    co_return;
}

Awaitable<void> AITextModel::prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                     std::optional<std::string>) {
    auto warming = prewarm(std::move(instructions), std::move(locale));
    co_await std::move(warming);
}

AITextStream AITextModel::stream(AIGenerationRequest request) {
    return streamFromGenerate(std::move(request));
}

// The model must already be owned by a std::shared_ptr; otherwise shared_from_this throws
// std::bad_weak_ptr.
AITextStream AITextModel::streamFromGenerate(AIGenerationRequest request) {
    // The producer works on its own copies of the model and the request.
    std::shared_ptr<AITextModel> model = shared_from_this();
    return AITextStream([model, request](AITextStreamContinuation continuation) -> Awaitable<void> {
        auto generating = model->generate(request);
        AIModelResponse response = co_await std::move(generating);
        if (!response.toolCalls.empty())
            continuation.yield(AITextStreamEvent::toolCalls(response.toolCalls));
        continuation.yield(AITextStreamEvent::delta(response.text));
        // The response is moved only here, after the earlier events have read its calls and text.
        continuation.yield(AITextStreamEvent::completed(std::move(response)));
    });
}

}  // namespace VarekAICore
