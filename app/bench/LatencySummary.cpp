// Sorted-sample percentiles.
#include "app/bench/LatencySummary.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace Ombry::LatencySummary {
namespace {

// Picks a percentile from samples already sorted in ascending order and converts seconds to
// milliseconds; the public functions sort their own copy first.
double at(const std::vector<double>& sorted, double fraction) {
    const auto n = sorted.size();
    const auto index = static_cast<std::size_t>(std::floor(static_cast<double>(n) * fraction));
    return sorted[std::min(n - 1, index)] * 1000;
}

}  // namespace

std::string percentiles(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    // Nothing is interpolated: with four samples p50 is the third smallest, and with ten samples
    // p99 is already the maximum.
    return fmt::format("p50 {:.4f} ms · p90 {:.4f} ms · p99 {:.4f} ms · max {:.4f} ms (n={})",
                       at(seconds, 0.5), at(seconds, 0.9), at(seconds, 0.99), seconds.back() * 1000,
                       seconds.size());
}

double p99Milliseconds(std::vector<double> seconds) {
    std::sort(seconds.begin(), seconds.end());
    return at(seconds, 0.99);
}

}  // namespace Ombry::LatencySummary
