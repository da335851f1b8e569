/*
 * Carries out one-shot runs against the text model and supplies the admission, receipt and
 * hand-off steps that streaming runs use too. A run notes its start, admits the request, calls the
 * model through the optional flight, checks the response and validates its text against evidence;
 * the receipt is built last and then handed off. Admission and the model call report failure by
 * throwing, and underDeadline turns that into a value the result can carry. Runs keep the runner
 * alive through shared_from_this, so it has to be owned by a shared_ptr.
 */
#include "ai-core/runner/AIRunner.h"

#include "ai-core/gate/AIToolGate.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

namespace {
// Given to the flight beside its policy; without a configured singleFlight it is not used.
constexpr OmbryAsync::Duration handoverTimeout = std::chrono::seconds(2);
}

// The constructor is private, so std::make_shared cannot reach it. Going through a shared_ptr here
// is what makes shared_from_this work in the runs; on an unowned runner it would throw.
std::shared_ptr<AIRunner> AIRunner::make(std::shared_ptr<AITextModel> model,
                                         AIRunnerConfiguration configuration,
                                         std::shared_ptr<AIReceiptSink> sink, Clock now,
                                         OmbryAsync::Clock& clock) {
    return std::shared_ptr<AIRunner>(new AIRunner(std::move(model), std::move(configuration),
                                                  std::move(sink), std::move(now), clock));
}

// The clock is kept by reference and must outlive the runner.
AIRunner::AIRunner(std::shared_ptr<AITextModel> model, AIRunnerConfiguration configuration,
                   std::shared_ptr<AIReceiptSink> sink, Clock now, OmbryAsync::Clock& clock)
    : model_(std::move(model)),
      configuration_(std::move(configuration)),
      now_(std::move(now)),
      clock_(clock) {
    // The body reads configuration_ because the parameter has already been moved from. A null
    // delivery_ or flight_ is a normal state: handOff then does nothing, and calls go straight to
    // the model.
    if (sink) delivery_ = std::make_unique<AIReceiptDelivery>(std::move(sink), clock_);
    if (configuration_.singleFlight)
        flight_ =
            std::make_unique<AISingleFlight>(*configuration_.singleFlight, handoverTimeout, clock_);
}

// Checks run from local to remote and the first failure throws, so malformed tool calls are
// reported before the model is asked anything. The context size is requested only when a budget
// needs it.
Awaitable<void> AIRunner::admit(AIGenerationRequest request) {
    co_await OmbryAsync::checkCancellation();
    AIToolCallChecks::validateRequestToolCalls(request);
    auto asking = model_->availability(request.locale);
    AIAvailability availability = co_await std::move(asking);
    if (!availability.isAvailable()) throw AIError::unavailable(*availability.unavailability());
    if (configuration_.budget) {
        auto sizing = model_->contextSize();
        auto contextSize = co_await std::move(sizing);
        auto admitting = configuration_.budget->admit(request, contextSize);
        co_await std::move(admitting);
    }
}

Awaitable<AIModelResponse> AIRunner::checkedModelCall(AIGenerationRequest request) {
    auto generating = model_->generate(std::move(request));
    AIModelResponse response = co_await std::move(generating);
    // Truncation is tested first, so a cut-off answer is reported as truncated even if its tool
    // calls are malformed as well.
    if (response.isTruncated()) throw AIError::outputTruncated();
    AIToolCallChecks::validateResponseToolCalls(response);
    co_return response;
}

// Admission finishes before the flight is entered, so a refused request never takes a slot.
// Cancellation is checked again because the task may have been cancelled while admission was
// suspended.
Awaitable<AIModelResponse> AIRunner::admittedModelCall(AIGenerationRequest request) {
    auto self = shared_from_this();
    auto admitting = admit(request);
    co_await std::move(admitting);
    co_await OmbryAsync::checkCancellation();
    if (flight_) {
        // The flight holds its slot for the call and both checks of its response.
        auto flying = flight_->run<AIModelResponse>(
            std::nullopt, [self, request] { return self->checkedModelCall(request); });
        co_return co_await std::move(flying);
    }
    auto calling = checkedModelCall(std::move(request));
    co_return co_await std::move(calling);
}

// Adds what the gate's ledger recorded for this turn after the caller's own texts; without a tool
// execution or gate the caller's evidence comes back unchanged. The request is a reference, so the
// caller's frame must hold it until the await completes.
Awaitable<AITurnEvidence> AIRunner::gatherEvidence(const AIGenerationRequest& request,
                                                   AITurnEvidence evidence) {
    if (!request.toolExecution || !request.toolExecution->gate) co_return evidence;
    auto ledger = request.toolExecution->gate->ledger();
    auto reading = ledger->evidence(request.toolExecution->turn);
    AITurnEvidence recorded = co_await std::move(reading);
    evidence.texts.insert(evidence.texts.end(), recorded.texts.begin(), recorded.texts.end());
    evidence.citationIDs.insert(recorded.citationIDs.begin(), recorded.citationIDs.end());
    co_return evidence;
}

