// The order in which the panes of the process draw on the GUI thread. Every pane draws there, so
// a pane's redraw delays every other pane's: a frame that shows typed input (urgent) runs ahead
// of the others, at once, and while a pane awaits the echo of its input the other panes' frames
// wait (they are merged, never lost: a pane has at most one pass waiting). Other frames run one
// per turn of the event loop, so the input and output that arrive meanwhile are seen between
// them.
//
// GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QObject;
class QTimer;

namespace TermRender {

class FrameQueue final {
  public:
    using Pass = std::function<void()>;

    // How long other panes' frames wait for an echo that does not come.
    static constexpr std::chrono::milliseconds echoWait{50};

    FrameQueue();
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Runs the pass on the GUI thread, soon and never within this call.
    void post(bool urgent, Pass pass);
    // Input was sent: frames that are not urgent wait until the echo is drawn (echoDrawn) or
    // echoWait has passed.
    void awaitEcho();
    void echoDrawn();
    bool awaitingEcho() const;
    // Passes posted and not run yet.
    std::size_t waiting() const { return urgent_.size() + others_.size(); }

  private:
    void schedule(int delayMilliseconds);
    void drain();

    std::deque<Pass> urgent_;
    std::deque<Pass> others_;
    bool drainPosted_ = false;
    QElapsedTimer echoAwaited_;
    // Where drains are posted and the wait for an echo is timed.
    std::unique_ptr<QObject> context_;
    QTimer* holdTimer_ = nullptr;
};

}  // namespace TermRender
