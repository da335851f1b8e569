// Command blocks from the prompt marks on the screen: the lazy rescan, the re-anchoring of stored
// rows when scrollback is trimmed, the reset when the anchor is lost, and screen clears.
#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// Keeps the command blocks and everything stored by row number in step with the terminal's screen.
// rescanCommandBlocks first asks a tracked pin how far the rows have moved, then has
// shiftStoredRows renumber the state or resetFoldState drop it, and only then scans the lower rows
// and rebuilds the list. That order matters because kept blocks are matched by row number. State
// whose prompt has vanished is removed at the end. recordScreenClear forces such a rescan before
// it stores a row.
TesseltPoint screenPoint(std::int64_t row) {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.x = 0;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    return point;
}

// The packed row word of a screen row, when it can be read.
std::optional<std::uint64_t> rowWord(TesseltTerminal terminal, std::int64_t row) {
    TesseltGridRef ref{};
    std::uint64_t word = 0;
    if (tesselt_terminal_grid_ref(terminal, screenPoint(row), &ref) != 0) return std::nullopt;
    if (tesselt_grid_ref_row(&ref, &word) != 0) return std::nullopt;
    return word;
}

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

bool TerminalEngine::foldViewActive() const {
    return (!core_.folds.folded.empty() || core_.folds.screenshot.active) &&
           !core_.alternateScreenActive() && !core_.mouseReportingActive();
}

