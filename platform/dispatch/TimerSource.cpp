/*
 * Delivers one-shot or repeating timer events through an Asio steady_timer on the queue. arm()
 * works out the next deadline from the previous one, so handler time does not make the ticks
 * drift.
 */
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "platform/dispatch/SourceKinds.h"

namespace OmbryDispatch {
namespace {

class TimerSource final : public SourceCore {
public:
    using Clock = std::chrono::steady_clock;

    // The delay counts from construction, so a source activated after its deadline fires at once.
    TimerSource(std::shared_ptr<SerialQueue> queue, Clock::duration delay,
                std::optional<Clock::duration> interval)
        : SourceCore(queue), timer_(queue->context()), deadline_(Clock::now() + delay),
          interval_(interval) {}

private:
    bool arm() override {
        if (fired_ && !interval_) return false;
        if (fired_) {
            // The next tick after the last one; ticks already missed fold into it.
            auto now = Clock::now();
            deadline_ += *interval_;
            // With a last deadline of 100 ms, an interval of 10 ms and now at 137 ms, the deadline
            // becomes 110, then gains 2 whole intervals to reach 130. That tick fires at once and
            // the next is due at 140. The zero check prevents a division by zero.
            if (deadline_ < now && *interval_ > Clock::duration::zero()) {
                deadline_ += ((now - deadline_) / *interval_) * *interval_;
            }
        }
        auto self = std::static_pointer_cast<TimerSource>(shared_from_this());
        timer_.expires_at(deadline_);
        timer_.async_wait([self](const std::error_code& error) {
            bool tick = !error;
            if (tick) self->fired_ = true;
            self->waitEnded(tick);
        });
        return true;
    }

    void disarm() override { timer_.cancel(); }

    asio::steady_timer timer_;
    Clock::time_point deadline_;
    std::optional<Clock::duration> interval_;
    bool fired_ = false;
};

}  // namespace

std::shared_ptr<SourceCore> makeTimerSource(std::shared_ptr<SerialQueue> queue,
                                            std::chrono::steady_clock::duration delay,
                                            std::optional<std::chrono::steady_clock::duration> interval) {
    return std::make_shared<TimerSource>(std::move(queue), delay, interval);
}

}  // namespace OmbryDispatch
