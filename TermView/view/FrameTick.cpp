#include "view/FrameTick.h"

namespace TermView {

FrameTick::FrameTick(QObject* parent, std::function<void()> tick) : QObject(parent), timer_(this) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1000 / preferredFramesPerSecond);
    QObject::connect(&timer_, &QTimer::timeout, this, std::move(tick));
    timer_.start();
}

void FrameTick::resume() {
    if (!timer_.isActive()) timer_.start();
}

}  // namespace TermView
