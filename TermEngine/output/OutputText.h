#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "TermEngine/core/EngineCore.h"
#include "TermEngine/exclusions/OutputExclusions.h"
#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {

// Terminal text handed out of the pane: the output of a command (under a cell, or the last one),
// the scan of the last output for secrets, and the plain text of a selection. Each refuses while
// excluded outputs cannot be resolved or are touched.
//
// Invariants: each public operation takes the core lock once; the lock-held section requires the
// caller to hold it.
class OutputText final {
  public:
    OutputText(EngineCore& core, CommandFolds& folds, OutputExclusions& exclusions)
        : core_(core), folds_(folds), exclusions_(exclusions) {}
    OutputText(const OutputText&) = delete;
    OutputText& operator=(const OutputText&) = delete;

    // The output of the command whose output holds the cell.
    std::optional<std::string> commandOutput(std::int64_t column, std::int64_t viewRow);
    // The last finished command's output, when its typed command is exactly `command`.
    std::optional<std::string> lastCommandOutput(std::string_view command);
    // Whether the last finished command's output shows a secret; `condition` runs first, under
    // the same lock.
    bool lastOutputContainsSecret(const std::function<bool()>& condition);

    // ---- Lock held ----
    // The selection's text; absent when it touches excluded output, exclusions cannot be
    // resolved, or it holds no text.
    std::optional<std::string> selectionText(const TesseltSelection& selection);

  private:
    // Screen rows of the last finished command's output, and the command typed for it.
    struct LastOutput {
        std::int64_t first = 0;
        std::int64_t last = -1;
        std::string command;
    };
    // ---- Lock held ----
    // The output of a command that cleared the screen, when it is the last finished one: from
    // the first written row after the clear to the row before the current prompt (first > last
    // when it wrote nothing). Absent when no such command is the last.
    std::optional<LastOutput> clearedLastOutput();

    EngineCore& core_;
    CommandFolds& folds_;
    OutputExclusions& exclusions_;
};

}  // namespace TermEngine
