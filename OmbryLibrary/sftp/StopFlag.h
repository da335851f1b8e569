// The flag one transfer run shares with its queue: active at the start, stopped by a pause or
// cancel, publishing once the run begins to rename its result into place. stopped and publishing
// are final, and the switch between them is decided under one lock, so either the run publishes
// and the request changes nothing, or the request stops the run before it renames.
#pragma once

#include <mutex>

namespace OmbryLibrary {

class StopFlag final {
  public:
    enum class State { active, stopped, publishing };

    // Sets stopped unless the run is publishing; true when it did.
    bool stop() {
        const std::lock_guard lock(lock_);
        if (state_ == State::publishing) return false;
        state_ = State::stopped;
        return true;
    }
    bool isStopped() const {
        const std::lock_guard lock(lock_);
        return state_ == State::stopped;
    }
    // Moves active to publishing; false when the run was stopped.
    bool beginPublishing() {
        const std::lock_guard lock(lock_);
        if (state_ != State::active) return false;
        state_ = State::publishing;
        return true;
    }

  private:
    mutable std::mutex lock_;
    State state_ = State::active;
};

}  // namespace OmbryLibrary
