// The synthetic command history of the history and prediction benchmarks: distinct command lines
// drawn from a fixed table of tools, used with Zipf-like frequencies in 300 project folders, all
// from SplitMix64 so every run sees the same data (only the start times follow the clock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OmbryLibrary/history/HistoryEntry.h"
#include "app/bench/SplitMix64.h"

namespace Ombry::SampleHistory {

// count distinct lines (none below 1), drawing from the caller's generator.
std::vector<std::string> commands(std::int64_t count, SplitMix64& generator);
// "/Users/me/dev/project<j mod 40>/" and the subfolder j mod 4 of (none), src, tests, docs.
std::string directory(std::int64_t index);
// entries entries over `distinct` commands, oldest first, one minute apart ending a minute
// before nowUnix (seconds since 1970).
std::vector<OmbryLibrary::HistoryEntry> history(std::int64_t entries, std::int64_t distinct,
                                                std::uint64_t seed, double nowUnix);

}  // namespace Ombry::SampleHistory
