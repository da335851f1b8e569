#include "TermView/view/FrameTick.h"

namespace TermView {

FrameTick::FrameTick(QObject* parent, std::function<void()> tick)
    : QObject(parent), timer_(this), tick_(std::move(tick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / preferredFramesPerSecond);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tickNow(); });
    timer_.start();
}

void FrameTick::tickNow() {
    tick_();
}

void FrameTick::resume() {
    if (timer_.isActive()) return;
    timer_.start();
    // A resumed tick fires at once, as the next vertical blank would, not a whole interval later.
    QTimer::singleShot(0, this, [this] {
        if (timer_.isActive()) tickNow();
    });
}

}  // namespace TermView
