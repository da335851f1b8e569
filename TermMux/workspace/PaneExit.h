// What a pane does when its program ends: a program that ran longer than a few seconds and
// exited with 0 closes its pane; any other end (an error, a signal, a quick exit) keeps the pane
// with the exit banner, so the user sees what happened.
#pragma once

#include <cstdint>

namespace TermMux {

struct PaneExit {
    static constexpr double quickExitSeconds = 3.0;
    // The exit code of a wait status: 128 + the signal for a killed program, else its status.
    static int code(std::int32_t waitStatus);
    static bool closesPane(int code, double elapsedSeconds) {
        return code == 0 && elapsedSeconds > quickExitSeconds;
    }
};

}  // namespace TermMux
