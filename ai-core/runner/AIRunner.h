#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "ai-core/budget/AITokenBudget.h"
#include "ai-core/model/AITextModel.h"
#include "ai-core/receipts/AIReceiptLog.h"
#include "ai-core/runner/AIOutputValidator.h"
#include "ai-core/runtime/AISingleFlight.h"
#include "ai-core/schema/AIJSONSchema.h"
#include "ai-core/tools/AIToolCallChecks.h"
#include "platform/async/Clock.h"

namespace VarekAICore {

struct AIRunnerConfiguration {
    // Overall limit of one run: admission, the wait for the flight and the model call (for
    // streams: the admission, and the first event of a model that does not stream incrementally).
    OmbryAsync::Duration timeout;
    std::optional<OmbryAsync::Duration> firstEventTimeout;
    std::optional<OmbryAsync::Duration> betweenEventsTimeout;
    std::optional<AITokenBudget> budget;
    std::optional<AISingleFlight::Policy> singleFlight;
    std::vector<std::shared_ptr<AIOutputValidator>> validators;
};

// What a one-shot run returns: the accepted response or the error that ended the run, and the
// run's receipt.
struct AIGenerationResult {
    std::variant<AIModelResponse, AIError> output;
    AIExecutionReceipt receipt;

    const AIModelResponse* response() const { return std::get_if<AIModelResponse>(&output); }
    std::optional<std::string> text() const {
        return response() ? std::optional(response()->text) : std::nullopt;
    }
    const AIError* error() const { return std::get_if<AIError>(&output); }
};

// What a structured run returns: the decoded value with its response, or the error.
template <typename T>
struct AIStructuredResult {
    std::variant<std::pair<T, AIModelResponse>, AIError> output;
    AIExecutionReceipt receipt;

    const T* value() const {
        auto pair = std::get_if<0>(&output);
        return pair ? &pair->first : nullptr;
    }
    const AIError* error() const { return std::get_if<AIError>(&output); }
};

// Runs requests of the AI features against one text model: admitted first (tool-call check,
// availability, token budget), under an overall deadline, through an optional single flight,
// with the response checks, and always ending with exactly one execution receipt. One-shot and
// structured runs never fail: every failure becomes the result's error. Streaming runs report
// failures through the stream, after the receipt exists.
class AIRunner final : public std::enable_shared_from_this<AIRunner> {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static std::shared_ptr<AIRunner> make(
        std::shared_ptr<AITextModel> model, AIRunnerConfiguration configuration,
        std::shared_ptr<AIReceiptSink> sink = nullptr,
        Clock now = [] { return std::chrono::system_clock::now(); },
        OmbryAsync::Clock& clock = OmbryAsync::continuousClock());

    const std::shared_ptr<AITextModel>& model() const { return model_; }
    const AIRunnerConfiguration& configuration() const { return configuration_; }

    OmbryAsync::Awaitable<AIGenerationResult> generate(AIGenerationRequest request,
                                                       AITurnEvidence evidence);
    // Fails with the admission's AIError or the task's cancellation.
    OmbryAsync::Awaitable<void> admit(AIGenerationRequest request);
    OmbryAsync::Awaitable<void> prewarm(std::optional<std::string> instructions, icu::Locale locale,
                                        std::optional<std::string> conversationID = std::nullopt);
    OmbryAsync::Awaitable<void> closeConversation(std::optional<std::string> conversationID);

    // The answer as JSON conforming to the schema, decoded into T (through nlohmann's from_json)
    // and checked by validate.
    template <typename T>
    OmbryAsync::Awaitable<AIStructuredResult<T>> generateStructured(
        AIGenerationRequest request, AIJSONSchema schema,
        std::function<std::optional<AIValidationFailure>(const T&)> validate);
    // The caller brings the structured model call; the runner adds admission, deadline, flight,
    // checks and the receipt.
    template <typename T>
    OmbryAsync::Awaitable<AIStructuredResult<T>> generateGenerable(
        AIGenerationRequest request,
        std::function<OmbryAsync::Awaitable<std::pair<AIModelResponse, T>>()> operation);

    AITextStream stream(AIGenerationRequest request);
    AITextStream stream(AIGenerationRequest request, UUID receiptID,
                        std::function<void(const AIExecutionReceipt&)> onReceipt);

    // The start of a run on the runner's clocks, and the continuous time since one.
    AIExecutionStart takeStart() const { return {now_(), clock_.now()}; }
    OmbryAsync::Duration elapsedSince(const AIExecutionStart& start) const;
    // Hands a receipt to the runner's receipt delivery, when it has one (it drops the receipt
    // when full); returns once the delivery has ended.
    OmbryAsync::Awaitable<void> handOff(AIExecutionReceipt receipt);

  private:
    struct StreamRun;

    AIRunner(std::shared_ptr<AITextModel> model, AIRunnerConfiguration configuration,
             std::shared_ptr<AIReceiptSink> sink, Clock now, OmbryAsync::Clock& clock);

    // Admission, cancellation check and the checked model call, through the flight.
    OmbryAsync::Awaitable<AIModelResponse> admittedModelCall(AIGenerationRequest request);
    OmbryAsync::Awaitable<AIModelResponse> checkedModelCall(AIGenerationRequest request);
    // Runs a whole operation under the overall deadline and normalises its failure.
    template <typename T>
    OmbryAsync::Awaitable<std::variant<T, AIError>> underDeadline(
        AIDeadline::Operation<T> operation);
    OmbryAsync::Awaitable<AITurnEvidence> gatherEvidence(const AIGenerationRequest& request,
                                                         AITurnEvidence evidence);
    AIExecutionReceipt makeReceipt(UUID id, const AIGenerationRequest& request,
                                   const AIExecutionStart& start, AIExecutionOutcome outcome,
                                   const AIModelResponse* kept, bool streamed,
                                   std::optional<OmbryAsync::Duration> firstDelta) const;
    static AIError invalidOutput() { return AIError::invalidOutput(); }

