/*
 * Derives the blink from two timestamps with no timer of its own: the phase counts from
 * `phaseStart_`, the idle cutoff from `lastActivity_`.
 */
#include "TermView/view/CursorBlink.h"

#include <algorithm>

namespace TermView {

void CursorBlink::setRequested(bool requested, Clock::time_point now) {
    // Repeating a request that already stands leaves the phase alone; only the change from off to
    // on restarts it.
    if (requested && !requested_) phaseStart_ = lastActivity_ = now;
    requested_ = requested;
}

void CursorBlink::setFocused(bool focused, Clock::time_point now) {
    if (focused && !focused_) phaseStart_ = lastActivity_ = now;
    focused_ = focused;
}

void CursorBlink::noteInput(Clock::time_point now) { phaseStart_ = lastActivity_ = now; }

void CursorBlink::noteOutput(Clock::time_point now) { lastActivity_ = now; }

bool CursorBlink::blinking(Clock::time_point now) const {
    return requested_ && focused_ && now >= phaseStart_ && now < lastActivity_ + idleLimit;
}

bool CursorBlink::off(Clock::time_point now) const {
    // 700 ms into the phase, 700 / 500 = 1 is odd, so the cursor is hidden; `nextChange` then
    // gives 1000 ms, or the idle cutoff if sooner.
    return blinking(now) && ((now - phaseStart_) / interval) % 2 == 1;
}

std::optional<CursorBlink::Clock::time_point> CursorBlink::nextChange(Clock::time_point now) const {
    if (!blinking(now)) return std::nullopt;
    const auto phases = (now - phaseStart_) / interval;
    return std::min(phaseStart_ + (phases + 1) * interval, lastActivity_ + idleLimit);
}

}  // namespace TermView
