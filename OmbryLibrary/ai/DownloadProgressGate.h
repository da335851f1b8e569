// Decides which download progress reports are worth showing: a report passes only when the
// shown value (per mille) changed and the last one passed at least an interval ago, and the
// report that completes the download always passes, once. A fast download writes a report every
// few kilobytes; without the gate each one would become an event and a redraw on the GUI thread.
// Safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace OmbryLibrary {

class DownloadProgressGate {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds defaultInterval{100};
    static constexpr int steps = 1000;  // the shown value's resolution: per mille

    explicit DownloadProgressGate(std::chrono::milliseconds interval = defaultInterval,
                                  Clock clock = std::chrono::steady_clock::now);

    // Whether a report of this many of the total bytes should be shown.
    bool admits(std::int64_t receivedBytes, std::int64_t totalBytes);

    // The shown value of a report: per mille of the total, 0 without a total.
    static int stepOf(std::int64_t receivedBytes, std::int64_t totalBytes);

  private:
    const std::chrono::milliseconds interval_;
    const Clock clock_;
    std::mutex mutex_;
    std::optional<int> lastStep_;
    std::chrono::steady_clock::time_point lastTime_;
    bool completed_ = false;
};

}  // namespace OmbryLibrary
