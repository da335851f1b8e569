// A pane's program's end.
#include "TermMux/workspace/PaneExit.h"

#include <sys/wait.h>

namespace TermMux {

int PaneExit::code(std::int32_t waitStatus) {
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

}  // namespace TermMux
