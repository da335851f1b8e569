#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TermEngine/folds/CommandBlock.h"
#include "TermEngine/folds/ViewRow.h"
#include "TermEngine/scanner/ScreenClearScanner.h"
#include "TermEngine/tracking/CommandOutcome.h"

namespace TermEngine {

// Per-engine state of command blocks, folds, screen clears and command tracking; touched only
// under the core lock. Replaced by a fresh one on every resize.
struct FoldState {
    // Full-screen clears remembered at most.
    static constexpr std::size_t kClearRowLimit = 64;
    // Finished commands waiting for their block at most.
    static constexpr std::size_t kFinishedLimit = 16;

    std::set<std::int64_t> folded;
    std::int64_t scrollFromBottom = 0;
    // The view rows of the last frame drawn through the fold view.
    std::vector<ViewRow> visible;
    std::vector<CommandBlock> blocks;
    std::int64_t scannedRows = 0;
    bool dirty = true;
    std::int64_t promptEvents = 0;
    std::int64_t scannedPromptEvents = -1;
    std::int64_t anchorRow = 0;
    std::map<std::int64_t, std::string> commandText;
    std::vector<std::int64_t> clearRows;
    ScreenClearScanner clearScanner;
    std::map<std::int64_t, CommandOutcome> outcomes;
    std::optional<RunningCommand> running;
    // The command that cleared the primary screen while it ran, and the top row the clear left:
    // its output is what it wrote from there to the next prompt. Gone when a command starts.
    struct ClearedOutput {
        std::string command;
        std::int64_t top = 0;
        friend bool operator==(const ClearedOutput&, const ClearedOutput&) = default;
    };
    std::optional<ClearedOutput> clearedOutput;
    std::vector<FinishedCommand> finished;
    std::int64_t commandStarts = 0;
    // (prompt row, command-start count) of a block whose fold decision waits for a next command.
    std::optional<std::pair<std::int64_t, std::int64_t>> pendingAutoFold;

    friend bool operator==(const FoldState&, const FoldState&) = default;
};

}  // namespace TermEngine
