// Command blocks from the prompt marks on the screen: the lazy rescan, the re-anchoring of stored
// rows when scrollback is trimmed, the reset when the anchor is lost, and screen clears.
#include <algorithm>

#include "engine/TerminalEngine.h"

namespace TermEngine {
namespace {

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

std::uint32_t promptValue(std::uint64_t word) {
    std::uint32_t value = 0;
    (void)tesselt_row_get(word, TESSELT_ROW_SEMANTIC_PROMPT, &value);
    return value;
}

bool wrapContinuation(std::uint64_t word) {
    bool value = false;
    (void)tesselt_row_get(word, TESSELT_ROW_WRAP_CONTINUATION, &value);
    return value;
}

template <typename Map>
void keepKeys(Map& map, const std::set<std::int64_t>& keys) {
    std::erase_if(map, [&](const auto& entry) { return !keys.contains(entry.first); });
}

}  // namespace

bool TerminalEngine::foldViewActive() const {
    return (!folds_.folded.empty() || folds_.screenshot.active) && !alternateScreenActive() &&
           !mouseReportingActive();
}

void TerminalEngine::rescanCommandBlocks() {
    if (alternateScreenActive()) return;
    const std::int64_t total = totalRows();
    if (!folds_.dirty && total == folds_.scannedRows) return;

    if (foldAnchor_ != nullptr && folds_.scannedRows > 0) {
        TesseltPointCoordinate pin{};
        if (tesselt_tracked_pin_is_valid(foldAnchor_) &&
            tesselt_tracked_pin_point(foldAnchor_, TESSELT_POINT_SCREEN, &pin) == 0) {
            const std::int64_t shift = folds_.anchorRow - static_cast<std::int64_t>(pin.y);
            if (shift != 0) shiftStoredRows(shift);
        } else {
            resetFoldState();
        }
    }

    // Rows below the keep threshold keep their blocks; the scan starts at scanStart.
    const std::int64_t viewportRows = viewportRowCount();
    std::int64_t keep = 0;
    std::int64_t scanStart = 0;
    if (folds_.promptEvents == folds_.scannedPromptEvents) {
        keep = std::max<std::int64_t>(0, std::min(folds_.scannedRows, total - viewportRows));
        scanStart = std::max<std::int64_t>(0, total - viewportRows);
    } else {
        keep = scanStart =
            std::max<std::int64_t>(0, std::min(total, folds_.scannedRows) - 2 * viewportRows);
        std::erase_if(folds_.commandText, [&](const auto& entry) { return entry.first >= keep; });
    }

    std::vector<std::int64_t> prompts;
    for (const CommandBlock& block : folds_.blocks) {
        if (block.promptRow < keep) prompts.push_back(block.promptRow);
    }
    for (std::int64_t row = scanStart; row < total; ++row) {
        const auto word = rowWord(terminal_, row);
        if (word && promptValue(*word) == 1 && !wrapContinuation(*word)) prompts.push_back(row);
    }

    std::vector<CommandBlock> blocks;
    blocks.reserve(prompts.size());
    for (std::size_t i = 0; i < prompts.size(); ++i) {
        const std::int64_t prompt = prompts[i];
        const std::int64_t next = i + 1 < prompts.size() ? prompts[i + 1] : total;
        std::optional<std::int64_t> outputStart;
        const CommandBlock* kept = blockWithPromptRow(prompt);
        if (kept != nullptr && kept->promptRow < keep && kept->outputStart < keep && kept->outputStart <= next) {
            outputStart = kept->outputStart;
        }
        for (std::int64_t row = prompt + 1; !outputStart && row < next; ++row) {
            const auto word = rowWord(terminal_, row);
            if (!word || (promptValue(*word) == 0 && !wrapContinuation(*word))) outputStart = row;
        }
        const std::int64_t start = outputStart.value_or(next);
        blocks.push_back(CommandBlock{prompt, start, next - 1});
    }
    // The newest prompt's block is still open: it has no output yet.
    if (!blocks.empty()) blocks.back().outputEnd = blocks.back().outputStart - 1;

    folds_.blocks = std::move(blocks);
    folds_.scannedRows = total;
    folds_.scannedPromptEvents = folds_.promptEvents;
    folds_.dirty = false;

    if (total - 1 >= 0) {
        const TesseltResult placed =
            foldAnchor_ == nullptr
                ? tesselt_tracked_pin_new(terminal_, screenPoint(total - 1), &foldAnchor_)
                : tesselt_tracked_pin_set(foldAnchor_, terminal_, screenPoint(total - 1));
        if (placed == 0) folds_.anchorRow = total - 1;
    }

    std::set<std::int64_t> promptRows;
    for (const CommandBlock& block : folds_.blocks) promptRows.insert(block.promptRow);
    if (!folds_.folded.empty()) {
        std::erase_if(folds_.folded, [&](std::int64_t row) { return !promptRows.contains(row); });
    }
    if (std::any_of(folds_.screenshot.hidden.begin(), folds_.screenshot.hidden.end(),
                    [&](const auto& entry) { return !promptRows.contains(entry.first); })) {
        folds_.screenshot.reviewHiddenParts();
    }
    keepKeys(folds_.screenshot.hidden, promptRows);
    keepKeys(folds_.outcomes, promptRows);
}

void TerminalEngine::shiftStoredRows(std::int64_t by) {
    // Rows under a hidden part discarded at the top: what screenshot mode hid must be reviewed.
    for (const auto& [promptRow, part] : folds_.screenshot.hidden) {
        if (promptRow >= by) break;
        const CommandBlock* block = blockWithPromptRow(promptRow);
        const std::int64_t extent = block == nullptr ? by
                                    : part == ScreenshotHiddenPart::command
                                        ? block->outputStart - 1
                                        : std::max(block->outputStart - 1, block->outputEnd);
        if (block == nullptr || extent >= by) {
            folds_.screenshot.reviewHiddenParts();
            break;
        }
    }
    std::vector<CommandBlock> blocks;
    for (const CommandBlock& block : folds_.blocks) {
        if (block.promptRow - by < 0) continue;
        blocks.push_back({block.promptRow - by, block.outputStart - by, block.outputEnd - by});
    }
    folds_.blocks = std::move(blocks);

    std::set<std::int64_t> folded;
    for (const std::int64_t row : folds_.folded) {
        if (row - by >= 0) folded.insert(row - by);
    }
    folds_.folded = std::move(folded);

    auto shiftKeys = [by](auto& map) {
        std::remove_reference_t<decltype(map)> shifted;
        for (auto& [row, value] : map) {
            if (row - by >= 0) shifted.emplace(row - by, std::move(value));
        }
        map = std::move(shifted);
    };
    shiftKeys(folds_.commandText);
    shiftKeys(folds_.screenshot.hidden);
    shiftKeys(folds_.outcomes);

    std::erase_if(folds_.finished, [by](FinishedCommand& entry) {
        entry.row -= by;
        return entry.row < 0;
    });
    if (folds_.pendingAutoFold) {
        folds_.pendingAutoFold->first -= by;
        if (folds_.pendingAutoFold->first < 0) folds_.pendingAutoFold.reset();
    }
    if (folds_.running && folds_.running->row) {
        const std::int64_t row = *folds_.running->row - by;
        folds_.running->row = row < 0 ? std::nullopt : std::optional(row);
    }
    std::erase_if(folds_.clearRows, [by](std::int64_t& row) {
        row -= by;
        return row <= 0;
    });
    folds_.scannedRows = std::max<std::int64_t>(0, folds_.scannedRows - by);
    folds_.anchorRow -= by;
}

void TerminalEngine::resetFoldState() {
    folds_.blocks.clear();
    folds_.folded.clear();
    folds_.screenshot.reviewHiddenParts();
    folds_.screenshot.hidden.clear();
    folds_.commandText.clear();
    folds_.clearRows.clear();
    folds_.outcomes.clear();
    folds_.finished.clear();
    folds_.pendingAutoFold.reset();
    if (folds_.running) folds_.running->row.reset();
    folds_.scannedRows = 0;
    folds_.scannedPromptEvents = -1;
}

void TerminalEngine::recordScreenClear() {
    if (alternateScreenActive()) return;
    if (shellCommandHint_) *shellCommandHint_ = ShellCommandHint{false, std::nullopt};
    folds_.dirty = true;
    rescanCommandBlocks();
    if (folds_.running) folds_.running->row.reset();
    const std::int64_t top = std::max<std::int64_t>(0, totalRows() - viewportRowCount());
    std::erase_if(folds_.clearRows, [top](std::int64_t row) { return row >= top; });
    folds_.clearRows.push_back(top);
    if (folds_.clearRows.size() > FoldState::kClearRowLimit) {
        folds_.clearRows.erase(folds_.clearRows.begin(),
                               folds_.clearRows.end() - FoldState::kClearRowLimit);
    }
}

std::vector<CommandBlock> TerminalEngine::commandBlocks() {
    return locked([&] {
        rescanCommandBlocks();
        return folds_.blocks;
    });
}

}  // namespace TermEngine
