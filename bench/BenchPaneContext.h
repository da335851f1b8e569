// What a benchmark's pane session launches with: bash with a plain prompt, in /tmp.
#pragma once

#include "TermMux/launch/PaneLaunch.h"

namespace OmbryBench {

inline TermMux::PaneLaunchContext benchPaneContext() {
    TermMux::PaneLaunchContext context;
    context.applicationEnvironment = {{"PATH", "/usr/bin:/bin"}, {"HOME", "/tmp"}, {"PS1", "$ "}};
    context.loginShell = "/bin/bash";
    context.homeFolder = "/tmp";
    return context;
}

}  // namespace OmbryBench
