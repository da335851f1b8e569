/*
 * Covers execution receipts from their creation to their delivery: outcome codes and rounding, the
 * JSON form, the bounded log, and the queue that hands receipts to a sink. The delivery tests
 * start coroutines on a manual run loop and move a virtual clock in small steps, settling the loop
 * after each step so that woken coroutines can register their next sleep. A deliberately slow sink
 * makes overlapping calls and timeouts visible.
 */
#include "ai-core/base/AIDecodingError.h"
#include "ai-core/receipts/AIReceiptLog.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

// Builds a receipt with only the basic fields set. Each call draws a new random id, so receipts
// remain distinguishable even when their latencies are equal.
AIExecutionReceipt receipt(std::int64_t latency = 1) {
    AIExecutionReceipt made;
    made.id = UUID::random();
    made.feature = feature();
    made.provider = AIProviderID::appleOnDevice;
    made.tier = AITier::onDevice;
    // A fixed instant keeps the receipt independent of when the test runs.
    made.startedAt =
        std::chrono::system_clock::time_point(std::chrono::nanoseconds(1'781'000'000'123'456'789));
    made.latencyMilliseconds = latency;
    made.latencyIsMonotonic = true;
    made.outcome = AIExecutionOutcome::generated();
    return made;
}

// A sink that takes a set time per receipt and notes overlapping calls.
class SlowSink final : public AIReceiptSink {
  public:
    // The clock is held by reference and must outlive the sink; in the tests it belongs to the
    // fixture, while the sink is a local.
    SlowSink(OmbryAsync::VirtualClock& clock, OmbryAsync::Duration delay)
        : clock_(clock), delay_(delay) {}
    Awaitable<void> record(AIExecutionReceipt receipt) override {
        // The count is above 1 only if a second call enters while an earlier one is still
        // suspended in its sleep.
        if (++active_ > 1) overlapped = true;
        // A receipt is stored only after the full delay. If the sleep ends in an exception,
        // nothing is stored, but the count below still goes down, so a later call is not mistaken
        // for an overlap.
        try {
            auto sleeping = clock_.sleepFor(delay_);
            co_await std::move(sleeping);
            recorded.push_back(receipt);
        } catch (...) {
        }
        --active_;
    }
    std::vector<AIExecutionReceipt> recorded;
    bool overlapped = false;

  private:
    OmbryAsync::VirtualClock& clock_;
    OmbryAsync::Duration delay_;
    int active_ = 0;
};

}  // namespace

TEST(AIExecutionReceiptTest, OutcomesAndMilliseconds) {
    EXPECT_EQ(AIExecutionOutcome::from(AIError::unavailable(AIUnavailability::modelNotReady)).code,
              "unavailable.model-not-ready");
    EXPECT_EQ(AIExecutionOutcome::from(AIError::timeout()).code, "timeout");
    EXPECT_TRUE(AIExecutionOutcome::generated().succeeded());
    // Halves round up: 1234.5 ms gives 1235 and 2.5 ms gives 3, while 2.4999 ms stays at 2.
    EXPECT_EQ(roundedMilliseconds(1'234'500us), 1235);
    EXPECT_EQ(roundedMilliseconds(400us), 0);
    EXPECT_EQ(roundedMilliseconds(2'499'900ns), 2);
    EXPECT_EQ(roundedMilliseconds(2'500'000ns), 3);
    EXPECT_EQ(roundedMilliseconds(3s + 1ms), 3001);
}

TEST(AIExecutionReceiptTest, JSONKeyOrderOmissionAndRoundTrip) {
    auto minimal = receipt();
    // The ordered JSON type keeps keys in the order they were written; the plain type would sort
    // them and hide a change of order.
    auto json = nlohmann::ordered_json(minimal);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // Optional fields that are not set are left out entirely, not written as null.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "feature", "provider", "tier", "startedAt",
                                              "latencyMilliseconds", "latencyIsMonotonic",
                                              "outcome", "streamed"}));
    EXPECT_EQ(nlohmann::json::parse(json.dump()).get<AIExecutionReceipt>(), minimal);

    auto full = receipt(7);
    full.modelVersion = "m1";
    full.sessionWasReused = false;
    full.firstDeltaMilliseconds = 3;
    full.usage = AITokenUsage{1, 2, std::nullopt, 4};
    full.outcome = AIExecutionOutcome::from(AIError::busy());
    full.streamed = true;
    full.modelRoundReceiptIDs = std::vector<UUID>{UUID::random(), UUID::random()};
    auto fullJSON = nlohmann::ordered_json(full);
    // The nine keys of the minimal receipt plus five optional ones: model version, session reuse,
    // first delta, usage and round ids. Session reuse is false here yet still written, because it
    // is set.
    EXPECT_EQ(fullJSON.size(), 14u);
    EXPECT_EQ(nlohmann::json::parse(fullJSON.dump()).get<AIExecutionReceipt>(), full);

    // Reading is more tolerant than writing: a null usage counts as absent, unknown keys are
    // skipped, and a missing latencyIsMonotonic reads as false although the source receipt had
    // true.
    auto lenient = nlohmann::json::parse(json.dump());
    lenient["usage"] = nullptr;
    lenient["unknown"] = 1;
    lenient.erase("latencyIsMonotonic");
    auto read = lenient.get<AIExecutionReceipt>();
    EXPECT_FALSE(read.latencyIsMonotonic);
    EXPECT_FALSE(read.usage);

    auto badFeature = nlohmann::json::parse(json.dump());
    badFeature["feature"] = "";
    try {
        (void)badFeature.get<AIExecutionReceipt>();
        ADD_FAILURE();
    } catch (const AIDecodingError& error) {
        EXPECT_STREQ(error.what(), "invalid feature id");
    }
    // Unlike latencyIsMonotonic, these keys have no fallback; leaving out any one of them is a
    // decoding error.
    for (const char* key : {"id", "outcome", "streamed", "startedAt"}) {
        auto missing = nlohmann::json::parse(json.dump());
        missing.erase(key);
        EXPECT_THROW((void)missing.get<AIExecutionReceipt>(), AIDecodingError) << key;
    }
}

