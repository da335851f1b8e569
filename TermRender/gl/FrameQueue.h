// The order in which the panes of the process draw on the GUI thread. Every pane draws there, so
// a pane's redraw delays every other pane's: a frame that shows typed input (urgent) runs ahead
// of the others, at once, and while a pane awaits the echo of its input the other panes' frames
// wait, until echoSettle after the echo is drawn (the display server puts it on the screen
// first). While a pane is typed into, every other pane draws once after each echo (when the next
// key is furthest off) and otherwise at most once per busyPaneInterval: a pane flooded with
// output leaves the GUI thread and the rasteriser to the typed pane's echoes; while a burst of
// keys is typed the other panes do not even read their output (EchoOutputHold).
// Frames that wait are merged, never lost: a pane has at most one pass waiting, which draws
// everything that came in meanwhile. Other frames run one per turn of the event loop, so the
// input and output that arrive meanwhile are seen between them.
//
// GUI thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "TermRender/gl/EchoOutputHold.h"

class QObject;
class QTimer;

namespace TermRender {

class FrameQueue final {
  public:
    using Pass = std::function<void()>;
    // The pane a pass draws; only compared.
    using Pane = const void*;
    // Milliseconds on a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    // How long other panes' frames, and their output, wait for an echo that does not come.
    static constexpr std::chrono::milliseconds echoWait{50};
    // How long after an echo is drawn other panes' frames and output still wait.
    static constexpr std::chrono::milliseconds echoSettle{20};
    // The longest a burst of keys holds other panes' output at a stretch, and how long they read
    // before the next burst may hold them again.
    static constexpr std::chrono::milliseconds longestOutputHold{250};
    static constexpr std::chrono::milliseconds outputHoldRest{50};
    // The shortest time between two frames of a pane while another pane is typed into, unless an
    // echo was drawn in between.
    static constexpr std::chrono::milliseconds busyPaneInterval{200};
    // A pane counts as typed into until this long after its last input.
    static constexpr std::chrono::milliseconds typingPause{1000};

    static Clock steadyClock();

    explicit FrameQueue(Clock clock = steadyClock());
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Runs the pane's pass on the GUI thread, soon and never within this call.
    void post(Pane pane, bool urgent, Pass pass);
    // Input was sent to the pane: frames that are not urgent wait until echoSettle after the
    // echo is drawn (echoDrawn) or echoWait has passed, and the other panes' frames are paced
    // until typingPause after the last input.
    void awaitEcho(Pane pane);
    void echoDrawn();
    // How the pane's output is held while another pane is typed into (EchoOutputHold); an
    // empty hold removes the pane's.
    void setOutputHold(Pane pane, EchoOutputHold::Hold hold);
    bool holdsOutput(Pane pane) const { return outputHold_.holds(pane); }
    bool awaitingEcho() const;
    // Milliseconds a frame of the pane that is not urgent still waits, from now; 0 when it may
    // run in the next turn.
    std::int64_t holdFor(Pane pane) const;
    // Passes posted and not run yet.
    std::size_t waiting() const { return urgent_.size() + others_.size(); }

  private:
    struct Waiting {
        Pane pane = nullptr;
        Pass pass;
    };
    // A frame that was not urgent: when, and how many echoes had been drawn by then.
    struct Drawn {
        std::int64_t at = 0;
        std::uint64_t echoes = 0;
    };

    void schedule(std::int64_t delayMilliseconds);
    void drain();
    // Runs the first pass that need not wait; false when every one must.
    bool runOther();

    Clock clock_;
    std::deque<Pass> urgent_;
    std::deque<Waiting> others_;
    bool drainPosted_ = false;
    std::optional<std::int64_t> echoAwaitedAt_;
    Pane typedPane_ = nullptr;
    std::int64_t typedAt_ = 0;
    std::uint64_t echoesDrawn_ = 0;
    std::optional<std::int64_t> echoDrawnAt_;
    // Each pane's last frame that was not urgent, kept for busyPaneInterval.
    std::map<Pane, Drawn> drawn_;
    EchoOutputHold outputHold_{clock_, {echoWait, echoSettle, longestOutputHold, outputHoldRest}};
    // Where drains are posted and the waits are timed.
    std::unique_ptr<QObject> context_;
    QTimer* holdTimer_ = nullptr;
};

}  // namespace TermRender
