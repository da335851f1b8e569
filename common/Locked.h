#pragma once

#include <concepts>
#include <mutex>
#include <utility>
#include <variant>

namespace OmbryCommon {

// One value behind one lock. The value is reachable only inside withLock, so every read and
// change of shared state is serialised. The lock is not re-entrant: a body must never reach the
// same box again. Share a box by reference (or shared_ptr); it never moves.
// Locked<> holds no value and serves as a plain lock.
template <typename State = std::monostate>
class Locked final {
public:
    explicit Locked(State initial = State{}) : state_(std::move(initial)) {}

    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    // Runs body with exclusive in-place access to the state and returns what it returns. If the
    // body throws, the lock is released, changes made before the throw stay, and the exception
    // propagates unchanged.
    template <typename Body>
        requires std::invocable<Body&, State&>
    decltype(auto) withLock(Body&& body) {
        std::lock_guard guard(mutex_);
        return body(state_);
    }

    // Test-and-set: stores value and returns the value held before.
    bool exchange(bool value)
        requires std::same_as<State, bool>
    {
        std::lock_guard guard(mutex_);
        return std::exchange(state_, value);
    }

private:
    std::mutex mutex_;
    State state_;
};

}  // namespace OmbryCommon
