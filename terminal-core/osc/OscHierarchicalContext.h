// OSC 3008: "start=" or "end=" with a context id and optional rest. Validated here; nothing
// acts on it.
#pragma once

#include <optional>

#include "base/CoreLog.h"
#include "osc/OscCollected.h"
#include "osc/OscCommand.h"

namespace zaririrovi {

inline constexpr std::size_t kHierarchicalContextMaxId = 64;

std::optional<osc::HierarchicalContext> parseHierarchicalContext(std::string_view payload);

}  // namespace zaririrovi
