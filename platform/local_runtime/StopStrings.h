// Where generated text must be cut for its stop strings.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryLocalLM {

// The earliest position at which one of the stop strings starts, or npos; empty stops are ignored.
inline std::size_t firstStopPosition(std::string_view text, const std::vector<std::string>& stops) {
    auto earliest = std::string_view::npos;
    for (const auto& stop : stops) {
        if (!stop.empty()) earliest = std::min(earliest, text.find(stop));
    }
    return earliest;
}

}  // namespace OmbryLocalLM
