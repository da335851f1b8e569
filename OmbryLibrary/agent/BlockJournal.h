// The in-memory journal of each pane's most recent finished command blocks, shared with the
// command-line tool: number, command line, folder, exit status, times and a bounded copy of the
// output. Never touches the disk; a block is a JSON value.
//
// Invariants: a pane keeps at most blocksPerPane blocks, oldest first; a block's output holds at
// most maximumOutputBytes bytes of the command's output plus the 33-byte dropped-output marker;
// a pane's numbers start at 1 and keep rising until the pane is forgotten. One lock guards both
// maps and is never held while an output is trimmed.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/Locked.h"

namespace OmbryLibrary {

class BlockJournal final {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    struct Block {
        std::int64_t index = 0;
        std::string command;
        std::optional<std::string> directory;
        std::optional<std::int32_t> exitCode;
        TimePoint started;
        std::optional<TimePoint> finished;
        std::string output;

        // Seconds from start to finish; none while the block has no finish time.
        std::optional<double> duration() const;

        // "index", "command", "started", "output" always; the optional members when present.
        // Times are whole nanoseconds since 1970.
        nlohmann::json json() const;
        // None when a required member is missing or any member has the wrong type.
        static std::optional<Block> fromJSON(const nlohmann::json& value);

        friend bool operator==(const Block&, const Block&) = default;
    };

    // "[… earlier output dropped …]" and a line feed: 33 bytes.
    static constexpr std::string_view droppedOutputMarker =
        "[\u2026 earlier output dropped \u2026]\n";
    static constexpr std::int64_t minimumBlocksPerPane = 1;
    static constexpr std::int64_t minimumOutputBytes = 256;
    static constexpr std::int64_t sharedBlocksPerPane = 50;
    static constexpr std::int64_t sharedOutputBytes = 131'072;

    // The process-wide journal: 50 blocks per pane, 128 KiB of output per block.
    static BlockJournal& shared();

    // Limits below the minimums are raised to them.
    BlockJournal(std::int64_t blocksPerPane, std::int64_t maximumOutputBytes);
    BlockJournal(const BlockJournal&) = delete;
    BlockJournal& operator=(const BlockJournal&) = delete;

    std::int64_t blocksPerPane() const { return blocksPerPane_; }
    std::int64_t maximumOutputBytes() const { return maximumOutputBytes_; }

    void record(const std::string& pane, std::string command, std::optional<std::string> directory,
                std::optional<std::int32_t> exitCode, TimePoint started,
                std::optional<TimePoint> finished, std::string_view output);
    // A copy of the pane's blocks, oldest first; empty for a pane never recorded or forgotten.
    std::vector<Block> blocks(const std::string& pane);
    // Drops the pane's blocks and its numbering.
    void forget(const std::string& pane);
    void removeAll();

    // The output as stored: unchanged when it fits, else the marker and the kept tail without
    // its first, partial line.
    static std::string trimmedOutput(std::string_view output, std::int64_t maximumOutputBytes);

  private:
    struct State {
        std::map<std::string, std::vector<Block>> panes;
        std::map<std::string, std::int64_t> counters;
    };

    const std::int64_t blocksPerPane_;
    const std::int64_t maximumOutputBytes_;
    OmbryCommon::Locked<State> state_;
};

}  // namespace OmbryLibrary
