// The signal that a terminal changed, between the threads that change it (output, resize, input
// echo) and the view's display tick: a Boolean whose raise callback fires only on the change
// from clear to raised. Starts raised, so the first tick after a view attaches draws.
// The value and the callback have separate locks; the callback runs with no lock held.
// Every signal is also counted, so the view can tell whether output goes on while the flag
// stays raised (a flood paced to fewer frames, whose last output is drawn once it stops).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/Locked.h"

namespace TermSession {

class RenderFlag final {
public:
    using Raise = std::function<void()>;

    // Raises the flag; on the change from clear calls the raise callback. Returns the previous
    // value (true when it was already raised).
    bool signal();
    // Clears the flag and returns the previous value.
    bool consume();
    bool isRaised();
    void setRaise(std::optional<Raise> raise);
    // How many times signal() was called so far, raised or not.
    std::uint64_t signalCount() const { return signals_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> signals_{0};
    OmbryCommon::Locked<bool> value_{true};
    OmbryCommon::Locked<std::optional<Raise>> raise_;
};

}  // namespace TermSession
