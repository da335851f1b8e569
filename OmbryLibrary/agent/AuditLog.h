// The durable, size-bounded record of what coding agents did through the agent bridge and what
// the user decided: one compact JSON object per line in "agents.jsonl" under the data folder's
// "Audit", rotated once to "agents.jsonl.1" when a line would take the file past its limit. The
// contract shared with the command-line tool: appends never report a failure, reads never fail.
//
// Invariants: the folder is made 0700 and the log files are 0600; a symbolic link at the log's
// path is never written through; a line is written with one call on a descriptor in append mode,
// so lines of several processes stay whole. One lock serialises the writes and reads of the
// process; it is never held while encoding or decoding.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Locked.h"

namespace OmbryLibrary {

class AuditLog final {
  public:
    struct Record {
        enum class Kind {
            mcpCall,
            approvalRequested,
            approved,
            denied,
            expired,
            executed,
            agentEvent,
            hookInstalled,
            hookRemoved,
            tokenRevoked,
        };
        static constexpr std::array allKinds = {
            Kind::mcpCall,     Kind::approvalRequested, Kind::approved,   Kind::denied,
            Kind::expired,     Kind::executed,          Kind::agentEvent, Kind::hookInstalled,
            Kind::hookRemoved, Kind::tokenRevoked};

        std::chrono::system_clock::time_point time;
        Kind kind = Kind::mcpCall;
        std::string actor;
        std::optional<std::string> pane;
        std::optional<std::string> tool;
        std::optional<std::string> command;
        std::optional<std::string> risk;
        std::optional<std::string> origin;
        std::optional<std::string> detail;
        std::optional<std::int64_t> durationMS;
        std::optional<std::int64_t> bytes;

        friend bool operator==(const Record&, const Record&) = default;

        static std::string_view rawValue(Kind kind);
        static std::optional<Kind> kindWithRawValue(std::string_view raw);
    };

    // The smallest rotation threshold; a smaller one is raised to it.
    static constexpr std::int64_t minimumBytes = 1024;
    // The shared log's threshold: five million bytes.
    static constexpr std::int64_t sharedMaximumBytes = 5'000'000;
    // The masked texts keep at most this many characters (grapheme clusters), with no marker.
    static constexpr std::int64_t maximumTextCharacters = 2000;

    // The process-wide log at defaultURL, made on first use.
    static AuditLog& shared();
    // The data folder's "Audit/agents.jsonl", computed once.
    static const std::filesystem::path& defaultURL();

    AuditLog(std::filesystem::path url, std::int64_t maximumBytes);
    AuditLog(const AuditLog&) = delete;
    AuditLog& operator=(const AuditLog&) = delete;

    const std::filesystem::path& url() const { return url_; }
    std::int64_t maximumBytes() const { return maximumBytes_; }
    // The one rotated generation: the log's path with ".1" added.
    std::filesystem::path rotatedURL() const;

    // Masks the record's free texts and appends its line; every failure is silent.
    void append(const Record& record);
    // Up to limit records, newest first: the current file from its end, then the rotated one.
    // Lines that do not decode are skipped; a limit of 0 or less gives none.
    std::vector<Record> recent(std::int64_t limit);

    // The record as written: actor, tool, command and detail masked and cut.
    static Record masked(const Record& record);
    // The record's JSON line without its line feed: sorted keys, "/" unescaped, absent members
    // left out. None when a text is not valid UTF-8.
    static std::optional<std::string> encodedLine(const Record& record);
    // The record a line holds; none unless every member has its type and the time has the
    // line's own form ("2026-12-18T07:47:39Z").
    static std::optional<Record> decodedLine(std::string_view line);

  private:
    void write(std::string_view line);
    std::optional<std::string> readWhole(const std::filesystem::path& file);

    const std::filesystem::path url_;
    const std::int64_t maximumBytes_;
    OmbryCommon::Locked<> lock_;
};

}  // namespace OmbryLibrary
