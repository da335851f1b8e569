// The view's frame tick: a precise timer on the main thread at the preferred frame rate, which
// the view pauses when idle or hidden and resumes when something must be drawn.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace TermView {

class FrameTick final : public QObject {
    Q_OBJECT

  public:
    static constexpr int preferredFramesPerSecond = 120;

    FrameTick(QObject* parent, std::function<void()> tick);

    // The interval for a display of this refresh rate: never more than one tick per refresh nor
    // more than the preferred rate; an unknown rate (0 or less) gives the preferred rate's.
    static int intervalFor(double refreshRate);
    void setDisplayRefreshRate(double refreshRate) { timer_.setInterval(intervalFor(refreshRate)); }

    bool isPaused() const { return !timer_.isActive(); }
    void pause() { timer_.stop(); }
    // Starts a paused tick with an immediate tick.
    void resume();
    int intervalMilliseconds() const { return timer_.interval(); }

  private:
    void tickNow();

    QTimer timer_;
    std::function<void()> tick_;
};

}  // namespace TermView
