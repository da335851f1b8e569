// A pane's program's end.
#include "TermMux/workspace/PaneExit.h"

#include <sys/wait.h>

namespace TermMux {

int PaneExit::code(std::int32_t waitStatus) {
    // Tested first because WEXITSTATUS is meaningful only after a normal exit; SIGKILL (9) gives
    // 137, so a killed program never yields 0.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

PaneExit PaneExit::decide(std::int32_t waitStatus, double elapsedSeconds, const Takers& takers) {
    PaneExit exit{code(waitStatus), elapsedSeconds, Outcome::banner};
    // An empty taker is skipped, since calling it would throw; once one answers true, nothing
    // after it is asked.
    if (takers.editorSplit && takers.editorSplit(exit.exitCode))
        exit.outcome = Outcome::editorSplitCompleted;
    else if (takers.reconnect && takers.reconnect(exit.exitCode, elapsedSeconds))
        exit.outcome = Outcome::reconnecting;
    else if (closesPane(exit.exitCode, elapsedSeconds))
        exit.outcome = Outcome::close;
    return exit;
}

}  // namespace TermMux