// Latency runs up to this call, so validation counts and the later hand-off does not. With a null
// kept, the session and usage fields stay at their defaults.
AIExecutionReceipt AIRunner::makeReceipt(UUID id, const AIGenerationRequest& request,
                                         const AIExecutionStart& start, AIExecutionOutcome outcome,
                                         const AIModelResponse* kept, bool streamed,
                                         std::optional<OmbryAsync::Duration> firstDelta) const {
    AIProviderDescriptor descriptor = model_->descriptor();
    AIExecutionReceipt receipt;
    receipt.id = id;
    receipt.feature = request.feature;
    receipt.provider = descriptor.id;
    receipt.tier = descriptor.tier;
    receipt.modelVersion = descriptor.modelIdentifier;
    receipt.startedAt = start.date;
    receipt.latencyMilliseconds = roundedMilliseconds(elapsedSince(start));
    receipt.latencyIsMonotonic = true;
    if (kept) {
        receipt.sessionWasReused = kept->sessionWasReused;
        receipt.usage = kept->usage;
    }
    if (firstDelta) receipt.firstDeltaMilliseconds = roundedMilliseconds(*firstDelta);
    receipt.outcome = std::move(outcome);
    receipt.streamed = streamed;
    return receipt;
}

// Uses clock_ rather than now_, so a change of the wall clock during a run cannot distort the
// latency. Only start.date comes from the wall clock.
OmbryAsync::Duration AIRunner::elapsedSince(const AIExecutionStart& start) const {
    return clock_.now() - start.instant;
}

Awaitable<void> AIRunner::handOff(AIExecutionReceipt receipt) {
    if (!delivery_) co_return;
    auto enqueueing = delivery_->enqueue(std::move(receipt));
    co_await std::move(enqueueing);
}

Awaitable<AIGenerationResult> AIRunner::generate(AIGenerationRequest request,
                                                 AITurnEvidence evidence) {
    auto self = shared_from_this();
    AIExecutionStart start = takeStart();
    // The operation holds its own copy of the request, since the original is still needed for the
    // evidence and the receipt.
    AIDeadline::Operation<AIModelResponse> call = [self, request] {
        return self->admittedModelCall(request);
    };
    auto calling = underDeadline<AIModelResponse>(call);
    auto called = co_await std::move(calling);

    std::optional<AIError> failure;
    const AIModelResponse* response = std::get_if<AIModelResponse>(&called);
    if (!response) {
        failure = std::get<AIError>(called);
    } else {
        auto gathering = gatherEvidence(request, std::move(evidence));
        AITurnEvidence gathered = co_await std::move(gathering);
        // A response that carries tool calls is not validated.
        if (response->toolCalls.empty()) {
            if (auto rejected =
                    AIValidatorChain{configuration_.validators}.validate(response->text, gathered))
                failure = AIError::outputRejected(*rejected);
        }
    }
    // A rejected answer becomes an error in the output, yet its response still goes to
    // makeReceipt, so the receipt shows the usage the run spent. Only a failed call leaves
    // response null.
    auto outcome = failure ? AIExecutionOutcome::from(*failure) : AIExecutionOutcome::generated();
    AIGenerationResult result{
        failure ? decltype(AIGenerationResult::output)(*failure)
                : decltype(AIGenerationResult::output)(*response),
        makeReceipt(UUID::random(), request, start, outcome, response, false, std::nullopt)};
    auto handing = handOff(result.receipt);
    co_await std::move(handing);
    co_return result;
}

// Cancellation or an unavailable model ends this quietly instead of throwing, and no receipt is
// made. Cancellation is looked at again after the availability answer, as that await may have
// taken a while.
Awaitable<void> AIRunner::prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                  std::optional<std::string> conversationID) {
    bool cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) co_return;
    auto asking = model_->availability(locale);
    AIAvailability availability = co_await std::move(asking);
    if (!availability.isAvailable()) co_return;
    cancelled = co_await OmbryAsync::isCancelled();
    if (cancelled) co_return;
    auto warming =
        model_->prewarm(std::move(instructions), std::move(locale), std::move(conversationID));
    co_await std::move(warming);
}

Awaitable<void> AIRunner::closeConversation(std::optional<std::string> conversationID) {
    auto closing = model_->closeConversation(std::move(conversationID));
    co_await std::move(closing);
}

}  // namespace VarekAICore
