// A spawner of real /bin/sh programs for the tab model's tests: each spawn runs the next program
// line it was given (else one that waits for its exit code), in a pane named after the
// request's folder; it refuses once told to.
#pragma once

#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TermMux/tests/workspace/ProgramPaneSession.h"
#include "TermMux/workspace/PaneSpawner.h"

namespace TermMux::Testing {

struct LineSpawner final : PaneSpawner {
    std::deque<std::string> lines;
    std::vector<PaneLaunchRequest> requests;
    bool refuses = false;
    std::shared_ptr<WorkspacePane> spawn(const PaneLaunchRequest& request) override {
        if (refuses) throw std::runtime_error("This pane cannot be opened.");
        requests.push_back(request);
        std::string line = waitsForExitCode;
        if (!lines.empty()) {
            line = lines.front();
            lines.pop_front();
        }
        return programPane(request.directory.value_or("unnamed"), line);
    }
};

}  // namespace TermMux::Testing