void TerminalEngine::rescanCommandBlocks() {
    // The flags stay untouched, so a pending rescan still happens once the primary screen is back.
    if (core_.alternateScreenActive()) return;
    const std::int64_t total = core_.totalRows();
    if (!core_.folds.dirty && total == core_.folds.scannedRows) return;

    if (core_.foldAnchor && core_.folds.scannedRows > 0) {
        TesseltPointCoordinate pin{};
        if (tesselt_tracked_pin_is_valid(core_.foldAnchor.get()) &&
            tesselt_tracked_pin_point(core_.foldAnchor.get(), TESSELT_POINT_SCREEN, &pin) == 0) {
            // The pin follows its row while anchorRow keeps the old number. If the anchor was
            // stored at 999 and the pin now reads 899, a hundred rows were trimmed and the stored
            // rows move up by 100.
            const std::int64_t shift = core_.folds.anchorRow - static_cast<std::int64_t>(pin.y);
            if (shift != 0) shiftStoredRows(shift);
        } else {
            // Without the pin old row numbers cannot be matched to the screen. The reset leaves
            // scannedRows at 0, so the scan below begins at row 0.
            resetFoldState();
        }
    }

    // Rows below the keep threshold keep their blocks; the scan starts at scanStart.
    const std::int64_t viewportRows = core_.viewportRowCount();
    std::int64_t keep = 0;
    std::int64_t scanStart = 0;
    // Without new prompt events only the viewport is read again. With 1000 rows, 40 in the
    // viewport and 900 scanned, blocks before row 900 are kept and the scan starts at 960.
    if (core_.folds.promptEvents == core_.folds.scannedPromptEvents) {
        keep = std::max<std::int64_t>(0, std::min(core_.folds.scannedRows, total - viewportRows));
        scanStart = std::max<std::int64_t>(0, total - viewportRows);
    } else {
        // New prompts widen the scan to two viewports above the smaller row count: 1000 rows, 990
        // scanned and a viewport of 40 give 910. Cached command text from there down is dropped,
        // because those rows are read anew.
        keep = scanStart =
            std::max<std::int64_t>(0, std::min(total, core_.folds.scannedRows) - 2 * viewportRows);
        std::erase_if(core_.folds.commandText,
                      [&](const auto& entry) { return entry.first >= keep; });
    }

    // Kept prompts lie below keep and scanned ones at or after scanStart, which is never smaller,
    // so the list is ascending and free of duplicates. The loop below needs that to take the next
    // entry as a block's end.
    std::vector<std::int64_t> prompts;
    for (const CommandBlock& block : core_.folds.blocks) {
        if (block.promptRow < keep) prompts.push_back(block.promptRow);
    }
    for (std::int64_t row = scanStart; row < total; ++row) {
        const auto word = rowWord(core_.terminal(), row);
        if (word && promptValue(*word) == 1 && !continuesRow(*word)) prompts.push_back(row);
    }

    std::vector<CommandBlock> blocks;
    blocks.reserve(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        const std::int64_t prompt = prompts[i];
        const std::int64_t next = i + 1 < prompts.size() ? prompts[i + 1] : total;
        std::optional<std::int64_t> outputStart;
        const CommandBlock* kept = blockWithPromptRow(prompt);
        // A stored output start is reused only if it and the prompt both lie above the rescanned
        // rows and it does not pass the next prompt. Otherwise it is searched again.
        if (kept != nullptr && kept->promptRow < keep && kept->outputStart < keep &&
            kept->outputStart <= next) {
            outputStart = kept->outputStart;
        }
        // Output begins at the first row that is neither marked as prompt nor a wrapped
        // continuation, so prompts and input of several rows stay with the command. An unreadable
        // row counts as output.
        for (std::int64_t row = prompt + 1; !outputStart && row < next; ++row) {
            const auto word = rowWord(core_.terminal(), row);
            if (!word || (promptValue(*word) == 0 && !continuesRow(*word))) outputStart = row;
        }
        // Prompt 20 with output from 22 and the next prompt at 25 gives the block 20, 22, 24. If
        // no output row is found, the start is the next prompt and the range is empty.
        const std::int64_t start = outputStart.value_or(next);
        blocks.push_back(CommandBlock{prompt, start, next - 1});
    }
    // The newest prompt's block is still open: it has no output yet.
    if (!blocks.empty()) blocks.back().outputEnd = blocks.back().outputStart - 1;

    // The list is replaced only now because blockWithPromptRow looked up the earlier blocks during
    // the loop.
    core_.folds.blocks = std::move(blocks);
    core_.folds.scannedRows = total;
    core_.folds.scannedPromptEvents = core_.folds.promptEvents;
    core_.folds.dirty = false;

    // The last row is the anchor because trimming takes rows from the top, so it survives longest.
    // anchorRow changes only when the pin was placed: the next shift is the difference between the
    // two.
    if (total - 1 >= 0) {
        const TesseltResult placed =
            !core_.foldAnchor ? tesselt_tracked_pin_new(core_.terminal(), screenPoint(total - 1),
                                                        core_.foldAnchor.put())
                              : tesselt_tracked_pin_set(core_.foldAnchor.get(), core_.terminal(),
                                                        screenPoint(total - 1));
        if (placed == 0) core_.folds.anchorRow = total - 1;
    }

    std::set<std::int64_t> promptRows;
    for (const CommandBlock& block : core_.folds.blocks) promptRows.insert(block.promptRow);
    if (!core_.folds.folded.empty()) {
        std::erase_if(core_.folds.folded,
                      [&](std::int64_t row) { return !promptRows.contains(row); });
    }
    // This has to run before keepKeys removes the entries, since afterwards the loss of a hidden
    // part could not be noticed.
    if (std::any_of(core_.folds.screenshot.hidden.begin(), core_.folds.screenshot.hidden.end(),
                    [&](const auto& entry) { return !promptRows.contains(entry.first); })) {
        core_.folds.screenshot.reviewHiddenParts();
    }
    keepKeys(core_.folds.screenshot.hidden, promptRows);
    keepKeys(core_.folds.outcomes, promptRows);
}

