// The main thread's queue of a test: work posted from any thread, run when the test drains it.
// Work posted after the queue is gone (by a thread that outlived its test) is dropped.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "OmbryLibrary/tests/support/ChildProcess.h"

namespace OmbryLibrary::Testing {

class TestMainQueue final {
  public:
    std::function<void(std::function<void()>)> poster() {
        return [weak = std::weak_ptr<State>(state_)](std::function<void()> work) {
            const auto state = weak.lock();
            if (!state) return;
            const std::lock_guard lock(state->mutex);
            state->work.push_back(std::move(work));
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
            const std::lock_guard lock(state_->mutex);
            ready.swap(state_->work);
        }
        for (auto& work : ready) work();
    }

  private:
    struct State {
        std::mutex mutex;
        std::deque<std::function<void()>> work;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace OmbryLibrary::Testing
