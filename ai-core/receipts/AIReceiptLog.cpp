/*
 * Keeps recent receipts in a bounded list and delivers receipts to a sink under limits on number
 * and time. A delivery takes a pending slot, runs in its own task under a deadline, retries while
 * the single flight is busy, and gives the slot back at the end. The coroutines hold the shared
 * state by shared_ptr, so it outlives the delivery object if need be.
 */
#include "ai-core/receipts/AIReceiptLog.h"

#include "platform/async/Task.h"

namespace VarekAICore {

using OmbryAsync::Awaitable;

void AIReceiptLog::append(AIExecutionReceipt receipt) {
    // Adding and trimming happen under one lock, so a reader never sees the list above capacity.
    // With capacity 3 and a fourth receipt, 4 - 3 = 1 entry is erased from the front.
    receipts_.withLock([&](auto& list) {
        list.push_back(std::move(receipt));
        if (list.size() > capacity_)
            list.erase(list.begin(),
                       list.begin() + static_cast<std::ptrdiff_t>(list.size() - capacity_));
    });
}

Awaitable<void> AIReceiptLog::record(AIExecutionReceipt receipt) {
    append(std::move(receipt));
    co_return;
}

AIReceiptDelivery::AIReceiptDelivery(std::shared_ptr<AIReceiptSink> sink, OmbryAsync::Clock& clock)
    : shared_(std::make_shared<Shared>(std::move(sink), clock)) {}

std::int64_t AIReceiptDelivery::pending() const {
    return shared_->pending.withLock([](auto& count) { return count; });
}

Awaitable<void> AIReceiptDelivery::deliveryLoop(std::shared_ptr<Shared> shared,
                                                AIExecutionReceipt receipt) {
    for (;;) {
        co_await OmbryAsync::checkCancellation();
        bool busy = false;
        try {
            auto recording = shared->flight.run<void>(
                std::nullopt, [shared, receipt]() { return shared->sink->record(receipt); });
            co_await std::move(recording);
            co_return;
        } catch (const AIError& error) {
            // Only the busy code leads to another attempt; other errors leave the loop and end the
            // delivery.
            if (AIExecutionOutcome::from(error) != AIExecutionOutcome::from(AIError::busy())) throw;
            busy = true;
        }
        // The wait stands outside the handler because C++ does not allow co_await inside a catch
        // block.
        if (busy) {
            auto waiting = shared->clock.sleepFor(retryInterval);
            co_await std::move(waiting);
        }
    }
}

Awaitable<void> AIReceiptDelivery::deliver(std::shared_ptr<Shared> shared,
                                           AIExecutionReceipt receipt) {
    try {
        AIDeadline::Operation<void> loop = [shared, receipt]() {
            return deliveryLoop(shared, receipt);
        };
        auto running = AIDeadline::run<void>(deliveryTimeout, loop, shared->clock);
        co_await std::move(running);
    } catch (...) {
        // A delivery that timed out, was cancelled or failed simply ends.
    }
}

Awaitable<void> AIReceiptDelivery::enqueue(AIExecutionReceipt receipt) {
    auto shared = shared_;
    // Test and increment share one lock, so two callers cannot both take the last slot: a count of
    // 63 becomes 64, and the next caller is turned away.
    bool admitted = shared->pending.withLock([](auto& count) {
        if (count >= maximumPending) return false;
        ++count;
        return true;
    });
    if (!admitted) co_return;
    // Not a child of the caller: cancelling the caller does not cancel the delivery.
    auto task = OmbryAsync::Task::spawn(deliver(shared, std::move(receipt)));
    auto ending = task.finished();
    co_await std::move(ending);
    shared->pending.withLock([](auto& count) { --count; });
}

}  // namespace VarekAICore
