// What a pane does when its program ends. An editor split waiting for the program takes the end
// first, then a scheduled reconnection of a remote pane; otherwise a program that ran longer
// than a few seconds and exited with 0 closes its pane, and any other end (an error, a signal, a
// quick exit) keeps the pane with the exit banner, so the user sees what happened.
#pragma once

#include <cstdint>
#include <functional>

namespace TermMux {

struct PaneExit {
    enum class Outcome { close, banner, editorSplitCompleted, reconnecting };
    // What may take the end before the rule above; each answers whether it took it (empty: no).
    struct Takers {
        std::function<bool(int code)> editorSplit;
        std::function<bool(int code, double elapsedSeconds)> reconnect;
    };

    static constexpr double quickExitSeconds = 3.0;
    // The exit code of a wait status: 128 + the signal for a killed program, else its status.
    static int code(std::int32_t waitStatus);
    static bool closesPane(int code, double elapsedSeconds) {
        return code == 0 && elapsedSeconds > quickExitSeconds;
    }
    // Asks the takers in their order, then applies the rule.
    static PaneExit decide(std::int32_t waitStatus, double elapsedSeconds, const Takers& takers);

    int exitCode = 0;
    double elapsedSeconds = 0;
    Outcome outcome = Outcome::banner;
};

}  // namespace TermMux