    std::shared_ptr<AITextModel> model_;
    AIRunnerConfiguration configuration_;
    std::unique_ptr<AIReceiptDelivery> delivery_;
    std::unique_ptr<AISingleFlight> flight_;
    Clock now_;
    OmbryAsync::Clock& clock_;
};

template <typename T>
OmbryAsync::Awaitable<std::variant<T, AIError>> AIRunner::underDeadline(
    AIDeadline::Operation<T> operation) {
    std::variant<T, AIError> out{AIError::cancelled()};
    try {
        auto running = AIDeadline::run<T>(configuration_.timeout, std::move(operation), clock_);
        out.template emplace<0>(co_await std::move(running));
    } catch (...) {
        out = AIError::normalizing(std::current_exception());
    }
    co_return out;
}

template <typename T>
OmbryAsync::Awaitable<AIStructuredResult<T>> AIRunner::generateStructured(
    AIGenerationRequest request, AIJSONSchema schema,
    std::function<std::optional<AIValidationFailure>(const T&)> validate) {
    auto self = shared_from_this();
    AIExecutionStart start = takeStart();
    std::string name = request.responseFormat ? request.responseFormat->name() : "response";
    request.responseFormat = AIResponseFormat(name, schema);
    AIDeadline::Operation<AIModelResponse> call = [self, request] {
        return self->admittedModelCall(request);
    };
    auto calling = underDeadline<AIModelResponse>(call);
    auto called = co_await std::move(calling);

    std::optional<AIError> failure;
    std::optional<T> value;
    const AIModelResponse* response = std::get_if<AIModelResponse>(&called);
    if (!response) {
        failure = std::get<AIError>(called);
    } else {
        try {
            AIToolValue parsed = AIToolValue::parseModelJSON(response->text);
            if (!AIJSONSchema::isSupported(0, schema) || !AIJSONSchema::conforms(parsed, 0, schema))
                throw invalidOutput();
            value = nlohmann::json::parse(parsed.jsonText()).template get<T>();
        } catch (...) {
            failure = invalidOutput();
        }
        bool cancelled = co_await OmbryAsync::isCancelled();
        if (!failure && cancelled) failure = AIError::cancelled();
        if (!failure) {
            if (auto rejected = validate(*value)) failure = AIError::outputRejected(*rejected);
        }
        cancelled = co_await OmbryAsync::isCancelled();
        if (!failure && cancelled) failure = AIError::cancelled();
    }
    auto outcome = failure ? AIExecutionOutcome::from(*failure) : AIExecutionOutcome::generated();
    AIStructuredResult<T> result{
        failure ? decltype(AIStructuredResult<T>::output)(*failure)
                : decltype(AIStructuredResult<T>::output)(std::pair(std::move(*value), *response)),
        makeReceipt(UUID::random(), request, start, outcome, response, false, std::nullopt)};
    auto handing = handOff(result.receipt);
    co_await std::move(handing);
    co_return result;
}

template <typename T>
OmbryAsync::Awaitable<AIStructuredResult<T>> AIRunner::generateGenerable(
    AIGenerationRequest request,
    std::function<OmbryAsync::Awaitable<std::pair<AIModelResponse, T>>()> operation) {
    auto self = shared_from_this();
    AIExecutionStart start = takeStart();
    using Answer = std::pair<AIModelResponse, T>;
    AIDeadline::Operation<Answer> whole = [self, request,
                                           operation]() -> OmbryAsync::Awaitable<Answer> {
        return [](std::shared_ptr<AIRunner> self, AIGenerationRequest request,
                  std::function<OmbryAsync::Awaitable<Answer>()> operation)
                   -> OmbryAsync::Awaitable<Answer> {
            auto admitting = self->admit(request);
            co_await std::move(admitting);
            co_await OmbryAsync::checkCancellation();
            if (self->flight_) {
                auto flying = self->flight_->run<Answer>(std::nullopt, operation);
                co_return co_await std::move(flying);
            }
            auto running = operation();
            co_return co_await std::move(running);
        }(self, request, operation);
    };
    auto running = underDeadline<Answer>(whole);
    auto ran = co_await std::move(running);
    std::optional<AIError> failure;
    Answer* answer = std::get_if<Answer>(&ran);
    if (!answer) {
        failure = std::get<AIError>(ran);
    } else if (answer->first.isTruncated()) {
        failure = AIError::outputTruncated();
    } else {
        try {
            AIToolCallChecks::validateResponseToolCalls(answer->first);
        } catch (const AIError& error) {
            failure = error;
        }
    }
    auto outcome = failure ? AIExecutionOutcome::from(*failure) : AIExecutionOutcome::generated();
    AIStructuredResult<T> result{
        failure ? decltype(AIStructuredResult<T>::output)(*failure)
                : decltype(AIStructuredResult<T>::output)(
                      std::pair(std::move(answer->second), answer->first)),
        makeReceipt(UUID::random(), request, start, outcome, failure ? nullptr : &answer->first,
                    false, std::nullopt)};
    auto handing = handOff(result.receipt);
    co_await std::move(handing);
    co_return result;
}

}  // namespace VarekAICore
