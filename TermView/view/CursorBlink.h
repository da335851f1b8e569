// When a pane's blinking cursor is in its off phase. The cursor blinks while the program asks for
// a blinking cursor and the pane has the keyboard: shown for one interval, hidden for the next.
// After `idleLimit` without input or output it stays shown and asks for no more frames, so an
// idle pane costs nothing; output lets it blink again in the phase it had, input starts the
// phase over with the cursor shown. The caller hands in the time (the view's clock), so the
// model runs on any clock.
#pragma once

#include <chrono>
#include <optional>

namespace TermView {

class CursorBlink {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds interval{500};
    static constexpr std::chrono::seconds idleLimit{10};

    // Whether the frames show a cursor that asks to blink.
    void setRequested(bool requested, Clock::time_point now);
    void setFocused(bool focused, Clock::time_point now);
    void noteInput(Clock::time_point now);
    void noteOutput(Clock::time_point now);

    bool focused() const { return focused_; }
    // Asked for, focused and not idle at `now`.
    bool blinking(Clock::time_point now) const;
    // In the off phase at `now` (never while not blinking).
    bool off(Clock::time_point now) const;
    // The next moment `off` or `blinking` changes; none while it does not blink.
    std::optional<Clock::time_point> nextChange(Clock::time_point now) const;

  private:
    bool requested_ = false;
    bool focused_ = true;
    Clock::time_point phaseStart_{};
    Clock::time_point lastActivity_{};
};

}  // namespace TermView
