// The system's continuous clock: CLOCK_BOOTTIME read directly, sleeps on an absolute timerfd.
#include "platform/async/Clock.h"

#include <asio/posix/stream_descriptor.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace OmbryAsync {

Instant advanced(Instant instant, Duration span) {
    const auto limit = std::numeric_limits<std::int64_t>::max();
    const auto floor = std::numeric_limits<std::int64_t>::min();
    std::int64_t base = instant.time_since_epoch().count();
    std::int64_t delta = span.count();
    std::int64_t sum = 0;
    // The wrapped sum is useless after an overflow, but the sign of delta tells which end was
    // passed: a base 5 below the maximum plus 10 gives the maximum, and a negative delta can only
    // pass the minimum.
    if (__builtin_add_overflow(base, delta, &sum)) sum = delta > 0 ? limit : floor;
    return Instant(Duration(sum));
}

namespace {

class BoottimeClock final : public Clock {
public:
    Instant now() const override {
        timespec ts{};
        clock_gettime(CLOCK_BOOTTIME, &ts);
        return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
    }

    Awaitable<void> sleepUntil(Instant deadline) override {
        // Comes before the deadline test, so a cancelled task fails even when the deadline has
        // already passed.
        co_await checkCancellation();
        // Also keeps a zero or negative expiry from the timer below; a zero it_value would disarm
        // it and the wait would not end.
        if (deadline <= now()) co_return;
        int fd = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
        // Takes ownership of fd and closes it on each way out, including the throw below.
        asio::posix::stream_descriptor timer(co_await asio::this_coro::executor, fd);
        // An absolute expiry on the same clock: the kernel never signals it early, and a
        // deadline beyond time_t's range is held at its end.
        auto count = deadline.time_since_epoch().count();
        // The interval stays zero, so the timer fires once.
        itimerspec spec{};
        // 2'500'000'000 splits into 2 s and 500'000'000 ns; tv_nsec must stay below one billion.
        spec.it_value.tv_sec = static_cast<time_t>(count / 1'000'000'000);
        spec.it_value.tv_nsec = static_cast<long>(count % 1'000'000'000);
        if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &spec, nullptr) != 0)
            throw std::system_error(errno, std::generic_category(), "timerfd_settime");
        // Receives the wait's error instead of an Asio exception, so the caller sees
        // CancellationError.
        std::error_code error;
        auto waiting = timer.async_wait(asio::posix::descriptor_base::wait_read,
                                        asio::redirect_error(asio::use_awaitable, error));
        co_await std::move(waiting);
        // Asked even after a successful wait, since a cancellation can arrive just as the timer
        // fires.
        bool cancelled = co_await isCancelled();
        if (error || cancelled) throw CancellationError();
    }
};

}  // namespace

Clock& continuousClock() {
    static BoottimeClock clock;
    return clock;
}

}  // namespace OmbryAsync
