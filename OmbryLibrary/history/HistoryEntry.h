// One command of the history: the command line with the context it ran in and how it ended,
// and its JSON form (the sealed payload of the history database).
// Invariants: startedAt counts seconds from 2001-01-01 UTC; the 1970-based value is
// startedAt + unixEpochOffset computed in double, so a JSON round trip gives the same bits.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace OmbryLibrary {

struct HistoryEntry {
    enum class Source : std::uint8_t { ombry, zsh, bash, fish };

    // Seconds from 1970-01-01 to 2001-01-01 UTC.
    static constexpr double unixEpochOffset = 978'307'200.0;

    std::string command;
    std::optional<std::string> cwd;
    std::optional<std::string> repoRoot;
    std::optional<std::string> gitBranch;
    std::optional<std::int32_t> exitCode;
    std::optional<double> duration;
    double startedAt = 0;  // seconds since 2001-01-01 UTC
    std::optional<std::string> session;
    std::optional<std::string> host;
    Source source = Source::ombry;

    double startedAtUnix() const { return startedAt + unixEpochOffset; }
    static double fromUnix(double seconds) { return seconds - unixEpochOffset; }

    // Field by field; texts compare canonically (NFC), a NaN duration equals nothing.
    friend bool operator==(const HistoryEntry& left, const HistoryEntry& right);
};

const char* rawValue(HistoryEntry::Source source);
std::optional<HistoryEntry::Source> historySource(std::string_view rawValue);

// Texts equal under canonical equivalence.
bool canonicallyEqual(std::string_view left, std::string_view right);

// The JSON form failed: a non-finite number to write, or a member missing or of the wrong type.
class HistoryCodingError final : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Compact JSON, members in declaration order, absent fields left out, numbers in their shortest
// round-trip form. Throws HistoryCodingError for a non-finite duration or start.
std::string encodeHistoryEntry(const HistoryEntry& entry);
// Members in any order, unknown ones ignored, null optionals absent. Throws HistoryCodingError.
HistoryEntry decodeHistoryEntry(std::string_view json);

}  // namespace OmbryLibrary