TEST(AIReceiptLogTest, KeepsTheNewest) {
    // Capacities below 1 are raised to 1, so a log can hold at least one receipt.
    for (std::int64_t capacity : {0, -3}) EXPECT_EQ(AIReceiptLog(capacity).capacity(), 1u);
    AIReceiptLog log(3);
    std::vector<AIExecutionReceipt> made;
    // With room for three, receipts 0 and 1 are pushed out, and the remaining ones are listed
    // oldest first.
    for (int i = 0; i < 5; ++i) {
        made.push_back(receipt(i));
        log.append(made.back());
    }
    EXPECT_EQ(log.receipts(), (std::vector<AIExecutionReceipt>{made[2], made[3], made[4]}));
}

class AIReceiptDeliveryTest : public AsyncTest {
  protected:
    OmbryAsync::VirtualClock clock;
};

TEST_F(AIReceiptDeliveryTest, SinkCallsNeverOverlapAndWaitersPollEveryFiveMilliseconds) {
    auto sink = std::make_shared<SlowSink>(clock, 20ms);
    AIReceiptDelivery delivery(sink, clock);
    auto first = loop.start(delivery.enqueue(receipt(1)));
    auto second = loop.start(delivery.enqueue(receipt(2)));
    EXPECT_EQ(delivery.pending(), 2);
    // Four steps of 5 ms add up to the sink's 20 ms, so exactly one receipt is through and the
    // second is still waiting for its turn.
    for (int step = 0; step < 4; ++step) {
        clock.advance(5ms);
        loop.settle();
    }
    EXPECT_TRUE(first.isDone());
    EXPECT_EQ(sink->recorded.size(), 1u);
    EXPECT_FALSE(second.isDone());
    // The second receipt needs another 20 ms in the sink. Thirty are given, because a waiter
    // notices a free sink only at its next poll.
    for (int step = 0; step < 6; ++step) {
        clock.advance(5ms);
        loop.settle();
    }
    EXPECT_TRUE(second.isDone());
    EXPECT_EQ(sink->recorded.size(), 2u);
    EXPECT_FALSE(sink->overlapped);
    EXPECT_EQ(delivery.pending(), 0);
}

TEST_F(AIReceiptDeliveryTest, ASlowSinkIsGivenUpAfter250Milliseconds) {
    auto sink = std::make_shared<SlowSink>(clock, 1s);
    AIReceiptDelivery delivery(sink, clock);
    auto run = loop.start(delivery.enqueue(receipt()));
    // At 249 ms the caller is still waiting and one millisecond later it is released, although the
    // sink would need a full second and has recorded nothing.
    clock.advance(249ms);
    loop.settle();
    EXPECT_FALSE(run.isDone());
    clock.advance(1ms);
    loop.settle();
    EXPECT_TRUE(run.isDone());
    EXPECT_TRUE(sink->recorded.empty());
}

TEST_F(AIReceiptDeliveryTest, At64PendingAReceiptIsDropped) {
    auto sink = std::make_shared<SlowSink>(clock, 1s);
    AIReceiptDelivery delivery(sink, clock);
    std::vector<OmbryAsync::ManualRunLoop::Started<void>> started;
    for (int i = 0; i < 64; ++i) started.push_back(loop.start(delivery.enqueue(receipt(i))));
    EXPECT_EQ(delivery.pending(), 64);
    // The 65th receipt is turned away at once: its task finishes without waiting, and the pending
    // count does not rise.
    auto dropped = loop.start(delivery.enqueue(receipt(99)));
    EXPECT_TRUE(dropped.isDone());
    EXPECT_EQ(delivery.pending(), 64);
    // The 300 ms that pass here exceed the 250 ms limit but not the sink's one second. All 64
    // leave the queue in that time, so their limits run side by side; one after another they would
    // take 16 seconds.
    for (int step = 0; step < 60; ++step) {
        clock.advance(5ms);
        loop.settle();
    }
    EXPECT_EQ(delivery.pending(), 0);
}
