/*
 * Lets four threads push 50 deltas each into one stream while a consumer task counts them and
 * another thread overfills a bounded log. The consumer passes its count through a one-shot, which
 * the main thread polls before it checks the totals. The pool serves as default executor for the
 * whole run and is reset only after it has been joined.
 */
#include <asio/thread_pool.hpp>
#include <thread>

#include "ai-core/receipts/AIReceiptLog.h"
#include "ai-core/stream/AITextStream.h"
#include "ai-core/tests/support/AITestSupport.h"

using namespace VarekAICore;
using namespace VarekAICore::Testing;
using OmbryAsync::Awaitable;

// Producers on several threads yield into one stream while a consumer on another reads it and
// a third thread appends to a receipt log: the stream keeps its limits and loses nothing it
// accepted.
TEST(AITextStreamStressTest, ConcurrentYieldsAndReads) {
    asio::thread_pool pool(4);
    // Has to come before the stream and the consumer task are created, since neither is given an
    // executor.
    OmbryAsync::setDefaultExecutor(pool.get_executor());
    constexpr int producers = 4;
    constexpr int perProducer = 50;
    AITextStream stream([](AITextStreamContinuation continuation) -> Awaitable<void> {
        std::vector<std::thread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([continuation] {
                for (int i = 0; i < perProducer; ++i)
                    continuation.yield(AITextStreamEvent::delta("x"));
            });
        // Returning earlier would let the producer end while its threads could still yield. The
        // join blocks one pool thread, which leaves the others for the consumer.
        for (auto& thread : threads) thread.join();
        co_return;
    });
    auto outcome = OmbryAsync::OneShot<std::size_t>::make();
    OmbryAsync::Task::spawn(
        [](AITextStream stream,
           std::shared_ptr<OmbryAsync::OneShot<std::size_t>> outcome) -> Awaitable<void> {
            std::size_t deltas = 0;
            try {
                auto iterator = stream.makeIterator();
                for (;;) {
                    auto reading = iterator.next();
                    auto event = co_await std::move(reading);
                    if (!event) break;
                    if (event->kind == AITextStreamEvent::Kind::delta) ++deltas;
                    if (auto response = event->completedResponse()) {
                        // Each delta is one character, so the length of the text equals the number
                        // of deltas: 200 deltas give 200 characters.
                        EXPECT_EQ(response->text.size(), deltas);
                    }
                }
            } catch (const AIError& error) {
                // Only the buffer limit may end it early, when the consumer fell behind.
                EXPECT_EQ(error.code(), "provider.response-too-large");
            }
            // Resolved after a normal end and after an AIError alike, because the main thread
            // polls until it is settled.
            outcome->resolve(deltas);
        }(stream, outcome));
    AIReceiptLog log(10);
    std::thread appender([&log] {
        for (int i = 0; i < 200; ++i) log.append(AIExecutionReceipt{});
    });
    appender.join();
    while (!outcome->isSettled()) std::this_thread::yield();
    // The ceiling is 4 * 50 = 200; the count is lower when the buffer limit ended the stream
    // early.
    EXPECT_LE(outcome->take(), std::size_t(producers * perProducer));
    EXPECT_EQ(log.receipts().size(), 10u);
    while (!stream.producerTask().isFinished()) std::this_thread::yield();
    pool.join();
    OmbryAsync::resetDefaultExecutor();
    EXPECT_EQ(OmbryAsync::liveTaskCount(), 0u);
}
