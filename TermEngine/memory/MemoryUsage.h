#pragma once

#include <cstdint>

namespace TermEngine {

// Page memory of one terminal, each count summed over the primary and the alternate screen.
struct MemoryUsage {
    bool compressionSupported = false;
    std::int64_t residentBytes = 0;
    std::int64_t virtualBytes = 0;
    std::int64_t pages = 0;
    std::int64_t compressedPages = 0;
    std::int64_t compressedBytes = 0;
    std::int64_t imageBytes = 0;

    friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;
};

}  // namespace TermEngine
