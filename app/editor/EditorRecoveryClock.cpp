/*
 * Provides one-shot timers in two forms: one on kernel timers watched by the event loop, one on a
 * sorted map that moves only by advance. Both hand out increasing numbers starting at 1 and forget
 * a timer before running its work. The work may therefore set new timers or cancel its own number
 * without harm.
 */
#include "app/editor/EditorRecoveryClock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <stdexcept>

namespace Ombry {
namespace {

// One timerfd per timer, read when the event loop sees it ready.
class BoottimeClock final : public EditorRecoveryClock {
  public:
    BoottimeClock() = default;
    ~BoottimeClock() override {
        while (!notifiers_.empty()) cancel(notifiers_.begin()->first);
    }
    BoottimeClock(const BoottimeClock&) = delete;
    BoottimeClock& operator=(const BoottimeClock&) = delete;

    Timer after(Duration span, std::function<void()> work) override {
        const int descriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (descriptor < 0) throw std::runtime_error("timerfd_create failed");
        // A zero it_value disarms a timerfd: the shortest wait is one nanosecond.
        const auto nanoseconds = std::max<std::int64_t>(span.count(), 1);
        itimerspec setting{};
        // The kernel wants fewer than 1'000'000'000 nanoseconds beside the seconds: 1.5 seconds
        // becomes 1 and 500'000'000.
        setting.it_value.tv_sec = nanoseconds / 1'000'000'000;
        setting.it_value.tv_nsec = nanoseconds % 1'000'000'000;
        ::timerfd_settime(descriptor, 0, &setting, nullptr);
        const Timer timer = ++next_;
        auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read);
        notifiers_[timer] = notifier;
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [this, timer, work = std::move(work)] {
                             if (!notifiers_.contains(timer)) return;
                             // The timer is dropped before its work runs, so it fires once and its
                             // descriptor is closed even if the work throws.
                             cancel(timer);
                             work();
                         });
        return timer;
    }
    void cancel(Timer timer) override {
        const auto found = notifiers_.find(timer);
        if (found == notifiers_.end()) return;
        QSocketNotifier* notifier = found->second;
        notifiers_.erase(found);
        // The notifier is disabled before its descriptor is closed, so it never watches a closed
        // one. Deletion is deferred because cancel also runs inside the notifier's own signal,
        // whose handler still holds the work to be called.
        notifier->setEnabled(false);
        ::close(int(notifier->socket()));
        notifier->deleteLater();
    }

  private:
    Timer next_ = 0;
    std::map<Timer, QSocketNotifier*> notifiers_;
};

}  // namespace

std::unique_ptr<EditorRecoveryClock> EditorRecoveryClock::boottime() {
    return std::make_unique<BoottimeClock>();
}

EditorRecoveryClock::Timer ManualRecoveryClock::after(Duration span, std::function<void()> work) {
    const Timer timer = ++next_;
    // The key is deadline, then number, which gives the running order. A negative span counts as
    // zero and is due at the current time.
    timers_.emplace(std::pair(now_ + std::max(span, Duration::zero()), timer), std::move(work));
    return timer;
}

void ManualRecoveryClock::cancel(Timer timer) {
    std::erase_if(timers_, [timer](const auto& entry) { return entry.first.second == timer; });
}

void ManualRecoveryClock::advance(Duration span) {
    const Duration end = now_ + span;
    // The first entry is looked up anew each turn, so work set on the way also runs if it falls
    // due. Advancing by 10 from 0, a timer at 4 that sets another for 3 later sees it run at 7;
    // one for 8 later waits for 12.
    while (!timers_.empty() && timers_.begin()->first.first <= end) {
        auto first = timers_.begin();
        now_ = std::max(now_, first->first.first);
        auto work = std::move(first->second);
        timers_.erase(first);
        work();
    }
    now_ = end;
}

}  // namespace Ombry
