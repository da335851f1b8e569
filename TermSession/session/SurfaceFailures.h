// The failures a session reports to its view from background threads, as a set of flags.
#pragma once

#include <cstdint>

namespace TermSession {

struct SurfaceFailures {
    std::uint8_t rawValue = 0;

    static constexpr SurfaceFailures inputRejected() { return {1}; }
    static constexpr SurfaceFailures exitObservationFailed() { return {2}; }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(SurfaceFailures other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isSubset(SurfaceFailures of) const { return of.contains(*this); }
    constexpr SurfaceFailures unite(SurfaceFailures other) const {
        return {static_cast<std::uint8_t>(rawValue | other.rawValue)};
    }
    constexpr SurfaceFailures intersect(SurfaceFailures other) const {
        return {static_cast<std::uint8_t>(rawValue & other.rawValue)};
    }
    constexpr void insert(SurfaceFailures other) { rawValue |= other.rawValue; }
    constexpr void remove(SurfaceFailures other) {
        rawValue = static_cast<std::uint8_t>(rawValue & ~other.rawValue);
    }

    friend constexpr bool operator==(SurfaceFailures, SurfaceFailures) = default;
};

}  // namespace TermSession
