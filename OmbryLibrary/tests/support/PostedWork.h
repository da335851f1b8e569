// Work that code under test posts to its owning thread, run by the test when it chooses.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace OmbryLibrary::Testing {

class PostedWork {
  public:
    // What the code under test posts through; it may be called from any thread.
    std::function<void(std::function<void()>)> poster() {
        return [this](std::function<void()> work) {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        };
    }

    // Runs what was posted until the condition holds; false when the limit passes first.
    bool deliverUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            std::deque<std::function<void()>> work;
            {
                std::lock_guard lock(mutex_);
                work.swap(queue_);
            }
            for (auto& job : work) job();
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

}  // namespace OmbryLibrary::Testing
