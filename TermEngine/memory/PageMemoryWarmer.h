// Keeps the page memory a growing history takes next resident ahead of it, on a thread of its own
// that runs only while the history grows. The system backs fresh memory there (zeroing it, and
// in a virtual machine taking a host fault per 4 KiB) instead of on the thread that feeds the
// terminal, where every new page of a first large output met it. Once the growth has stopped for
// `settleTime`, what was readied and not taken is handed back and the thread ends, so an idle
// process keeps no memory for it.
//
// Threads: noteFeed on the feeding thread (one at a time); the destructor stops and joins.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

namespace TermEngine {

class PageMemoryWarmer final {
  public:
    // Memory kept ready ahead of the history while it grows.
    static constexpr std::uint64_t readyBytes = std::uint64_t{8} << 20;
    // Growth of the page memory in use that wakes the warmer: a page or two is no flood.
    static constexpr std::uint64_t wakeGrowth = std::uint64_t{2} << 20;
    static constexpr std::chrono::milliseconds settleTime{250};

    PageMemoryWarmer() = default;
    ~PageMemoryWarmer();
    PageMemoryWarmer(const PageMemoryWarmer&) = delete;
    PageMemoryWarmer& operator=(const PageMemoryWarmer&) = delete;

    // After a feed: wakes (or starts) the thread when the page memory in use has grown by
    // wakeGrowth since it last looked.
    void noteFeed();
    // The thread runs now (for tests).
    bool running();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool running_ = false;
    bool stopping_ = false;
    bool grew_ = false;
    // The page memory in use when the feeding thread last woke the warmer.
    std::optional<std::uint64_t> seen_;
};

}  // namespace TermEngine
