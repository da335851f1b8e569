/*
 * Holds the reported version in one atomic word, which gates read and an Override swaps for a
 * while.
 */
#include "platform/foundation_models/SystemVersion.h"

#include <atomic>

namespace OmbryFoundationModels {

namespace {

// Packed in one word so that a gate read anywhere sees one whole version.
std::uint64_t packed(OperatingSystemVersion version) {
    // Each part gets 16 bits, so 27.1.2 becomes 0x001B00010002. Going through uint16_t keeps a
    // negative part from spreading into its neighbours.
    return (std::uint64_t(std::uint16_t(version.major)) << 32) |
           (std::uint64_t(std::uint16_t(version.minor)) << 16) | std::uint16_t(version.patch);
}

OperatingSystemVersion unpacked(std::uint64_t word) {
    return {std::int16_t(word >> 32), std::int16_t(word >> 16), std::int16_t(word)};
}

std::atomic<std::uint64_t>& stored() {
    static std::atomic<std::uint64_t> version{packed(SystemVersion::defaultVersion)};
    return version;
}

}  // namespace

OperatingSystemVersion SystemVersion::current() {
    return unpacked(stored().load());
}

bool SystemVersion::isAtLeast(std::int32_t major, std::int32_t minor, std::int32_t patch) {
    return current() >= OperatingSystemVersion{major, minor, patch};
}

// The exchange reads and replaces in one step. Nested overrides must end in reverse order, or an
// older version comes back too late.
SystemVersion::Override::Override(OperatingSystemVersion version)
    : previous_(unpacked(stored().exchange(packed(version)))) {}

SystemVersion::Override::~Override() {
    stored().store(packed(previous_));
}

}  // namespace OmbryFoundationModels
