/*
 * Samples page memory after each feed and, on enough growth, starts or wakes one worker that
 * readies memory in rounds and gives it back after a quiet spell. The flags grew_, running_ and
 * stopping_ are shared under mutex_, while seen_ belongs to the feeding thread alone. The worker
 * clears running_ under the mutex as its last step, so noteFeed can join the old thread and start
 * another.
 */
#include "TermEngine/memory/PageMemoryWarmer.h"

#include <pthread.h>

#include "zaririrovi.h"

namespace TermEngine {

PageMemoryWarmer::~PageMemoryWarmer() {
    {
        const std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined with the mutex released, because the worker needs it to see stopping_ and leave.
    if (thread_.joinable()) thread_.join();
}

void PageMemoryWarmer::noteFeed() {
    std::uint64_t inUse = 0;
    if (tesselt_page_memory_in_use(&inUse) != TESSELT_SUCCESS) return;
    if (!seen_ || inUse < *seen_) {
        seen_ = inUse;
        return;
    }
    // The baseline stays put on small growth, so slow growth adds up: from 10 MiB, 11 does nothing
    // and 12 wakes the worker.
    if (inUse < *seen_ + wakeGrowth) return;
    seen_ = inUse;
    std::unique_lock lock(mutex_);
    grew_ = true;
    if (running_ || stopping_) {
        lock.unlock();
        wake_.notify_one();
        return;
    }
    // The last run has ended (it cleared running_ as it left): collect its thread first.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

bool PageMemoryWarmer::running() {
    const std::lock_guard guard(mutex_);
    return running_;
}

void PageMemoryWarmer::run() {
    pthread_setname_np(pthread_self(), "ombry.pages");
    std::unique_lock lock(mutex_);
    for (;;) {
        while (!stopping_) {
            // Cleared before readying, so growth noted meanwhile makes the wait return at once.
            grew_ = false;
            lock.unlock();
            tesselt_page_memory_ready_ahead(readyBytes, nullptr);
            lock.lock();
            if (!wake_.wait_for(lock, settleTime, [this] { return grew_ || stopping_; })) break;
        }
        lock.unlock();
        // Runs unlocked so that a feed is not held up.
        tesselt_page_memory_release_readied();
        lock.lock();
        // Growth noted while the memory went back starts another round.
        if (stopping_ || !grew_) break;
    }
    running_ = false;
}

}  // namespace TermEngine
