/*
 * Spawns 120 callers on four pool threads, each passing through one shared budget, one shared
 * flight and a deadline of its own, while a second thread cancels every third task and a third one
 * keeps emptying the budget cache. Time is virtual, so the main thread has to keep advancing the
 * clock until each caller has counted itself and no task is live. The totals are checked after
 * that.
 */
#include <asio/thread_pool.hpp>
#include <thread>

#include "ai-core/budget/AITokenBudget.h"
#include "ai-core/runtime/AIDeadline.h"
#include "ai-core/runtime/AISingleFlight.h"
#include "ai-core/tests/support/AITestSupport.h"
#include "platform/async/VirtualClock.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using namespace std::chrono_literals;
using OmbryAsync::Awaitable;

namespace {

Awaitable<int> nap(OmbryAsync::VirtualClock& clock, OmbryAsync::Duration delay, int answer) {
    auto sleeping = clock.sleepFor(delay);
    co_await std::move(sleeping);
    co_return answer;
}

Awaitable<void> oneCaller(OmbryAsync::VirtualClock& clock, AISingleFlight& flight,
                          AITokenBudget budget, int index,
                          std::shared_ptr<std::atomic<int>> outcomes) {
    try {
        // Index modulo 7 gives seven distinct prompts, so caller 8 sends the same text as caller
        // 1.
        auto admitting = budget.admit(promptRequest("caller " + std::to_string(index % 7)), 10'000);
        co_await std::move(admitting);
        AIDeadline::Operation<int> inner = [&clock, &flight, index]() -> Awaitable<int> {
            return flight.run<int>(std::nullopt, [&clock, index]() {
                return nap(clock, std::chrono::milliseconds(1 + index % 5), index);
            });
        };
        // Naps last 1 to 5 ms and deadlines 3 to 6 ms, so both endings are possible: index 0 naps
        // 1 ms under 3 ms, index 4 naps 5 ms under 3 ms.
        auto running = AIDeadline::run<int>(std::chrono::milliseconds(3 + index % 4), inner, clock);
        co_await std::move(running);
    } catch (...) {
    }
    // Success, failure and cancellation all lead here because the catch swallows everything; the
    // main loop waits for this count and would spin forever if one path skipped it.
    ++*outcomes;
}

}  // namespace

// Many callers race deadlines, a cancel-previous flight, a shared budget cache and cancellation
// from another thread, on a pool of threads; every caller ends and no task is left behind.
TEST(AIRuntimeStressTest, ConcurrentCallersAndCancellation) {
    asio::thread_pool pool(4);
    OmbryAsync::VirtualClock clock;
    AISingleFlight flight(AISingleFlight::Policy::cancelPrevious, 2ms, clock);
    AITokenBudget budget(std::make_shared<AIEstimatedTokenCounter>(), 10, 10);
    auto outcomes = std::make_shared<std::atomic<int>>(0);
    constexpr int callers = 120;
    std::vector<OmbryAsync::Task> tasks;
    for (int i = 0; i < callers; ++i)
        tasks.push_back(OmbryAsync::Task::spawn(pool.get_executor(),
                                                oneCaller(clock, flight, budget, i, outcomes)));
    std::thread canceller([&] {
        // The vector is complete before this thread starts, so reading it here needs no lock.
        for (int i = 0; i < callers; i += 3) tasks[i].cancel();
    });
    std::thread resetter([&] {
        for (int i = 0; i < 50; ++i) budget.resetCache();
    });
    canceller.join();
    resetter.join();
    while (outcomes->load() < callers || OmbryAsync::liveTaskCount() > 0) {
        clock.advance(1ms);
        std::this_thread::yield();
    }
    pool.join();
    EXPECT_EQ(outcomes->load(), callers);
    EXPECT_EQ(OmbryAsync::liveTaskCount(), 0u);
    EXPECT_FALSE(flight.isBusy());
}
