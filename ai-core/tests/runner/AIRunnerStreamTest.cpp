/*
 * Runs the runner's streaming path against a scripted model on a virtual clock, so deadlines of
 * seconds or hours pass without real waiting. A test sets the configuration and the script, builds
 * a runner, starts a stream and drives it; driving moves the clock in small steps and lets the
 * event loop settle after each one. The collected events are then compared with the receipts that
 * the start helper gathers through its callback. Configuration and model are read when the runner
 * is built, so changes to the configuration have to come first.
 */
#include "ai-core/runner/AIRunner.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;
using Event = AITextStreamEvent;

namespace {

class AIRunnerStreamTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
    std::shared_ptr<ScriptedTextModel> model = std::make_shared<ScriptedTextModel>();
    AIRunnerConfiguration configuration{10s,          std::nullopt, std::nullopt,
                                        std::nullopt, std::nullopt, {}};
    // Filled by the callback passed in the start helper. It keeps growing across runs, so a test
    // that runs several streams clears it in between.
    std::vector<AIExecutionReceipt> receipts;

    std::shared_ptr<AIRunner> runner() {
        // The wall clock is fixed at the epoch, while waiting and deadlines use the virtual clock
        // that the test moves by hand.
        return AIRunner::make(
            model, configuration, nullptr, [] { return std::chrono::system_clock::time_point(); },
            clock);
    }
    AITextStream start(std::shared_ptr<AIRunner> runner) {
        return runner->stream(
            promptRequest(), UUID::random(),
            [this](const AIExecutionReceipt& receipt) { receipts.push_back(receipt); });
    }
    // The model streams these events, one per 100 ms of virtual time.
    void streams(std::vector<Event> events, OmbryAsync::Duration pace = 100ms) {
        // Captures the script by value, because the stream body runs long after this helper has
        // returned.
        model->onStream = [this, events, pace](AIGenerationRequest) {
            return AITextStream(
                [this, events, pace](AITextStreamContinuation continuation) -> Awaitable<void> {
                    // The pause comes before the event, so at the default pace the first event
                    // arrives at 100 ms and the second at 200 ms.
                    for (const auto& event : events) {
                        auto sleeping = clock.sleepFor(pace);
                        co_await std::move(sleeping);
                        continuation.yield(event);
                    }
                    // After its last event the model falls silent instead of ending. The runner
                    // therefore has to finish on the completion event or a deadline, not on the
                    // end of the model's stream.
                    auto silence = clock.sleepFor(1h);
                    co_await std::move(silence);
                });
        };
    }
    Drained drive(AITextStream stream, OmbryAsync::Duration total = 5s) {
        auto reader = loop.start(drain(stream));
        // Settling after each step lets woken tasks run and set new sleeps before time moves on.
        // One large jump could pass a deadline and an event together.
        for (auto elapsed = OmbryAsync::Duration::zero(); elapsed < total && !reader.isDone();
             elapsed += 100ms) {
            clock.advance(100ms);
            loop.settle();
        }
        // A stream that has not ended within the given total of virtual time fails the test here.
        EXPECT_TRUE(reader.isDone());
        auto drained = reader.take();
        // The reader can be done while the producer still has work to wind up. Steps of an hour
        // get past the model's long silence, and the bound of 50 keeps a stuck producer from
        // looping forever.
        for (int i = 0; i < 50 && !stream.producerTask().isFinished(); ++i) {
            clock.advance(1h);
            loop.settle();
        }
        loop.run(stream.waitUntilFinished());
        return drained;
    }
};

std::vector<std::string> kinds(const Drained& drained) {
    std::vector<std::string> out;
    for (const auto& event : drained.events) out.push_back(event.kind.rawValue);
    return out;
}

}  // namespace

TEST_F(AIRunnerStreamTest, ASuccessfulStreamRecordsItsReceiptBeforeTheCompletion) {
    model->incremental = true;
    auto done = response("ab");
    done.usage = AITokenUsage{5, 6, std::nullopt, std::nullopt};
    // The empty delta at 100 ms is neither delivered nor counted as the first one, so the receipt
    // shows 200 ms, the time of "a". The second completion comes after the stream has ended and is
    // not delivered.
    streams({Event::delta(""), Event::delta("a"), Event::delta("b"), Event::completed(done),
             Event::completed(response("second"))});
    auto drained = drive(start(runner()));
    EXPECT_EQ(kinds(drained), (std::vector<std::string>{"delta", "delta", "completed"}));
    EXPECT_EQ(drained.events.back().response->text, "ab");
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].outcome.code, "generated");
    EXPECT_TRUE(receipts[0].streamed);
    EXPECT_EQ(receipts[0].usage, done.usage);
    EXPECT_EQ(receipts[0].firstDeltaMilliseconds, 200);
}

