// The hop that carries a native tmux attachment's work to the main thread: the application's
// event loop.
#pragma once

#include "TermMux/tmux/TmuxNativeAttachmentCoordinator.h"

namespace Ombry {

TermMux::TmuxNativeAttachmentCoordinator::MainHop tmuxMainThreadHop();

}  // namespace Ombry
