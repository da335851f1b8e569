/*
 * Runs a timer-driven state machine over the registered panes. holdAllBut starts or continues a
 * burst, echoDrawn marks its keys as answered, and both set a single-shot timer to the current
 * deadline. When the timer fires, expire either waits on or releases every pane, noting which
 * limit ended the burst. An empty burstBegan_ means no burst is running.
 */
#include "TermRender/gl/EchoOutputHold.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace TermRender {

EchoOutputHold::EchoOutputHold(Clock clock, Timing timing)
    : clock_(std::move(clock)), timing_(timing), context_(std::make_unique<QObject>()) {
    timer_ = new QTimer(context_.get());
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer_, &QTimer::timeout, context_.get(), [this] { expire(); });
}

EchoOutputHold::~EchoOutputHold() {
    releaseAll();
}

void EchoOutputHold::apply(Entry& entry, bool held) {
    // Callbacks hear of changes only, so further keys in a burst do not repeat the hold.
    if (entry.held == held) return;
    entry.held = held;
    if (entry.hold) entry.hold(held);
}

void EchoOutputHold::setHold(Pane pane, Hold hold) {
    const auto found = panes_.find(pane);
    if (found != panes_.end()) {
        // Releases through the old callback before it is dropped or replaced.
        apply(found->second, false);
        panes_.erase(found);
    }
    if (hold) panes_[pane] = Entry{std::move(hold), false};
}

void EchoOutputHold::holdAllBut(Pane typed) {
    const std::int64_t now = clock_();
    if (typed != typed_) {
        typed_ = typed;
        lapsed_ = false;
    }
    if (lapsed_ || now < restUntil_) return;
    if (!burstBegan_) burstBegan_ = now;
    // Keeps the first unanswered key's time, so more keys cannot push the echoWait limit back.
    if (!keyUnanswered_) keyUnanswered_ = now;
    for (auto& [pane, entry] : panes_) apply(entry, pane != typed);
    arm();
}

void EchoOutputHold::echoDrawn() {
    lapsed_ = false;
    if (!burstBegan_) return;
    keyUnanswered_.reset();
    lastEcho_ = clock_();
    arm();
}

// Needs a running burst. If it began at 0 with longest 1000 and echoWait 100, a key unanswered
// since 950 gives min(1000, 1050) = 1000.
std::int64_t EchoOutputHold::deadline() const {
    std::int64_t end = *burstBegan_ + timing_.longest.count();
    if (keyUnanswered_) {
        end = std::min(end, *keyUnanswered_ + timing_.echoWait.count());
    } else if (lastEcho_) {
        end = std::min(end, *lastEcho_ + timing_.settle.count());
    }
    return end;
}

void EchoOutputHold::arm() {
    timer_->start(static_cast<int>(std::max<std::int64_t>(deadline() - clock_(), 0)));
}

void EchoOutputHold::expire() {
    if (!burstBegan_) return;
    const std::int64_t now = clock_();
    if (now < deadline()) {
        arm();
        return;
    }
    // An unanswered key is checked first, so a burst that reaches longest while still waiting for
    // an echo lapses instead of starting a rest.
    if (keyUnanswered_) {
        lapsed_ = true;
    } else if (now >= *burstBegan_ + timing_.longest.count()) {
        restUntil_ = now + timing_.rest.count();
    }
    releaseAll();
}

void EchoOutputHold::releaseAll() {
    timer_->stop();
    burstBegan_.reset();
    keyUnanswered_.reset();
    lastEcho_.reset();
    for (auto& [pane, entry] : panes_) apply(entry, false);
}

bool EchoOutputHold::holds(Pane pane) const {
    const auto found = panes_.find(pane);
    return found != panes_.end() && found->second.held;
}

}  // namespace TermRender
