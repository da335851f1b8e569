// The benchmarks' reproducible random numbers: SplitMix64 with the standard increment and
// two-multiplier mixing step.
#pragma once

#include <cstdint>

namespace Ombry {

struct SplitMix64 {
    std::uint64_t state;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
        return mixed ^ (mixed >> 31);
    }
    // A uniform fraction in [0, 1): the top 53 bits of a draw.
    double nextFraction() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // A draw mod k (k > 0).
    std::uint64_t below(std::uint64_t k) { return next() % k; }
};

}  // namespace Ombry
