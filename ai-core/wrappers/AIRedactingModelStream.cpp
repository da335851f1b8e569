// The redacting model's stream: the request redacted on the caller's thread, then the base's
// stream relayed with its deltas, tool calls and completion re-identified.
#include "ai-core/redaction/AIStreamingReidentifier.h"
#include "ai-core/tools/AIToolCallChecks.h"
#include "ai-core/wrappers/AIRedactingModel.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {

// Everything one relay needs, shared and read-only. It also keeps the model alive while the stream
// runs, even if the caller lets go of it.
struct RedactedStream {
    std::shared_ptr<const AIRedactingModel> model;
    AIGenerationRequest request;
    AIReidentificationMap map;
};

// Turns a failure recorded on the outgoing stream into an exception, which is what makes relay
// stop.
void throwIfFailed(const AITextStreamContinuation& out) {
    if (auto failure = out.recordedFailure()) throw *failure;
}

// Takes its state by value so that the coroutine's frame owns a share of it; the model reference
// and the map used below would otherwise be able to dangle across a suspension.
Awaitable<void> relay(std::shared_ptr<const RedactedStream> run, AITextStreamContinuation out) {
    const AIRedactingModel& model = *run->model;
    const bool reidentifies = model.reidentifiesOutput();
    AIStreamingReidentifier reidentifier(run->map, model.reidentificationPolicy());
    AITextStream upstream = model.base()->stream(run->request);
    out.addDependency(upstream);
    std::optional<AITextStream::Iterator> iterator = upstream.makeIterator();
    const AIError invalidResponse = AIError::provider(AIProviderErrorCategory::invalidResponse);
    // The held-back tail goes out as one more delta before any completion and at the end.
    bool flushed = false;
    // Runs its body at most once, so the call at a completion and the one after the loop cannot
    // send the tail twice. Without re-identification nothing was held back and it does nothing.
    auto flush = [&] {
        if (!reidentifies || flushed) return;
        flushed = true;
        out.yield(AITextStreamEvent::delta(reidentifier.finish()));
    };
    for (;;) {
        auto reading = iterator->next();
        std::optional<AITextStreamEvent> event = co_await std::move(reading);
        if (!event) break;
        if (event->kind == AITextStreamEvent::Kind::delta && event->text) {
            out.yield(reidentifies ? AITextStreamEvent::delta(reidentifier.feed(*event->text))
                                   : std::move(*event));
        } else if (event->kind == AITextStreamEvent::Kind::toolCalls) {
            // Checked as received and again once restored, since restoring can alter argument
            // names and values.
            AIToolCallChecks::validateToolCalls(event->calls, invalidResponse);
            std::vector<AIToolCall> calls =
                reidentifies ? AIRedactingModel::reidentifyToolCalls(event->calls, run->map)
                             : std::move(event->calls);
            AIToolCallChecks::validateToolCalls(calls, invalidResponse);
            out.yield(AITextStreamEvent::toolCalls(std::move(calls)));
        } else if (event->kind == AITextStreamEvent::Kind::completed && event->response) {
            AIToolCallChecks::validateResponseToolCalls(*event->response);
            AIModelResponse response = std::move(*event->response);
            if (reidentifies) {
                // The tail must precede the completion, or a reader adding up deltas would lack
                // the end of the text. The completed text is restored from the response itself,
                // not from the deltas already sent.
                flush();
                response.text =
                    run->map.reidentify(response.text, "", model.reidentificationPolicy());
                response.toolCalls =
                    AIRedactingModel::reidentifyToolCalls(response.toolCalls, run->map);
                AIToolCallChecks::validateResponseToolCalls(response);
            }
            out.yield(AITextStreamEvent::completed(std::move(response)));
        } else {
            if (event->kind == AITextStreamEvent::Kind::completed) flush();
            out.yield(std::move(*event));
        }
        // Tested after each event, so a failure while yielding ends the relay before another event
        // is read.
        throwIfFailed(out);
    }
    iterator.reset();
    // Matters when the base's stream ends without a completion; otherwise the tail has already
    // gone out.
    flush();
}

}  // namespace

// Redaction happens here, before the stream exists, yet its failure is not thrown at the caller:
// it becomes a stream that fails as soon as its producer runs.
AITextStream AIRedactingModel::stream(AIGenerationRequest request) {
    std::shared_ptr<const RedactedStream> run;
    try {
        auto [redacted, map] = redactRequest(request);
        // Requires the model to be owned by a shared_ptr; shared_from_this throws otherwise.
        auto self = std::static_pointer_cast<const AIRedactingModel>(shared_from_this());
        run = std::make_shared<const RedactedStream>(
            RedactedStream{std::move(self), std::move(redacted), std::move(map)});
    } catch (...) {
        AIError failure = AIError::normalizing(std::current_exception());
        return AITextStream(AITextStream::standardBufferedEvents, AITextStream::standardTextBytes,
                            [failure](AITextStreamContinuation) -> Awaitable<void> {
                                // The co_return below is never reached, but it makes the lambda a
                                // coroutine, so the exception travels through the awaitable.
                                throw failure;
                                co_return;
                            });
    }
    return AITextStream(AITextStream::standardBufferedEvents, AITextStream::standardTextBytes,
                        [run](AITextStreamContinuation out) { return relay(run, std::move(out)); });
}

}  // namespace VarekAICore
