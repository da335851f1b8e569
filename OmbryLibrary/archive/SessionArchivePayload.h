// The record of one session archive: when and where it was captured, its title, a block of
// terminal state whose meaning engineBuild names, and a plain-text fallback. A plain value; the
// codec checks the field limits, not the record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OmbryLibrary {

struct SessionArchivePayload {
    // Seconds since 2001-01-01 00:00:00 UTC.
    double capturedAt = 0;
    // What terminalState holds ("ombry-text-v1", or a layout tag); never empty.
    std::string engineBuild;
    std::string title;
    // Absent, or a non-empty folder path.
    std::optional<std::string> directory;
    std::vector<std::uint8_t> terminalState;
    std::string fallbackText;

    // All six fields equal: the strings under canonical equivalence, the dates exactly (a
    // not-a-number date equals nothing), the terminal state byte for byte.
    friend bool operator==(const SessionArchivePayload& a, const SessionArchivePayload& b);
};

}  // namespace OmbryLibrary
