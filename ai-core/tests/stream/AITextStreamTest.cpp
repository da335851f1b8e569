/*
 * Pins down what passes from a producer coroutine to the reader of a text stream: the events, the
 * error that ends them and the point at which cancellation reaches the producer. Most tests script
 * a producer, drain the stream on the manual loop, wait for the producer to finish and then
 * compare event kinds and the failure code. The last ones move a virtual clock to exercise a timer
 * that fires once and the deadlines between events.
 */
#include "ai-core/runtime/DeadlineTimer.h"
#include "ai-core/stream/AITextStream.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;
using Event = AITextStreamEvent;

namespace {

class AITextStreamTest : public AsyncTest {
  protected:
    // The producer task may outlast the last event, so it is awaited as well; otherwise the
    // fixture could find it still live at the end of the test. Copies of a stream refer to the
    // same stream, which is why it can be drained first and waited for afterwards.
    Drained run(AITextStream stream) {
        auto drained = loop.run(drain(stream));
        loop.run(stream.waitUntilFinished());
        return drained;
    }
    OmbryAsync::VirtualClock clock;
};

std::vector<std::string> kinds(const Drained& drained) {
    std::vector<std::string> out;
    for (const auto& event : drained.events) out.push_back(event.kind.rawValue);
    return out;
}

}  // namespace

TEST_F(AITextStreamTest, LimitsOfZeroOrBelowFailAsBadRequest) {
    // One bad limit is enough: {0, 10} fails on the events alone and {10, 0} on the bytes alone.
    // The delta the producer offers is not delivered in either case.
    for (auto [events, bytes] : {std::pair<std::int64_t, std::int64_t>{0, 10}, {10, 0}, {-1, -1}}) {
        auto drained = run(AITextStream(events, bytes, yielding({Event::delta("x")})));
        EXPECT_TRUE(drained.events.empty());
        EXPECT_EQ(drained.failure, "provider.bad-request");
    }
}

TEST_F(AITextStreamTest, MadeUpCompletionsAndEmptyDeltas) {
    auto empty = run(AITextStream(yielding({})));
    // A producer that returns without a completion still ends in one, built from the joined
    // deltas: no deltas give an empty text, "ab" and "cd" give "abcd".
    ASSERT_EQ(kinds(empty), std::vector<std::string>{"completed"});
    EXPECT_EQ(empty.events[0].response->text, "");
    EXPECT_EQ(empty.events[0].response->finishReason, AIFinishReason::stop);

    auto joined =
        run(AITextStream(yielding({Event::delta("ab"), Event::delta(""), Event::delta("cd")})));
    // Three deltas go in and two come out, because the empty one is dropped.
    EXPECT_EQ(kinds(joined), (std::vector<std::string>{"delta", "delta", "completed"}));
    EXPECT_EQ(joined.events.back().response->text, "abcd");

    auto calls = run(AITextStream(yielding({Event::toolCalls({AIToolCall{"1", "f", {}}})})));
    EXPECT_EQ(kinds(calls), (std::vector<std::string>{"tool-calls", "completed"}));
}

TEST_F(AITextStreamTest, TextCapIsExact) {
    // 2 + 2 bytes just meet the cap of 4. The completion made from the same text is not added on
    // top, or the sum would be 8 and the stream would fail.
    auto exact = run(AITextStream(256, 4, yielding({Event::delta("ab"), Event::delta("cd")})));
    EXPECT_EQ(exact.failure, "");
    // 2 + 3 = 5 bytes exceed the cap, so the second delta is dropped whole instead of being cut to
    // fit.
    auto over = run(AITextStream(256, 4, yielding({Event::delta("ab"), Event::delta("cde")})));
    EXPECT_EQ(kinds(over), std::vector<std::string>{"delta"});
    EXPECT_EQ(over.failure, "provider.response-too-large");
    // The cap also covers text that arrives only with the completion, here 5 bytes against 4.
    auto bigCompletion = run(AITextStream(256, 4, yielding({Event::completed(response("12345"))})));
    EXPECT_EQ(bigCompletion.failure, "provider.response-too-large");
}

TEST_F(AITextStreamTest, The257thYieldFailsTheStreamAfterTheBufferedEvents) {
    std::vector<Event> events;
    for (int i = 0; i < 257; ++i) events.push_back(Event::delta("x"));
    // The producer yields everything before the consumer reads anything.
    AITextStream stream(yielding(events));
    // Without this settle the reader could take events as they arrive and the buffer might never
    // fill.
    loop.settle();
    auto drained = run(stream);
    EXPECT_EQ(drained.events.size(), 256u);
    EXPECT_EQ(drained.failure, "provider.response-too-large");
}