void TerminalEngine::shiftStoredRows(std::int64_t by) {
    // Rows under a hidden part discarded at the top: what screenshot mode hid must be reviewed.
    for (const auto& [promptRow, part] : core_.folds.screenshot.hidden) {
        // Prompts at or beyond the cut keep their entry. Stopping here relies on the entries being
        // ordered by row.
        if (promptRow >= by) break;
        const CommandBlock* block = blockWithPromptRow(promptRow);
        // The last row that was hidden. With prompt 5, output 6 to 20 and a shift of 10, rows 10
        // to 20 survive while their entry is lost, so reviewHiddenParts is called. If only the
        // command at row 5 was hidden, nothing hidden is left and no call is needed. This uses the
        // old numbers, so it comes before the blocks are shifted.
        const std::int64_t extent = block == nullptr ? by
                                    : part == ScreenshotHiddenPart::command
                                        ? block->outputStart - 1
                                        : std::max(block->outputStart - 1, block->outputEnd);
        if (block == nullptr || extent >= by) {
            core_.folds.screenshot.reviewHiddenParts();
            break;
        }
    }
    std::vector<CommandBlock> blocks;
    for (const CommandBlock& block : core_.folds.blocks) {
        // A block goes as soon as its prompt row is trimmed, even if part of its output is still
        // on the screen.
        if (block.promptRow - by < 0) continue;
        blocks.push_back({block.promptRow - by, block.outputStart - by, block.outputEnd - by});
    }
    core_.folds.blocks = std::move(blocks);

    std::set<std::int64_t> folded;
    for (const std::int64_t row : core_.folds.folded) {
        if (row - by >= 0) folded.insert(row - by);
    }
    core_.folds.folded = std::move(folded);

    auto shiftKeys = [by](auto& map) {
        // Map keys cannot be changed in place, so a new map is built and the values are moved
        // over.
        std::remove_reference_t<decltype(map)> shifted;
        for (auto& [row, value] : map) {
            if (row - by >= 0) shifted.emplace(row - by, std::move(value));
        }
        map = std::move(shifted);
    };
    shiftKeys(core_.folds.commandText);
    shiftKeys(core_.folds.screenshot.hidden);
    shiftKeys(core_.folds.outcomes);

    std::erase_if(core_.folds.finished, [by](FinishedCommand& entry) {
        entry.row -= by;
        return entry.row < 0;
    });
    if (core_.folds.pendingAutoFold) {
        core_.folds.pendingAutoFold->first -= by;
        if (core_.folds.pendingAutoFold->first < 0) core_.folds.pendingAutoFold.reset();
    }
    // A running command outlives its trimmed prompt row: only the row is forgotten, not the
    // command.
    if (core_.folds.running && core_.folds.running->row) {
        const std::int64_t row = *core_.folds.running->row - by;
        core_.folds.running->row = row < 0 ? std::nullopt : std::optional(row);
    }
    std::erase_if(core_.folds.clearRows, [by](std::int64_t& row) {
        row -= by;
        // Zero goes too: a clear at row 0 cannot lie below any prompt, so it would never matter to
        // stickyCommand.
        return row <= 0;
    });
    // The scan bounds are computed from scannedRows right after the shift, so it must already use
    // the new numbering.
    core_.folds.scannedRows = std::max<std::int64_t>(0, core_.folds.scannedRows - by);
    core_.folds.anchorRow -= by;
}

void TerminalEngine::resetFoldState() {
    core_.folds.blocks.clear();
    core_.folds.folded.clear();
    core_.folds.screenshot.reviewHiddenParts();
    core_.folds.screenshot.hidden.clear();
    core_.folds.commandText.clear();
    core_.folds.clearRows.clear();
    core_.folds.outcomes.clear();
    core_.folds.finished.clear();
    core_.folds.pendingAutoFold.reset();
    if (core_.folds.running) core_.folds.running->row.reset();
    core_.folds.scannedRows = 0;
    // The event counter starts at 0, so -1 does not match it and the next scan takes the wide
    // path.
    core_.folds.scannedPromptEvents = -1;
}

void TerminalEngine::recordScreenClear() {
    if (core_.alternateScreenActive()) return;
    if (shellCommandHint_) *shellCommandHint_ = ShellCommandHint{false, std::nullopt};
    core_.folds.dirty = true;
    // The rescan brings the stored rows to the present numbering first, so that the new top row
    // can be compared with the older clears.
    rescanCommandBlocks();
    if (core_.folds.running) core_.folds.running->row.reset();
    const std::int64_t top =
        std::max<std::int64_t>(0, core_.totalRows() - core_.viewportRowCount());
    // Removing entries at or below the new top keeps the list ascending and without duplicates,
    // which the binary search in stickyCommand needs. Clears at 100 and 160 with a new top of 160
    // stay 100 and 160.
    std::erase_if(core_.folds.clearRows, [top](std::int64_t row) { return row >= top; });
    core_.folds.clearRows.push_back(top);
    if (core_.folds.clearRows.size() > FoldState::kClearRowLimit) {
        // The oldest clears stand at the front, so the newest kClearRowLimit remain.
        core_.folds.clearRows.erase(core_.folds.clearRows.begin(),
                                    core_.folds.clearRows.end() - FoldState::kClearRowLimit);
    }
}

// Returns a copy, which the caller can go on reading after the lock is released.
std::vector<CommandBlock> TerminalEngine::commandBlocks() {
    return locked([&] {
        rescanCommandBlocks();
        return core_.folds.blocks;
    });
}

}  // namespace TermEngine
