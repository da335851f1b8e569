// The main thread's queue of a test: work posted from any thread, run when the test drains it.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "OmbryLibrary/tests/support/ChildProcess.h"

namespace OmbryLibrary::Testing {

class TestMainQueue final {
  public:
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> work) {
            const std::lock_guard lock(mutex_);
            work_.push_back(std::move(work));
        };
    }
    // Runs posted work until the condition holds; false when the deadline passes first.
    bool drainUntil(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return waitUntil(
            [&] {
                drain();
                return condition();
            },
            limit);
    }
    // Runs what was posted so far.
    void drain() {
        std::deque<std::function<void()>> ready;
        {
            const std::lock_guard lock(mutex_);
            ready.swap(work_);
        }
        for (auto& work : ready) work();
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> work_;
};

}  // namespace OmbryLibrary::Testing
