#include "OmbryLibrary/ai/LatencyStats.h"

#include <algorithm>
#include <cmath>

namespace OmbryLibrary {

void LatencyStats::record(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0) samples.push_back(seconds);
}

std::optional<double> LatencyStats::percentile(double p) const {
    if (samples.empty() || std::isnan(p)) return std::nullopt;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.size() == 1) return sorted.front();  // for every p, an infinite one included
    const double last = static_cast<double>(sorted.size() - 1);
    // Clamped before the conversion, so an infinite or huge p stays a valid index.
    const double rank = std::clamp(std::round(last * p / 100), 0.0, last);
    return sorted[static_cast<std::size_t>(rank)];
}

}  // namespace OmbryLibrary
