#include "TermView/view/FrameTick.h"

#include <algorithm>
#include <cmath>

namespace TermView {

FrameTick::FrameTick(QObject* parent, std::function<void()> tick)
    : QObject(parent), timer_(this), tick_(std::move(tick)) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / preferredFramesPerSecond);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { tickNow(); });
    timer_.start();
}

int FrameTick::intervalFor(double refreshRate) {
    const int preferred = 1000 / preferredFramesPerSecond;
    if (!(refreshRate > 0)) return preferred;
    return std::max(preferred, static_cast<int>(std::ceil(1000 / refreshRate)));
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
