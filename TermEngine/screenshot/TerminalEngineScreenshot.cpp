// Screenshot mode's part in the fold view: the row plan, the validity of what a frame shows, and
// the rows that excluded outputs take out of views and captures.
#include "engine/TerminalEngine.h"

namespace TermEngine {

std::optional<RowPlan> TerminalEngine::screenshotRowPlan() {
    return foldRowPlan();
}

bool TerminalEngine::screenshotStateMatters() const {
    return folds_.screenshot.active;
}

bool TerminalEngine::screenRowVisibleThroughExclusions(const TesseltGridRef&) const {
    return true;
}

bool TerminalEngine::outputRowsMasked(std::int64_t, std::int64_t) const {
    return false;
}

std::vector<std::string> TerminalEngine::screenshotCommandLines(std::int64_t, std::uint16_t) {
    return {};
}

}  // namespace TermEngine
