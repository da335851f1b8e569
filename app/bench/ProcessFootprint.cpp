// Reading the footprint.
#include "app/bench/ProcessFootprint.h"

#include <malloc.h>

#include <QEventLoop>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "app/bench/BenchMode.h"

namespace Ombry::ProcessFootprint {

// Adds up two fields of the process's own memory report, and settled() repeats that reading until
// it stops moving. settled() blocks its caller but runs a nested event loop, so other Qt events
// are handled in the meantime.
double mebibytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    if (!rollup) return 0;
    double kibibytes = 0;
    bool found = false;
    for (std::string line; std::getline(rollup, line);) {
        std::istringstream fields(line);
        std::string name;
        double value = 0;
        // The heading line has no number as its second field and is skipped here.
        if (!(fields >> name >> value)) continue;
        if (name == "Private_Dirty:" || name == "Swap:") {
            kibibytes += value;
            found = true;
        }
    }
    return found ? kibibytes / 1024 : 0;
}

double settled() {
    constexpr double settleLimit = 3;
    constexpr int passMilliseconds = 150;
    constexpr double stableMiB = 0.25;
    const double deadline = BenchMode::now() + settleLimit;
    // No reading is within 0.25 of -1, so the first pass cannot count as settled.
    double previous = -1;
    for (;;) {
        if (auto* context = QOpenGLContext::currentContext()) context->functions()->glFinish();
        QEventLoop loop;
        QTimer::singleShot(passMilliseconds, &loop, &QEventLoop::quit);
        loop.exec();
        ::malloc_trim(0);
        const double reading = mebibytes();
        // The deadline is tested after a pass, so the call can last somewhat longer than the
        // limit.
        if (std::fabs(reading - previous) < stableMiB || BenchMode::now() >= deadline)
            return reading;
        previous = reading;
    }
}

}  // namespace Ombry::ProcessFootprint