TEST_F(AITextStreamTest, OnlyTheFirstCompletionIsDelivered) {
    auto drained =
        run(AITextStream(yielding({Event::completed(response("one")), Event::delta("late"),
                                   Event::completed(response("two"))})));
    // The first completion closes the stream: what is yielded after it produces neither an event
    // nor a failure, even when the later completion is a truncated one.
    ASSERT_EQ(kinds(drained), std::vector<std::string>{"completed"});
    EXPECT_EQ(drained.events[0].response->text, "one");
    auto truncatedLater =
        run(AITextStream(yielding({Event::completed(response("one")),
                                   Event::completed(response("x", AIFinishReason::length))})));
    EXPECT_EQ(truncatedLater.failure, "");
    auto truncated = run(AITextStream(
        yielding({Event::delta("a"), Event::completed(response("a", AIFinishReason::length))})));
    EXPECT_EQ(kinds(truncated), std::vector<std::string>{"delta"});
    // When the first completion says the length ran out, it becomes this error instead of an
    // event, while the delta before it still reaches the reader.
    EXPECT_EQ(truncated.failure, "output-truncated");
}

TEST_F(AITextStreamTest, FailuresCancelAndFinalResponse) {
    auto failing = run(AITextStream::failing(AIError::refusal()));
    EXPECT_EQ(failing.failure, "refusal");
    auto foreign = run(AITextStream([](AITextStreamContinuation) -> Awaitable<void> {
        throw std::runtime_error("x");
        // Never reached, but it makes the lambda a coroutine, so the exception surfaces when the
        // producer is awaited and not from the call itself.
        co_return;
    }));
    EXPECT_EQ(foreign.failure, "provider.unknown");

    AITextStream noResponse(yielding({Event::completed(std::nullopt)}));
    // A completion that carries no response is an error for finalResponse(), not an empty answer.
    EXPECT_EQ(failureCode([&] { loop.run(noResponse.finalResponse()); }),
              "provider.invalid-response");
    AITextStream answered(yielding({Event::delta("x"), Event::completed(response("x"))}));
    EXPECT_EQ(loop.run(answered.finalResponse()).text, "x");

    AITextStream slow([this](AITextStreamContinuation continuation) -> Awaitable<void> {
        continuation.yield(Event::delta("early"));
        auto sleeping = clock.sleepFor(1h);
        co_await std::move(sleeping);
    });
    // Brings the producer to its one-hour sleep, so that the cancellation meets a suspended
    // producer with one delta already buffered.
    loop.settle();
    slow.cancel();
    auto cancelled = run(slow);
    // Cancelling does not discard the buffer: the reader gets the early delta first and the error
    // after it.
    EXPECT_EQ(kinds(cancelled), std::vector<std::string>{"delta"});
    EXPECT_EQ(cancelled.failure, "cancelled");
    EXPECT_EQ(clock.sleeperCount(), 0u);
    EXPECT_EQ(failureCode([&] { slow.continuation().checkCapacity(""); }), "cancelled");
    // The first recorded failure stands, so this later one does not replace "cancelled".
    slow.continuation().fail(AIError::busy());
    EXPECT_EQ(slow.continuation().recordedFailure()->code(), "cancelled");
}

TEST_F(AITextStreamTest, CheckCapacityWithAFullBuffer) {
    std::vector<Event> events(256, Event::delta("x"));
    AITextStream stream(yielding(events));
    loop.settle();
    // 256 events fill the buffer without breaking its limit, yet the check already fails, even for
    // an empty text, because no further event would fit.
    EXPECT_EQ(failureCode([&] { stream.continuation().checkCapacity(""); }),
              "provider.response-too-large");
    // The result is not needed; draining lets the stream and its producer end before the fixture
    // looks for live tasks.
    run(stream);
}

TEST_F(AITextStreamTest, ReleasingTheIteratorOrCancellingTheConsumerReachesTheProducer) {
    auto producerCancelled = std::make_shared<bool>(false);
    auto producer = [this, producerCancelled](AITextStreamContinuation) -> Awaitable<void> {
        try {
            auto sleeping = clock.sleepFor(1h);
            co_await std::move(sleeping);
        } catch (const OmbryAsync::CancellationError&) {
            *producerCancelled = true;
            // Rethrown so that the flag only observes the cancellation; swallowing it would make
            // the producer appear to return normally.
            throw;
        }
    };
    AITextStream stream(producer);
    loop.settle();  // the producer is asleep now
    { auto iterator = stream.makeIterator(); }
    // The block above created an iterator and destroyed it without reading. That alone has to
    // cancel the producer, since nothing here moves the clock to end its one-hour sleep.
    loop.run(stream.waitUntilFinished());
    EXPECT_TRUE(*producerCancelled);

    *producerCancelled = false;
    AITextStream second(producer);
    auto iterator = second.makeIterator();
    auto reader = loop.start(iterator.next());
    reader.task.cancel();
    loop.settle();
    // The stream reports its own "cancelled" error; a bare CancellationError would show up as
    // "task-cancellation".
    EXPECT_EQ(failureCode([&] { reader.take(); }), "cancelled");
    loop.run(second.waitUntilFinished());
    EXPECT_TRUE(*producerCancelled);
}

