// What a pane's paste path asks of features built elsewhere; each pane holds its own, filled in
// by whoever builds the pane. An empty hook answers as noted.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace Ombry {

class PaneView;

struct PasteHooks {
    // The production-host guard before a paste: false stops it (empty: allowed).
    std::function<bool(const std::string& text, PaneView& pane)> confirmProductionPaste;
    // The time pasted images are stamped and pruned with (empty: the system clock).
    std::function<std::chrono::system_clock::time_point()> now;
};

}  // namespace Ombry
