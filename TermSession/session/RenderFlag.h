// The signal that a terminal changed, between the threads that change it (output, resize, input
// echo) and the view's display tick: a Boolean whose raise callback fires only on the change
// from clear to raised. Starts raised, so the first tick after a view attaches draws.
// The value and the callback have separate locks; the callback runs with no lock held.
#pragma once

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

private:
    OmbryCommon::Locked<bool> value_{true};
    OmbryCommon::Locked<std::optional<Raise>> raise_;
};

}  // namespace TermSession
