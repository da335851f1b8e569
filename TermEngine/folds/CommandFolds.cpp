// Fold operations: which block a view row belongs to, folding and unfolding with the viewport
// kept on the same screen row, and the command text of a block.
#include "TermEngine/folds/CommandFolds.h"

#include <algorithm>
#include <chrono>

namespace TermEngine {
namespace {

double uptimeSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

CommandFolds::CommandFolds(EngineCore& core, OutputExclusions& exclusions)
    : core_(core), exclusions_(exclusions), autoFoldClock_(uptimeSeconds) {}

// Row numbers from before the reflow no longer match the screen, so folds, blocks, cached texts
// and the anchor are all dropped. The running command survives because its start time is still
// needed for the duration. With its row cleared, noteCommandFinished falls back to the cursor's
// prompt row.
void CommandFolds::startOverAfterReflow() {
    FoldState fresh;
    fresh.running = state_.running;
    if (fresh.running) fresh.running->row.reset();
    state_ = std::move(fresh);
    anchor_.reset();
}

// There are two scroll positions, the fold view's own offset and the core's viewport. Both are
// reset, so the newest rows show whichever of them is in effect.
bool CommandFolds::scrollToBottomLocked() {
    state_.scrollFromBottom = 0;
    TesseltViewportScroll request{};
    request.tag = TESSELT_SCROLL_BOTTOM;
    return core_.scrollViewport(request);
}

void CommandFolds::setAutoFoldClock(std::function<double()> clock) {
    core_.locked([&] { autoFoldClock_ = std::move(clock); });
}

FoldState CommandFolds::foldStateSnapshot() const {
    return core_.locked([&] { return state_; });
}

bool CommandFolds::foldOperationsAllowed() const {
    return !exclusions_.state().active && !core_.alternateScreenActive() &&
           !core_.mouseReportingActive();
}

bool CommandFolds::canFold() const {
    return core_.locked([&] { return foldViewActive(); });
}

// Binary search, so state_.blocks must stay sorted by ascending promptRow. Only an exact match
// counts; a row inside a block's output gives null.
const CommandBlock* CommandFolds::blockWithPromptRow(std::int64_t promptRow) const {
    const auto found = std::lower_bound(
        state_.blocks.begin(), state_.blocks.end(), promptRow,
        [](const CommandBlock& block, std::int64_t row) { return block.promptRow < row; });
    return found != state_.blocks.end() && found->promptRow == promptRow ? &*found : nullptr;
}

// Finds the first block that starts below the row and steps back one. With prompts at 0, 10 and
// 20, row 14 stops at 20 and yields the block at 10. A row above the first prompt yields null.
const CommandBlock* CommandFolds::lastBlockAtOrAbove(std::int64_t row) const {
    const auto after = std::upper_bound(
        state_.blocks.begin(), state_.blocks.end(), row,
        [](std::int64_t r, const CommandBlock& block) { return r < block.promptRow; });
    return after == state_.blocks.begin() ? nullptr : &*(after - 1);
}

std::optional<std::int64_t> CommandFolds::blockRowOfViewRow(std::int64_t viewRow) {
    std::optional<std::int64_t> row = screenRowOfViewRow(viewRow);
    if (!row) row = summaryPromptRow(viewRow);
    if (row) rescanCommandBlocks();
    return row;
}

// Returns a copy, so the result doesn't depend on state_.blocks staying unchanged. Rows past the
// block's outputEnd belong to no block, even though the search finds the one above them.
std::optional<CommandBlock> CommandFolds::commandBlockAtViewRow(std::int64_t viewRow) {
    const std::optional<std::int64_t> row = blockRowOfViewRow(viewRow);
    if (!row) return std::nullopt;
    const CommandBlock* block = lastBlockAtOrAbove(*row);
    if (block == nullptr || !block->foldable() || *row > block->outputEnd) return std::nullopt;
    return *block;
}

bool CommandFolds::changeFolds(const std::function<void()>& change) {
    const bool activeBefore = foldViewActive();
    const std::int64_t below = activeBefore ? state_.scrollFromBottom : core_.rowsBelowViewport();
    // An anchor is taken only when the view is scrolled up; at the bottom it stays absent and the
    // view keeps following the newest rows. If the top row is a summary, its block's prompt row
    // serves instead. This has to happen before change(), which alters what view row 0 shows.
    std::optional<std::int64_t> anchor;
    if (below > 0) {
        anchor = screenRowOfViewRow(0);
        if (!anchor) anchor = summaryPromptRow(0);
    }
    change();
    const bool activeAfter = foldViewActive();
    const std::int64_t total = core_.totalRows();
    const std::int64_t viewportRows = core_.viewportRowCount();
    if (activeAfter) {
        if (!anchor) {
            state_.scrollFromBottom = 0;
            return true;
        }
        // A folded block still takes one summary row, so output 61 to 100 hides 39 rows, not 40.
        // With 200 rows in total, a 20-row viewport and the anchor at 50, the offset becomes 200 -
        // 50 - 39 - 20 = 91. If the anchor lies inside the output, only the rows from it onward
        // count, since those above it are not below the top of the view.
        std::int64_t hidden = 0;
        for (const CommandBlock& block : state_.blocks) {
            if (block.foldable() && state_.folded.contains(block.promptRow) &&
                block.outputEnd >= *anchor) {
                hidden += block.outputEnd - std::max(*anchor, block.outputStart);
            }
        }
        state_.scrollFromBottom =
            std::max<std::int64_t>(0, total - *anchor - hidden - viewportRows);
        return true;
    }
    // The fold view has just ended, so the position is handed to the core's viewport. With 200
    // rows, anchor 50 and 20 viewport rows, 130 rows should lie below; if the core has 0 below,
    // the delta is -130, which is upward.
    if (activeBefore) {
        state_.scrollFromBottom = 0;
        const std::int64_t wanted =
            anchor ? std::max<std::int64_t>(0, total - *anchor - viewportRows) : 0;
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_DELTA_ROW;
        request.value.delta = core_.rowsBelowViewport() - wanted;
        return core_.scrollViewport(request);
    }
    return true;
}

// An explicit toggle cancels a waiting automatic fold of the same block; otherwise trackCommands
// could later fold a block the user had just opened.
void CommandFolds::toggleFoldLocked(std::int64_t promptRow) {
    if (state_.pendingAutoFold && state_.pendingAutoFold->first == promptRow)
        state_.pendingAutoFold.reset();
    changeFolds([&] {
        if (!state_.folded.erase(promptRow)) state_.folded.insert(promptRow);
    });
}

bool CommandFolds::toggleFold(std::int64_t viewRow) {
    return core_.locked([&] {
        if (!foldOperationsAllowed()) return false;
        const std::optional<CommandBlock> block = commandBlockAtViewRow(viewRow);
        if (!block) return false;
        toggleFoldLocked(block->promptRow);
        return true;
    });
}

// Absent means there is no foldable block at the row or fold operations are not allowed; false
// means there is a block and it is open.
std::optional<bool> CommandFolds::isFolded(std::int64_t viewRow) {
    return core_.locked([&]() -> std::optional<bool> {
        if (!foldOperationsAllowed()) return std::nullopt;
        const std::optional<CommandBlock> block = commandBlockAtViewRow(viewRow);
        if (!block) return std::nullopt;
        return state_.folded.contains(block->promptRow);
    });
}

void CommandFolds::toggleFoldAtPromptRow(std::int64_t promptRow) {
    core_.locked([&] {
        if (!foldOperationsAllowed()) return;
        rescanCommandBlocks();
        const CommandBlock* block = blockWithPromptRow(promptRow);
        if (block != nullptr && block->foldable()) toggleFoldLocked(promptRow);
    });
}

const CommandBlock* CommandFolds::lastFoldableBlock() const {
    const auto found = std::find_if(state_.blocks.rbegin(), state_.blocks.rend(),
                                    [](const CommandBlock& block) { return block.foldable(); });
    return found == state_.blocks.rend() ? nullptr : &*found;
}

bool CommandFolds::toggleLastCommandFold() {
    return core_.locked([&] {
        if (!foldOperationsAllowed()) return false;
        rescanCommandBlocks();
        const CommandBlock* block = lastFoldableBlock();
        if (block == nullptr) return false;
        toggleFoldLocked(block->promptRow);
        return true;
    });
}

std::optional<bool> CommandFolds::isLastCommandFolded() {
    return core_.locked([&]() -> std::optional<bool> {
        if (!foldOperationsAllowed()) return std::nullopt;
        rescanCommandBlocks();
        const CommandBlock* block = lastFoldableBlock();
        if (block == nullptr) return std::nullopt;
        return state_.folded.contains(block->promptRow);
    });
}

void CommandFolds::foldAll() {
    core_.locked([&] {
        if (!foldOperationsAllowed()) return;
        rescanCommandBlocks();
        // One changeFolds call wraps the whole loop, so the anchor is taken once, before the first
        // fold, and the offset is computed once from the final set.
        changeFolds([&] {
            for (const CommandBlock& block : state_.blocks) {
                if (block.foldable()) state_.folded.insert(block.promptRow);
            }
        });
    });
}

void CommandFolds::unfoldAll() {
    core_.locked([&] { unfoldAllLocked(); });
}

void CommandFolds::unfoldAllLocked() {
    if (!foldOperationsAllowed()) return;
    rescanCommandBlocks();
    // Cleared along with the folds, so that a decision still waiting for the next command does not
    // fold a block again after everything was opened.
    state_.pendingAutoFold.reset();
    changeFolds([&] { state_.folded.clear(); });
}

// The key is the prompt row alone: outputStart matters only on the first read, and later calls for
// that row get the stored text. An empty text is stored too and is not read again.
const std::string& CommandFolds::cachedCommandText(const CommandBlock& block) {
    auto cached = state_.commandText.find(block.promptRow);
    if (cached == state_.commandText.end()) {
        cached = state_.commandText
                     .emplace(block.promptRow, commandInputText(block.promptRow, block.outputStart))
                     .first;
    }
    return cached->second;
}

std::string CommandFolds::blockCommandText(std::int64_t promptRow, std::int64_t outputStart) {
    return core_.locked([&] {
        // Only promptRow and outputStart are used here; the end one row before the start just
        // describes an empty output. The lambda returns by value, so the string is copied while
        // the lock is held.
        return cachedCommandText(CommandBlock{promptRow, outputStart, outputStart - 1});
    });
}

void CommandFolds::setFoldSummaryTemplates(FoldSummary::Templates templates) {
    core_.locked([&] { foldSummaryTemplates_ = std::move(templates); });
}

}  // namespace TermEngine
