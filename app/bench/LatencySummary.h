// Percentile texts of the history and prediction benchmarks over durations in seconds.
#pragma once

#include <string>
#include <vector>

namespace Ombry::LatencySummary {

// "p50 … ms · p90 … ms · p99 … ms · max … ms (n=…)": percentile p is the sorted element at
// min(n - 1, floor(n p)). Needs at least one sample.
std::string percentiles(std::vector<double> seconds);
// The sorted element at min(n - 1, floor(0.99 n)), in milliseconds. Needs at least one sample.
double p99Milliseconds(std::vector<double> seconds);

}  // namespace Ombry::LatencySummary
