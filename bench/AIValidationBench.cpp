// AI answer validation: the numeric grounding validator on a 4 KiB answer against 64 KiB of
// evidence; and 10^5 small deltas through the streaming tool loop with per-sentence validation,
// beside the same deltas through the runner's plain stream (goal: the loop within 2 times it).

#include <benchmark/benchmark.h>

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <string>

#include "ai-core/loop/AIToolLoop.h"
#include "ai-core/validation/AILengthValidator.h"
#include "ai-core/validation/AINumericGroundingValidator.h"
#include "platform/async/ManualRunLoop.h"

namespace {

using namespace VarekAICore;
using OmbryAsync::Awaitable;

// Sentences stating prices, distances and times, as evidence and answers mix them.
std::string numericProse(std::size_t size, int offset) {
    // Each format takes exactly two ints, because the snprintf below passes two for whichever
    // sentence is picked.
    static const char* sentences[] = {
        "The trip is %d km long and takes about %d minutes. ",
        "Le billet coûte %d,50 € et le trajet dure %d heures. ",
        "A battery of %d kWh charges in %d h 30 at the station. ",
        "Il reste une dizaine de places pour %d personnes, soit %d %%. "};
    std::string text;
    char line[160];
    for (int at = 0; text.size() < size; ++at) {
        // The first number runs from 1 to 97 and the second from 1 to 89. With offset 0, step 1
        // picks the French fare sentence with 2 and 8: "2,50 €" and "8 heures".
        std::snprintf(line, sizeof line, sentences[at % 4], (at + offset) % 97 + 1,
                      (at * 7 + offset) % 89 + 1);
        text += line;
    }
    // Cuts at a byte count, so the result is exactly size bytes long and its last sentence may
    // stop midway.
    text.resize(size);
    return text;
}

void BM_AIGroundingAnswer4KiBAgainst64KiB(benchmark::State& state) {
    AINumericGroundingValidator validator(AINumericLexicon::standard());
    std::string answer = numericProse(4 << 10, 0);
    AITurnEvidence evidence;
    // Sixteen pieces of 4 KiB make the 64 KiB. They use the answer's own offset, so each piece
    // equals the answer and every number in the answer also occurs in the evidence.
    for (int piece = 0; piece < 16; ++piece) evidence.texts.push_back(numericProse(4 << 10, 0));
    bool accepted = false;
    // An empty result from validate counts as accepted; the counter shows the last iteration's
    // outcome.
    for (auto _ : state) accepted = !validator.validate(answer, evidence);
    state.counters["accepted"] = accepted;
    // 68 KiB is the 4 KiB answer plus the 64 KiB of evidence.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (68 << 10));
}
BENCHMARK(BM_AIGroundingAnswer4KiBAgainst64KiB)->Unit(benchmark::kMillisecond);

constexpr int deltaCount = 100'000;

// Streams deltaCount small deltas ("word " and now and then a sentence end), handing control back
// to the loop every 64 events so the consumer keeps up with the buffer.
class DeltaModel final : public AITextModel {
  public:
    AIProviderDescriptor descriptor() const override {
        return AIProviderDescriptor::appleOnDevice({AIDataClass::userText});
    }
    bool streamsIncrementally() const override { return true; }
    Awaitable<AIAvailability> availability(icu::Locale) override {
        co_return AIAvailability::available();
    }
    Awaitable<std::optional<std::int64_t>> contextSize() override { co_return std::nullopt; }
    Awaitable<AIModelResponse> generate(AIGenerationRequest) override {
        co_return AIModelResponse{};
    }
    Awaitable<void> prewarm(std::optional<std::string>, icu::Locale) override { co_return; }
    AITextStream stream(AIGenerationRequest) override {
        // The lambda must stay without captures: a coroutine's frame does not keep its closure
        // alive, while the continuation is a by-value parameter and lives in the frame.
        return AITextStream([](AITextStreamContinuation out) -> Awaitable<void> {
            for (int at = 0; at < deltaCount; ++at) {
                // Every sixth delta ends a sentence, which gives 16,666 sentence ends; the last
                // four deltas form a sentence that is never closed.
                out.yield(AITextStreamEvent::delta(at % 6 == 5 ? "word. " : "word "));
                // First true at 63. Posting to the executor suspends this coroutine and queues its
                // continuation, so other ready work can run first.
                if (at % 64 == 63)
                    co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            }
            // The completed event comes after the last delta and closes the stream's output with a
            // stop reason.
            AIModelResponse response;
            response.finishReason = AIFinishReason::stop;
            out.yield(AITextStreamEvent::completed(std::move(response)));
        });
    }
};

// Takes the stream by value so that it lives in the coroutine's frame across suspensions, while
// the caller keeps its own handle to wait on.
Awaitable<std::size_t> consume(AITextStream stream) {
    auto iterator = stream.makeIterator();
    std::size_t events = 0;
    for (;;) {
        auto reading = iterator.next();
        auto event = co_await std::move(reading);
        if (!event) break;
        ++events;
    }
    co_return events;
}

// Both streaming benchmarks get their runner here, so the model and the other settings are the
// same and only the validators differ.
std::shared_ptr<AIRunner> deltaRunner(std::vector<std::shared_ptr<AIOutputValidator>> validators) {
    using namespace std::chrono_literals;
    AIRunnerConfiguration configuration{60s,          std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, std::move(validators)};
    return AIRunner::make(std::make_shared<DeltaModel>(), configuration);
}

AIGenerationRequest benchRequest() {
    // The id is dereferenced without a check, so it has to be one that validating accepts.
    // DeltaModel ignores the request, so the prompt text does not change the deltas.
    return AIGenerationRequest::prompt(*AIFeatureID::validating("bench.feature"), std::nullopt,
                                       "hello", icu::Locale("en", "US"));
}

void BM_AIRunnerPlainStream100kDeltas(benchmark::State& state) {
    OmbryAsync::ManualRunLoop loop;
    auto runner = deltaRunner({});
    std::size_t events = 0;
    for (auto _ : state) {
        AITextStream stream = runner->stream(benchRequest());
        events = loop.run(consume(stream));
        // Waits inside the timed loop, after the consumer has seen the end, so the wait counts
        // towards this iteration.
        loop.run(stream.waitUntilFinished());
    }
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AIRunnerPlainStream100kDeltas)->Unit(benchmark::kMillisecond);

void BM_AIToolLoopPerSentence100kDeltas(benchmark::State& state) {
    OmbryAsync::ManualRunLoop loop;
    // The limit of 16,777,216 is far above the 516,666 characters the model streams.
    auto runner = deltaRunner({std::make_shared<AILengthValidator>(1 << 24)});
    auto gate = AIToolGate::make({}, std::make_shared<AIConfirmationAuthority>());
    std::size_t events = 0;
    for (auto _ : state) {
        AITextStream stream = AIToolLoop::stream(benchRequest(), runner, gate, 1,
                                                 AIToolLoop::StreamValidation::perSentence);
        events = loop.run(consume(stream));
        loop.run(stream.waitUntilFinished());
    }
    // Overwritten on each pass, so this is the last iteration's count and not a sum; it can be set
    // beside the plain stream's counter.
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_AIToolLoopPerSentence100kDeltas)->Unit(benchmark::kMillisecond);

}  // namespace
