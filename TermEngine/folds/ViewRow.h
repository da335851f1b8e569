#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "TermEngine/folds/CommandBlock.h"

namespace TermEngine {

// One row of what a pane shows while the fold view is in effect: a screen row as it is, the
// summary of a folded block, a line of a replaced command area, or an empty row.
struct ViewRow {
    enum class Kind { row, summary, command, blank };

    Kind kind = Kind::blank;
    // row: the screen row; summary and command: the block's prompt row.
    std::int64_t first = 0;
    // summary: the output line count; command: the line index.
    std::int64_t second = 0;

    static ViewRow screen(std::int64_t row) { return {Kind::row, row, 0}; }
    static ViewRow summary(std::int64_t promptRow, std::int64_t lines) {
        return {Kind::summary, promptRow, lines};
    }
    static ViewRow command(std::int64_t promptRow, std::int64_t line) {
        return {Kind::command, promptRow, line};
    }
    static ViewRow empty() { return {}; }

    friend bool operator==(const ViewRow&, const ViewRow&) = default;
};

// How screen rows become view rows. Outside screenshot mode only the folded summaries are set.
struct RowPlan {
    // A block's command area shown as replacement lines.
    struct ReplacedCommand {
        CommandBlock block;
        std::int64_t lines = 0;
    };
    // Half-open screen-row ranges left out of the view.
    std::vector<std::pair<std::int64_t, std::int64_t>> excludedRanges;
    // Last row of a hidden stretch -> its first row.
    std::map<std::int64_t, std::int64_t> hiddenStretches;
    // outputEnd -> the folded block shown as one summary row.
    std::map<std::int64_t, CommandBlock> foldedSummaries;
    // outputStart - 1 -> the replaced command area.
    std::map<std::int64_t, ReplacedCommand> replacedCommands;
};

}  // namespace TermEngine
