// One case of the present-path benchmark: one host drawing one grid, keystroke echo after
// keystroke echo, each frame requested only once the previous one is on screen. Per frame it
// times update() to the host's frameSwapped and update() to the moment a second X connection
// reads the echoed cell changed; over the measured frames it takes the process's CPU time (Mesa's
// rasteriser threads included, the polling thread left out), and the process's PSS afterwards.
#pragma once

#include <string>

#include "bench/present/CaseResult.h"
#include "bench/present/PresentHost.h"

namespace PresentBench {

struct CaseOptions {
    int warmupFrames = 60;
    int frames = 500;
    // The picture of each case's window goes here, named <host>-<grid>.png.
    std::string pictureFolder = "/tmp/present";
};

// Needs a QApplication on an X server whose screen holds the window. Throws std::runtime_error
// when the case cannot run.
CaseResult runCase(HostKind kind, Grid grid, const CaseOptions& options);

}  // namespace PresentBench
