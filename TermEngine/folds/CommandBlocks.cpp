// Command blocks from the prompt marks on the screen: the lazy rescan, the re-anchoring of stored
// rows when scrollback is trimmed, the reset when the anchor is lost, and screen clears.
#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {
namespace {

// The packed row words of screen rows, when they can be read. A row just below the last one read
// is reached from its ref; any other is found from its point (rows of the active area, which each
// frame's rescan reads, from its top, not from the oldest scrollback page), so a scan of many
// rows after a flood searches the page list once rather than once a row.
class RowWords {
public:
    RowWords(TesseltTerminal terminal, std::int64_t totalRows, std::int64_t activeRows)
        : terminal_(terminal), totalRows_(totalRows), activeRows_(activeRows) {}

    std::optional<std::uint64_t> at(std::int64_t row) {
        const bool next = found_ && row == row_ + 1 && tesselt_grid_ref_down(&ref_, 1) == 0;
        if (!next && !(found_ && row == row_)) {
            const TesseltPoint point = nearScreenPoint(row, totalRows_, activeRows_);
            found_ = tesselt_terminal_grid_ref(terminal_, point, &ref_) == 0;
            if (!found_) return std::nullopt;
        }
        row_ = row;
        std::uint64_t word = 0;
        if (tesselt_grid_ref_row(&ref_, &word) != 0) return std::nullopt;
        return word;
    }

private:
    TesseltTerminal terminal_;
    std::int64_t totalRows_;
    std::int64_t activeRows_;
    TesseltGridRef ref_{};
    std::int64_t row_ = -1;
    bool found_ = false;
};

// An unreadable row word counts as no prompt and no continuation.
std::uint32_t promptValue(std::uint64_t word) {
    return rowWordField<std::uint32_t>(word, TESSELT_ROW_SEMANTIC_PROMPT).value_or(0);
}

bool continuesRow(std::uint64_t word) {
    return rowWordField<bool>(word, TESSELT_ROW_WRAP_CONTINUATION).value_or(false);
}

template <typename Map>
void keepKeys(Map& map, const std::set<std::int64_t>& keys) {
    std::erase_if(map, [&](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace

bool CommandFolds::foldViewActive() const {
    return (!state_.folded.empty() || exclusions_.state().active) &&
           !core_.alternateScreenActive() && !core_.mouseReportingActive();
}

void CommandFolds::rescanCommandBlocks() {
    if (core_.alternateScreenActive()) return;
    const std::int64_t total = core_.totalRows();
    if (!state_.dirty && total == state_.scannedRows) return;

    if (anchor_ && state_.scannedRows > 0) {
        TesseltPointCoordinate pin{};
        if (tesselt_tracked_pin_is_valid(anchor_.get()) &&
            tesselt_tracked_pin_point(anchor_.get(), TESSELT_POINT_SCREEN, &pin) == 0) {
            const std::int64_t shift = state_.anchorRow - static_cast<std::int64_t>(pin.y);
            if (shift != 0) shiftStoredRows(shift);
        } else {
            // The anchor, the last row scanned, was trimmed away, and every stored row with it
            // (output through a full scrollback between two frames). Without a prompt mark
            // since, the rows that came hold no prompt: only the active area is scanned, not the
            // whole scrollback a row at a time (each row found from the oldest page) under the
            // engine's lock.
            const bool promptsSince = state_.promptEvents != state_.scannedPromptEvents;
            resetFoldState();
            if (!promptsSince) {
                state_.scannedPromptEvents = state_.promptEvents;
                state_.scannedRows = total;
            }
        }
    }

    // Rows below the keep threshold keep their blocks; the scan starts at scanStart.
    const std::int64_t viewportRows = core_.viewportRowCount();
    std::int64_t keep = 0;
    std::int64_t scanStart = 0;
    if (state_.promptEvents == state_.scannedPromptEvents) {
        keep = std::max<std::int64_t>(0, std::min(state_.scannedRows, total - viewportRows));
        scanStart = std::max<std::int64_t>(0, total - viewportRows);
    } else {
        keep = scanStart =
            std::max<std::int64_t>(0, std::min(total, state_.scannedRows) - 2 * viewportRows);
        std::erase_if(state_.commandText, [&](const auto& entry) { return entry.first >= keep; });
    }

    std::vector<std::int64_t> prompts;
    for (const CommandBlock& block : state_.blocks) {
        if (block.promptRow < keep) prompts.push_back(block.promptRow);
    }
    RowWords words(core_.terminal(), total, viewportRows);
    for (std::int64_t row = scanStart; row < total; ++row) {
        const auto word = words.at(row);
        if (word && promptValue(*word) == 1 && !continuesRow(*word)) prompts.push_back(row);
    }

    std::vector<CommandBlock> blocks;
    blocks.reserve(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        const std::int64_t prompt = prompts[i];
        const std::int64_t next = i + 1 < prompts.size() ? prompts[i + 1] : total;
        std::optional<std::int64_t> outputStart;
        const CommandBlock* kept = blockWithPromptRow(prompt);
        if (kept != nullptr && kept->promptRow < keep && kept->outputStart < keep &&
            kept->outputStart <= next) {
            outputStart = kept->outputStart;
        }
        for (std::int64_t row = prompt + 1; !outputStart && row < next; ++row) {
            const auto word = words.at(row);
            if (!word || (promptValue(*word) == 0 && !continuesRow(*word))) outputStart = row;
        }
        const std::int64_t start = outputStart.value_or(next);
        blocks.push_back(CommandBlock{prompt, start, next - 1});
    }
    // The newest prompt's block is still open: it has no output yet.
    if (!blocks.empty()) blocks.back().outputEnd = blocks.back().outputStart - 1;

    state_.blocks = std::move(blocks);
    state_.scannedRows = total;
    state_.scannedPromptEvents = state_.promptEvents;
    state_.dirty = false;

    if (total - 1 >= 0) {
        const TesseltPoint last = nearScreenPoint(total - 1, total, viewportRows);
        const TesseltResult placed =
            !anchor_ ? tesselt_tracked_pin_new(core_.terminal(), last, anchor_.put())
                     : tesselt_tracked_pin_set(anchor_.get(), core_.terminal(), last);
        if (placed == 0) state_.anchorRow = total - 1;
    }

    std::set<std::int64_t> promptRows;
    for (const CommandBlock& block : state_.blocks) promptRows.insert(block.promptRow);
    if (!state_.folded.empty()) {
        std::erase_if(state_.folded, [&](std::int64_t row) { return !promptRows.contains(row); });
    }
    if (std::any_of(exclusions_.state().hidden.begin(), exclusions_.state().hidden.end(),
                    [&](const auto& entry) { return !promptRows.contains(entry.first); })) {
        exclusions_.state().reviewHiddenParts();
    }
    keepKeys(exclusions_.state().hidden, promptRows);
    keepKeys(state_.outcomes, promptRows);
}

void CommandFolds::shiftStoredRows(std::int64_t by) {
    // Rows under a hidden part discarded at the top: what screenshot mode hid must be reviewed.
    for (const auto& [promptRow, part] : exclusions_.state().hidden) {
        if (promptRow >= by) break;
        const CommandBlock* block = blockWithPromptRow(promptRow);
        const std::int64_t extent = block == nullptr ? by
                                    : part == ScreenshotHiddenPart::command
                                        ? block->outputStart - 1
                                        : std::max(block->outputStart - 1, block->outputEnd);
        if (block == nullptr || extent >= by) {
            exclusions_.state().reviewHiddenParts();
            break;
        }
    }
    std::vector<CommandBlock> blocks;
    for (const CommandBlock& block : state_.blocks) {
        if (block.promptRow - by < 0) continue;
        blocks.push_back({block.promptRow - by, block.outputStart - by, block.outputEnd - by});
    }
    state_.blocks = std::move(blocks);

    std::set<std::int64_t> folded;
    for (const std::int64_t row : state_.folded) {
        if (row - by >= 0) folded.insert(row - by);
    }
    state_.folded = std::move(folded);

    auto shiftKeys = [by](auto& map) {
        std::remove_reference_t<decltype(map)> shifted;
        for (auto& [row, value] : map) {
            if (row - by >= 0) shifted.emplace(row - by, std::move(value));
        }
        map = std::move(shifted);
    };
    shiftKeys(state_.commandText);
    shiftKeys(exclusions_.state().hidden);
    shiftKeys(state_.outcomes);

    std::erase_if(state_.finished, [by](FinishedCommand& entry) {
        entry.row -= by;
        return entry.row < 0;
    });
    if (state_.pendingAutoFold) {
        state_.pendingAutoFold->first -= by;
        if (state_.pendingAutoFold->first < 0) state_.pendingAutoFold.reset();
    }
    if (state_.running && state_.running->row) {
        const std::int64_t row = *state_.running->row - by;
        state_.running->row = row < 0 ? std::nullopt : std::optional(row);
    }
    std::erase_if(state_.clearRows, [by](std::int64_t& row) {
        row -= by;
        return row <= 0;
    });
    // Output trimmed away at its top would be handed out cut short: it is dropped.
    if (state_.clearedOutput) {
        state_.clearedOutput->top -= by;
        if (state_.clearedOutput->top < 0) state_.clearedOutput.reset();
    }
    state_.scannedRows = std::max<std::int64_t>(0, state_.scannedRows - by);
    state_.anchorRow -= by;
}

void CommandFolds::resetFoldState() {
    state_.blocks.clear();
    state_.folded.clear();
    exclusions_.state().reviewHiddenParts();
    exclusions_.state().hidden.clear();
    state_.commandText.clear();
    state_.clearRows.clear();
    state_.clearedOutput.reset();
    state_.outcomes.clear();
    state_.finished.clear();
    state_.pendingAutoFold.reset();
    if (state_.running) state_.running->row.reset();
    state_.scannedRows = 0;
    state_.scannedPromptEvents = -1;
}

void CommandFolds::recordScreenClear() {
    if (core_.alternateScreenActive()) return;
    state_.dirty = true;
    rescanCommandBlocks();
    if (state_.running) state_.running->row.reset();
    const std::int64_t top =
        std::max<std::int64_t>(0, core_.totalRows() - core_.viewportRowCount());
    if (state_.running && !state_.running->command.empty())
        state_.clearedOutput = FoldState::ClearedOutput{state_.running->command, top};
    std::erase_if(state_.clearRows, [top](std::int64_t row) { return row >= top; });
    state_.clearRows.push_back(top);
    if (state_.clearRows.size() > FoldState::kClearRowLimit) {
        state_.clearRows.erase(state_.clearRows.begin(),
                               state_.clearRows.end() - FoldState::kClearRowLimit);
    }
}

std::vector<CommandBlock> CommandFolds::commandBlocks() {
    return core_.locked([&] {
        rescanCommandBlocks();
        return state_.blocks;
    });
}

}  // namespace TermEngine
