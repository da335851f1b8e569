// The remote connector as the application's root makes it, for a test: over the terminal
// windows' open panes and their pane opening (which hands new windows to no registry), with the
// tests' tab services' remote bootstrap, asking the machine through the seams it is given.
#pragma once

#include "app/remote/RemoteConnector.h"
#include "app/tests/support/TestWorkspace.h"
#include "app/window/TerminalWindowOpening.h"
#include "app/window/TerminalWindowPanes.h"

namespace Ombry::Testing {

struct WindowRemoteConnector {
    explicit WindowRemoteConnector(RemoteConnector::Seams seams = {})
        : connector(panes, opening, Ombry::Testing::testTabServices().remoteBootstrap(),
                    std::move(seams)) {}

    TerminalWindowPanes panes{Ombry::Testing::testWorkspace()};
    TerminalWindowOpening opening{Ombry::Testing::testTabServices(),
                                  Ombry::Testing::testWorkspace()};
    RemoteConnector connector;
};

}  // namespace Ombry::Testing