TEST_F(AITextStreamTest, DeadlineTimerRearmDisarmAndFireOnce) {
    int fired = 0;
    auto timer = DeadlineTimer::make(clock);
    timer->setAction([&] { ++fired; });
    timer->arm(100ms);
    loop.settle();
    clock.advance(50ms);
    loop.settle();
    // Arming again at 50ms replaces the first expiry at 100ms with one at 150ms: nothing has fired
    // at 50 + 99 = 149ms, and one more millisecond fires it.
    timer->arm(100ms);
    loop.settle();
    clock.advance(99ms);
    loop.settle();
    EXPECT_EQ(fired, 0);
    clock.advance(1ms);
    loop.settle();
    EXPECT_EQ(fired, 1);
    // A timer that has fired is spent, so this arm has no effect and the count stays at 1.
    timer->arm(10ms);
    loop.settle();
    clock.advance(10ms);
    loop.settle();
    EXPECT_EQ(fired, 1);

    auto quiet = DeadlineTimer::make(clock);
    quiet->setAction([&] { ++fired; });
    quiet->arm(10ms);
    // Arming with no duration takes back the pending expiry. The disarm() after it is final: the
    // timer is still unfired a full second after the last arm.
    quiet->arm(std::nullopt);
    quiet->disarm();
    quiet->arm(10ms);
    clock.advance(1s);
    loop.settle();
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(quiet->hasFired());

    auto released = DeadlineTimer::make(clock);
    released->setAction([&] { ++fired; });
    released->arm(10ms);
    loop.settle();
    // Dropping the only handle here ends the timer, so its action does not run when the 10ms have
    // passed.
    released.reset();
    clock.advance(10ms);
    loop.settle();
    EXPECT_EQ(fired, 1);
}

TEST_F(AITextStreamTest, EventDeadlines) {
    auto upstreamCancelled = std::make_shared<bool>(false);
    // Yields a delta every step, steps times, then a completion (when completes).
    auto paced = [this, upstreamCancelled](OmbryAsync::Duration first, OmbryAsync::Duration step,
                                           int steps, bool completes) {
        return AITextStream([=, this](AITextStreamContinuation continuation) -> Awaitable<void> {
            try {
                auto waiting = clock.sleepFor(first);
                co_await std::move(waiting);
                for (int i = 0; i < steps; ++i) {
                    continuation.yield(Event::delta("x"));
                    auto sleeping = clock.sleepFor(step);
                    co_await std::move(sleeping);
                }
                if (completes) continuation.yield(Event::completed(response("done")));
                // Keeps the producer from returning, so a stream that ends did so through its
                // completion or a deadline and not because the producer ran out.
                auto silence = clock.sleepFor(1h);
                co_await std::move(silence);
            } catch (const OmbryAsync::CancellationError&) {
                *upstreamCancelled = true;
                throw;
            }
        });
    };
    auto drive = [this](AITextStream stream, OmbryAsync::Duration total) {
        auto reader = loop.start(drain(stream));
        // Small steps with a settle after each let the producer and the deadlines react in time
        // order; one large jump could pass an event and a deadline together. The total is a
        // ceiling, as the loop stops once the reader is done.
        for (auto elapsed = OmbryAsync::Duration::zero(); elapsed < total && !reader.isDone();
             elapsed += 100ms) {
            clock.advance(100ms);
            loop.settle();
        }
        EXPECT_TRUE(reader.isDone());
        auto drained = reader.take();
        loop.run(stream.waitUntilFinished());
        return drained;
    };

    auto upstream = paced(0s, 1s, 1, true);
    auto same = upstream.withEventDeadlines(std::nullopt, std::nullopt, clock);
    // With neither deadline set there is nothing to watch, so the result still has the upstream's
    // own producer task instead of a wrapping one.
    EXPECT_TRUE(same.producerTask() == upstream.producerTask());
    drive(same, 1s);

    // The first event would come at 2s but must arrive within 1s, so the stream fails before any
    // delta.
    auto late = drive(paced(2s, 1s, 1, true).withEventDeadlines(1s, std::nullopt, clock), 3s);
    EXPECT_EQ(late.failure, "timeout");
    EXPECT_TRUE(*upstreamCancelled);

    // The limit applies to each gap and not to the whole: 20 gaps of 500ms add up to 10s, yet none
    // reaches 1s.
    auto steady = drive(paced(0s, 500ms, 20, true).withEventDeadlines(1s, 1s, clock), 12s);
    EXPECT_EQ(steady.failure, "");
    EXPECT_EQ(steady.events.back().response->text, "done");

    auto silentAfterCompletion =
        drive(paced(0s, 0s, 0, true).withEventDeadlines(1s, 1s, clock), 5s);
    EXPECT_EQ(silentAfterCompletion.failure, "");

    // The first delta comes at once and the next is due at 5s, so the 1s limit between events runs
    // out first.
    auto stalls = drive(paced(0s, 5s, 2, false).withEventDeadlines(1s, 1s, clock), 3s);
    EXPECT_EQ(stalls.failure, "timeout");
    EXPECT_EQ(kinds(stalls), std::vector<std::string>{"delta"});
}
