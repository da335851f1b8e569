// A pane described for its user actions: which contexts hold (local or SSH, a selection, a
// ready prompt, and with the cell under the pointer a link or file path, a command's output and
// a failed last command) and the values of the placeholders.
#pragma once

#include <cstdint>
#include <optional>

#include "OmbryLibrary/config/ActionEnvironment.h"

namespace Ombry {

class PaneView;

struct PaneCell {
    std::int64_t row = 0;  // view row
    std::int64_t column = 0;
};

// No cell (the palette): link, path, block and error never hold.
OmbryLibrary::ActionEnvironment actionEnvironment(PaneView& pane,
                                                  std::optional<PaneCell> cell = std::nullopt);

}  // namespace Ombry
