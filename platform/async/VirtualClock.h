#pragma once

#include "platform/async/Clock.h"
#include "platform/async/Notification.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

namespace OmbryAsync {

// A clock for tests: time moves only when advance() is called, and the sleepers whose deadline
// it reaches wake then. Sleeps are cancellable like those of the real clock.
class VirtualClock final : public Clock {
public:
    Instant now() const override;
    Awaitable<void> sleepUntil(Instant deadline) override;

    // Moves time forward and wakes every sleeper whose deadline has come.
    void advance(Duration span);
    std::size_t sleeperCount() const;

private:
    mutable std::mutex mutex_;
    Instant now_{Duration(1'000'000'000)};
    std::multimap<Instant, std::shared_ptr<Notification>> sleepers_;
};

}  // namespace OmbryAsync
