#include "TermSession/session/RenderFlag.h"

namespace TermSession {

bool RenderFlag::signal() {
    const bool wasRaised = value_.exchange(true);
    if (!wasRaised) {
        const auto raise = raise_.withLock([](std::optional<Raise>& current) { return current; });
        if (raise && *raise) (*raise)();
    }
    return wasRaised;
}

bool RenderFlag::consume() { return value_.exchange(false); }

bool RenderFlag::isRaised() {
    return value_.withLock([](bool& value) { return value; });
}

void RenderFlag::setRaise(std::optional<Raise> raise) {
    raise_.withLock([&](std::optional<Raise>& current) { current = std::move(raise); });
}

}  // namespace TermSession