TEST_F(AIRunnerStreamTest, FailuresOfTheModelsStream) {
    AIModelResponse sixtyFive = response("x");
    // Gives the calls distinct ids, so that their number and not a shared id is what gets this
    // response rejected.
    for (int i = 0; i < 65; ++i)
        sixtyFive.toolCalls.push_back(AIToolCall{"id" + std::to_string(i), "f", {}});
    struct Case {
        std::string label;
        std::vector<Event> events;
        std::string failure;
        std::vector<std::string> delivered;
    };
    // Deltas sent before the failure have already reached the reader, so the truncated case still
    // delivers one. The failing event itself is not passed on.
    const Case cases[] = {
        {"length",
         {Event::delta("a"), Event::completed(response("a", AIFinishReason::length))},
         "output-truncated",
         {"delta"}},
        {"65 calls", {Event::completed(sixtyFive)}, "provider.invalid-response", {}},
        {"shared ids",
         {Event::toolCalls({AIToolCall{"1", "f", {}}, AIToolCall{"1", "g", {}}})},
         "provider.invalid-response",
         {}},
    };
    for (const auto& c : cases) {
        receipts.clear();
        streams(c.events);
        auto drained = drive(start(runner()));
        EXPECT_EQ(drained.failure, c.failure) << c.label;
        EXPECT_EQ(kinds(drained), c.delivered) << c.label;
        ASSERT_EQ(receipts.size(), 1u) << c.label;
        EXPECT_EQ(receipts[0].outcome.code, c.failure) << c.label;
        // A failed stream reports no token usage.
        EXPECT_FALSE(receipts[0].usage) << c.label;
    }
    receipts.clear();
    // A completion without a response is still a success, with an empty failure and a normal
    // receipt.
    streams({Event::completed(std::nullopt)});
    auto bare = drive(start(runner()));
    EXPECT_EQ(bare.failure, "");
    EXPECT_EQ(receipts.at(0).outcome.code, "generated");
}

TEST_F(AIRunnerStreamTest, TimeoutsAdmissionAndEventDeadlines) {
    configuration.timeout = 0s;
    streams({Event::completed(response("x"))});
    EXPECT_EQ(drive(start(runner())).failure, "timeout");
    // A zero timeout fails before the model is even asked whether it is available.
    EXPECT_EQ(model->availabilityCalls.load(), 0);

    configuration.timeout =
        1s;  // a model that does not stream incrementally gets it for its first event
    receipts.clear();
    // The only event comes after 2 s, past the 1 s timeout.
    streams({Event::completed(response("x"))}, 2s);
    EXPECT_EQ(drive(start(runner())).failure, "timeout");
    EXPECT_EQ(receipts.at(0).outcome.code, "timeout");

    model->incremental = true;
    configuration.timeout = 10s;
    // For an incremental model the shorter first-event limit decides: the first delta is due at 1
    // s, so the stream fails although the general timeout is 10 s.
    configuration.firstEventTimeout = 500ms;
    streams({Event::delta("a"), Event::completed(response("a"))}, 1s);
    EXPECT_EQ(drive(start(runner())).failure, "timeout");

    configuration.firstEventTimeout.reset();
    // Events at 30 s and 60 s both lie beyond the 10 s timeout, yet the run succeeds: without a
    // first-event limit, that timeout does not bound an incremental stream. Driving for 70 s
    // leaves room for the completion.
    streams({Event::delta("a"), Event::completed(response("a"))}, 30s);
    EXPECT_EQ(drive(start(runner()), 70s).failure, "");
}

TEST_F(AIRunnerStreamTest, ReleasingEarlyAndABusySecondStream) {
    streams({Event::completed(response("x"))});
    {
        auto stream = start(runner());
        // Cancelled before the loop gets to settle, so the model is not called at all, but the run
        // still leaves a receipt.
        stream.producerTask().cancel();
        loop.settle();
        loop.run(stream.waitUntilFinished());
    }
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].outcome.code, "cancelled");
    EXPECT_EQ(model->generateCalls.load() + model->availabilityCalls.load(), 0);

    receipts.clear();
    model->incremental = true;
    streams({Event::delta("a"), Event::delta("b"), Event::completed(response("ab"))}, 1s);
    auto stream = start(runner());
    {
        // The inner block ends the iterator's life after one delta. Nothing cancels explicitly, so
        // it is the release of the iterator that must stop the run.
        auto iterator = stream.makeIterator();
        auto reader = loop.start(iterator.next());
        clock.advance(1s);
        loop.settle();
        EXPECT_EQ(reader.take()->text, "a");
    }
    loop.run(stream.waitUntilFinished());
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].outcome.code, "cancelled");
    EXPECT_EQ(receipts[0].firstDeltaMilliseconds, 1000);

    receipts.clear();
    configuration.singleFlight = AISingleFlight::Policy::rejectWhileBusy;
    // Both streams have to come from one runner, as the busy check cannot see across separate
    // ones.
    auto shared = runner();
    auto first = start(shared);
    auto firstReader = loop.start(drain(first));
    // A single step of 100 ms is allowed, so the refusal has to come at once and not after the
    // first stream.
    auto second = drive(start(shared), 100ms);
    EXPECT_EQ(second.failure, "busy");
    // The first stream needs three events at 1 s each; 40 steps give it up to 4 s.
    for (int i = 0; i < 40 && !firstReader.isDone(); ++i) {
        clock.advance(100ms);
        loop.settle();
    }
    EXPECT_EQ(firstReader.take().failure, "");
    clock.advance(1h);
    loop.run(first.waitUntilFinished());
    ASSERT_EQ(receipts.size(), 2u);
    // The refused stream ended first, so its receipt stands before that of the stream started
    // earlier.
    EXPECT_EQ(receipts[0].outcome.code, "busy");
    EXPECT_EQ(receipts[1].outcome.code, "generated");
}
