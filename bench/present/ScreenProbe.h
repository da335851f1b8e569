// What another X client sees of the screen: pixels read from the root window over a connection
// of its own, and a thread that polls a rectangle until its pixels change.
#pragma once

#include <time.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace PresentBench {

using Clock = std::chrono::steady_clock;

class ScreenReader final {
  public:
    // Throws std::runtime_error when the display cannot be reached.
    ScreenReader();
    ~ScreenReader();
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    QSize screenSize() const { return screenSize_; }
    // A window's top-left corner on the screen.
    QPoint screenPosition(std::uint32_t window);
    // The rectangle's pixels as the server holds them; empty when the read failed.
    std::vector<std::uint8_t> pixels(const QRect& area);
    // The rectangle as a picture (24-bit screens).
    QImage image(const QRect& area);

  private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    QSize screenSize_;
};

// Polls one rectangle at a time on a thread of its own, from its pixels when armed until they
// differ, and hands the time of the first read that differed (none after `limit`) to the
// callback on that thread.
class VisibilityWatch final {
  public:
    using Changed = std::function<void(std::optional<Clock::time_point>)>;
    static constexpr std::chrono::microseconds pollInterval{100};
    static constexpr std::chrono::seconds limit{3};

    VisibilityWatch();
    ~VisibilityWatch();
    VisibilityWatch(const VisibilityWatch&) = delete;
    VisibilityWatch& operator=(const VisibilityWatch&) = delete;

    // Returns once the rectangle's current pixels are read; the polling goes on in the thread.
    void arm(const QRect& area, Changed changed);
    // Stops polling; returns when the thread no longer calls the last callback.
    void disarm();
    // CPU seconds the watch thread has used (to leave out of the process's).
    double cpuSeconds() const;

  private:
    void run();

    ScreenReader reader_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::optional<QRect> area_;
    Changed changed_;
    bool baselineTaken_ = false;
    bool polling_ = false;
    bool stopping_ = false;
    clockid_t threadClock_{};
    std::thread thread_;
};

}  // namespace PresentBench
