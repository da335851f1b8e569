/*
 * Passes are queued by post and run by drain, which empties the urgent ones first and then runs at
 * most one other pass whose hold has ended. An immediate drain is posted to the event loop; when
 * every remaining pass is held, a single-shot timer wakes drain at the earliest end of a hold.
 * awaitEcho and echoDrawn record the times from which holdFor works out those holds, so nothing is
 * stored per waiting pass.
 */
#include "TermRender/gl/FrameQueue.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <utility>

namespace TermRender {

FrameQueue::Clock FrameQueue::steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
}

FrameQueue::FrameQueue(Clock clock)
    : clock_(std::move(clock)), context_(std::make_unique<QObject>()) {
    // context_ is the receiver of both the timer and the posted drains. It is declared after the
    // queues, so it is destroyed before them and no drain can run on queues that are gone.
    holdTimer_ = new QTimer(context_.get());
    holdTimer_->setSingleShot(true);
    holdTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(holdTimer_, &QTimer::timeout, context_.get(), [this] { drain(); });
}

FrameQueue::~FrameQueue() = default;

void FrameQueue::post(Pane pane, bool urgent, Pass pass) {
    if (urgent) {
        urgent_.push_back(std::move(pass));
    } else {
        others_.push_back({pane, std::move(pass)});
    }
    schedule(0);
}

void FrameQueue::awaitEcho(Pane pane) {
    // Each further input restarts the echo wait and the typing pause.
    echoAwaitedAt_ = typedAt_ = clock_();
    typedPane_ = pane;
    outputHold_.holdAllBut(pane);
}

void FrameQueue::echoDrawn() {
    outputHold_.echoDrawn();
    // An echo that is not awaited starts no settling time and gives the other panes no extra
    // frame.
    if (!echoAwaitedAt_) return;
    echoAwaitedAt_.reset();
    echoDrawnAt_ = clock_();
    ++echoesDrawn_;
    if (!others_.empty()) schedule(echoSettle.count());
}

void FrameQueue::setOutputHold(Pane pane, EchoOutputHold::Hold hold) {
    outputHold_.setHold(pane, std::move(hold));
}

bool FrameQueue::awaitingEcho() const {
    return echoAwaitedAt_ && clock_() - *echoAwaitedAt_ < echoWait.count();
}

std::int64_t FrameQueue::holdFor(Pane pane) const {
    const std::int64_t now = clock_();
    std::int64_t hold = 0;
    // This part holds every pane, the typed one included; the two below spare the typed pane.
    // Example: input at 1000 and its echo at 1010 hold another pane until 1030; if it draws then
    // and no echo follows, its next frame waits until 1230.
    if (awaitingEcho()) hold = *echoAwaitedAt_ + echoWait.count() - now;
    const bool typedElsewhere =
        typedPane_ && pane != typedPane_ && now - typedAt_ < typingPause.count();
    if (typedElsewhere && echoDrawnAt_)
        hold = std::max(hold, *echoDrawnAt_ + echoSettle.count() - now);
    // An equal echo count means no echo was drawn since this pane's last frame; a new echo lifts
    // the pacing.
    if (const auto drawn = drawn_.find(pane);
        typedElsewhere && drawn != drawn_.end() && drawn->second.echoes == echoesDrawn_)
        hold = std::max(hold, drawn->second.at + busyPaneInterval.count() - now);
    return std::max<std::int64_t>(hold, 0);
}

void FrameQueue::schedule(std::int64_t delayMilliseconds) {
    if (delayMilliseconds > 0) {
        // A sooner wake-up replaces a later one.
        if (!holdTimer_->isActive() || holdTimer_->remainingTime() > delayMilliseconds)
            holdTimer_->start(static_cast<int>(delayMilliseconds));
        return;
    }
    // One posted drain serves however many passes are posted before it runs.
    if (drainPosted_) return;
    drainPosted_ = true;
    QMetaObject::invokeMethod(
        context_.get(), [this] { drain(); }, Qt::QueuedConnection);
}

void FrameQueue::drain() {
    // Cleared before any pass runs, so that a pass which posts another gets a new drain.
    drainPosted_ = false;
    // Urgent passes posted by these run in this turn too.
    while (!urgent_.empty()) {
        // Taken out of the queue before the call, because the pass may post and so change the
        // queue.
        Pass pass = std::move(urgent_.front());
        urgent_.pop_front();
        if (pass) pass();
    }
    if (others_.empty()) return;
    if (!runOther()) {
        // A hold may end between runOther's look and this one, giving 0; it is raised to 1 so the
        // retry goes through the timer.
        std::int64_t soonest = std::numeric_limits<std::int64_t>::max();
        for (const Waiting& waiting : others_) soonest = std::min(soonest, holdFor(waiting.pane));
        schedule(std::max<std::int64_t>(soonest, 1));
        return;
    }
    if (waiting()) schedule(0);
}

bool FrameQueue::runOther() {
    const std::int64_t now = clock_();
    // Entries this old can no longer hold a frame, so dropping them changes no result and keeps
    // the map small.
    std::erase_if(drawn_, [now](const auto& entry) {
        return now - entry.second.at >= busyPaneInterval.count();
    });
    // The oldest pass that is free wins, so a later pane may overtake one that is held.
    const auto next = std::find_if(others_.begin(), others_.end(), [this](const Waiting& waiting) {
        return holdFor(waiting.pane) == 0;
    });
    if (next == others_.end()) return false;
    // A pass is free only once the echo wait is over, so an echo arriving after this counts as not
    // awaited.
    echoAwaitedAt_.reset();
    // Moved out and erased first, since a post from within the pass would invalidate the iterator.
    Waiting chosen = std::move(*next);
    others_.erase(next);
    drawn_[chosen.pane] = {now, echoesDrawn_};
    if (chosen.pass) chosen.pass();
    return true;
}

}  // namespace TermRender
