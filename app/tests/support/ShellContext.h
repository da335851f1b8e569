// The launch context of a test pane's shell: a home folder of the test's own, a plain PATH and a
// UTF-8 locale. The shell keeps no history file: a shell that is hung up saves its history while
// the test removes its home, and the folder would be left behind.
#pragma once

#include <string>

#include "TermMux/launch/PaneLaunch.h"

namespace Ombry::Testing {

inline TermMux::PaneLaunchContext shellContext(const std::string& home,
                                               const std::string& shell = "/bin/bash",
                                               bool integration = true) {
    TermMux::PaneLaunchContext context;
    context.applicationEnvironment = {
        {"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"LANG", "C.UTF-8"}, {"HISTFILE", ""}};
    context.loginShell = shell;
    context.homeFolder = home;
    context.shellIntegrationDefault = integration;
    return context;
}

}  // namespace Ombry::Testing
