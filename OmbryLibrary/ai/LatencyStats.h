// The response times of the local model, in seconds, in the order recorded, for the median the
// model panel shows. Every sample is kept for the life of the process (8 bytes each).
#pragma once

#include <optional>
#include <vector>

namespace OmbryLibrary {

struct LatencyStats {
    std::vector<double> samples;

    // Appends a finite duration that is not negative (zero and negative zero count); anything
    // else is ignored.
    void record(double seconds);
    // The sample at rank round((count - 1) * p / 100) (halves away from zero), clamped to the
    // samples, of the samples sorted ascending; nothing without samples or for a p that is not a
    // number.
    std::optional<double> percentile(double p) const;

    friend bool operator==(const LatencyStats&, const LatencyStats&) = default;
};

}  // namespace OmbryLibrary
