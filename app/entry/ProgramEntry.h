// The program's entry: refuses an invalid QA profile (status 64), answers --help and --version
// (status 0) and refuses an unknown switch with the usage (status 2), all without a window;
// offers the command line to the benchmark mode, then the snapshot mode (either ends the
// process), and otherwise runs the application with its delegate.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/entry/AppServices.h"

namespace Ombry {

struct CommandLineModes {
    // Each answers the exit status when it handled the command line, none when it declined.
    // The benchmark mode's own status becomes the exit status; the snapshot mode exits with 0.
    std::function<std::optional<int>(const std::vector<std::string>&)> benchmark;
    std::function<bool(const std::vector<std::string>&)> snapshot;
};

// The entry's decision before any interface exists: the exit status, or none to run the
// application. Writes the refusal line to standard error for an invalid profile, the usage or
// the version to standard output when asked, and an unknown switch's sentence and the usage to
// standard error.
std::optional<int> decideEntry(const std::vector<std::string>& arguments,
                               const CommandLineModes& modes);

// The whole entry: decideEntry, then the application's event loop.
int runProgram(int argc, char** argv, const CommandLineModes& modes,
               std::function<std::unique_ptr<AppServices>()> makeServices);

}  // namespace Ombry
