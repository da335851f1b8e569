// Fold operations: which block a view row belongs to, folding and unfolding with the viewport
// kept on the same screen row, and the command text of a block.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"

namespace TermEngine {

// Resolves a view row, a prompt row or the last foldable block to a command block and edits the
// set of folded prompt rows. The public toggles take the lock, stop while a screenshot, the
// alternate screen or mouse reporting is active, and rescan the blocks before searching them.
// Edits to the folded set here run inside changeFolds, which notes the top row first and restores
// the scroll position afterwards. Command text is read through a cache keyed by prompt row.
bool TerminalEngine::foldOperationsAllowed() const {
    return !core_.folds.screenshot.active && !core_.alternateScreenActive() &&
           !core_.mouseReportingActive();
}

bool TerminalEngine::canFold() const {
    return locked([&] { return foldViewActive(); });
}

// Binary search, so the blocks must stay in ascending promptRow order. The pointer refers into
// that list and must not outlive a change to it.
const CommandBlock* TerminalEngine::blockWithPromptRow(std::int64_t promptRow) const {
    const auto found = std::lower_bound(
        core_.folds.blocks.begin(), core_.folds.blocks.end(), promptRow,
        [](const CommandBlock& block, std::int64_t row) { return block.promptRow < row; });
    return found != core_.folds.blocks.end() && found->promptRow == promptRow ? &*found : nullptr;
}

const CommandBlock* TerminalEngine::lastBlockAtOrAbove(std::int64_t row) const {
    const auto after = std::upper_bound(
        core_.folds.blocks.begin(), core_.folds.blocks.end(), row,
        [](std::int64_t r, const CommandBlock& block) { return r < block.promptRow; });
    return after == core_.folds.blocks.begin() ? nullptr : &*(after - 1);
}

// A fold summary has no screen row, so its block's prompt row stands in for it. The rescan
// refreshes the block list the caller searches next.
std::optional<std::int64_t> TerminalEngine::blockRowOfViewRow(std::int64_t viewRow) {
    std::optional<std::int64_t> row = screenRowOfViewRow(viewRow);
    if (!row) row = summaryPromptRow(viewRow);
    if (row) rescanCommandBlocks();
    return row;
}

std::optional<CommandBlock> TerminalEngine::commandBlockAtViewRow(std::int64_t viewRow) {
    const std::optional<std::int64_t> row = blockRowOfViewRow(viewRow);
    if (!row) return std::nullopt;
    const CommandBlock* block = lastBlockAtOrAbove(*row);
    // Rows past a block's output belong to no block: with the prompt at 10 and output 12 to 20,
    // row 15 finds the block and row 21 finds nothing.
    if (block == nullptr || !block->foldable() || *row > block->outputEnd) return std::nullopt;
    return *block;
}

// Needs the lock held and the block list current, since the hidden rows are summed from it.
bool TerminalEngine::changeFolds(const std::function<void()>& change) {
    const bool activeBefore = foldViewActive();
    const std::int64_t below =
        activeBefore ? core_.folds.scrollFromBottom : core_.rowsBelowViewport();
    std::optional<std::int64_t> anchor;
    // At the bottom no anchor is taken, so the view stays at the bottom whatever the change does
    // to its height.
    if (below > 0) {
        anchor = screenRowOfViewRow(0);
        if (!anchor) anchor = summaryPromptRow(0);
    }
    change();
    // Asked again because the change itself can switch the fold view on or off, and each case
    // keeps its scroll position elsewhere.
    const bool activeAfter = foldViewActive();
    const std::int64_t total = core_.totalRows();
    const std::int64_t viewportRows = core_.viewportRowCount();
    if (activeAfter) {
        if (!anchor) {
            core_.folds.scrollFromBottom = 0;
            return true;
        }
        std::int64_t hidden = 0;
        for (const CommandBlock& block : core_.folds.blocks) {
            if (block.foldable() && core_.folds.folded.contains(block.promptRow) &&
                block.outputEnd >= *anchor) {
                // A folded block still shows one summary row, so it hides one row fewer than its
                // output. With 100 rows, a viewport of 20, anchor 40 and output 50 to 59 folded, 9
                // rows are hidden and the offset is 100 - 40 - 9 - 20 = 31. An anchor inside the
                // output counts only the rows from there down.
                hidden += block.outputEnd - std::max(*anchor, block.outputStart);
            }
        }
        core_.folds.scrollFromBottom =
            std::max<std::int64_t>(0, total - *anchor - hidden - viewportRows);
        return true;
    }
    // Leaving the fold view hands scrolling back to the core viewport. If that sits at the bottom
    // and 40 rows are wanted below, the delta is 0 - 40 = -40.
    if (activeBefore) {
        core_.folds.scrollFromBottom = 0;
        const std::int64_t wanted =
            anchor ? std::max<std::int64_t>(0, total - *anchor - viewportRows) : 0;
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_DELTA_ROW;
        request.value.delta = core_.rowsBelowViewport() - wanted;
        return scrollCoreViewport(request);
    }
    return true;
}

// Runs under the caller's lock. A pending automatic fold of this same block is dropped, so the
// explicit toggle replaces it.
void TerminalEngine::toggleFoldLocked(std::int64_t promptRow) {
    if (core_.folds.pendingAutoFold && core_.folds.pendingAutoFold->first == promptRow)
        core_.folds.pendingAutoFold.reset();
    changeFolds([&] {
        // erase returns 0 when the row was not folded, and only then is it inserted.
        if (!core_.folds.folded.erase(promptRow)) core_.folds.folded.insert(promptRow);
    });
}

bool TerminalEngine::toggleFold(std::int64_t viewRow) {
    return locked([&] {
        if (!foldOperationsAllowed()) return false;
        const std::optional<CommandBlock> block = commandBlockAtViewRow(viewRow);
        if (!block) return false;
        toggleFoldLocked(block->promptRow);
        return true;
    });
}

// An empty result means folding is not allowed or no foldable block is there, which differs from
// false for an unfolded block.
std::optional<bool> TerminalEngine::isFolded(std::int64_t viewRow) {
    return locked([&]() -> std::optional<bool> {
        if (!foldOperationsAllowed()) return std::nullopt;
        const std::optional<CommandBlock> block = commandBlockAtViewRow(viewRow);
        if (!block) return std::nullopt;
        return core_.folds.folded.contains(block->promptRow);
    });
}

void TerminalEngine::toggleFoldAtPromptRow(std::int64_t promptRow) {
    locked([&] {
        if (!foldOperationsAllowed()) return;
        rescanCommandBlocks();
        const CommandBlock* block = blockWithPromptRow(promptRow);
        if (block != nullptr && block->foldable()) toggleFoldLocked(promptRow);
    });
}

// Searches from the newest block back, passing over later ones that cannot be folded.
const CommandBlock* TerminalEngine::lastFoldableBlock() const {
    const auto found = std::find_if(core_.folds.blocks.rbegin(), core_.folds.blocks.rend(),
                                    [](const CommandBlock& block) { return block.foldable(); });
    return found == core_.folds.blocks.rend() ? nullptr : &*found;
}

bool TerminalEngine::toggleLastCommandFold() {
    return locked([&] {
        if (!foldOperationsAllowed()) return false;
        rescanCommandBlocks();
        const CommandBlock* block = lastFoldableBlock();
        if (block == nullptr) return false;
        toggleFoldLocked(block->promptRow);
        return true;
    });
}

std::optional<bool> TerminalEngine::isLastCommandFolded() {
    return locked([&]() -> std::optional<bool> {
        if (!foldOperationsAllowed()) return std::nullopt;
        rescanCommandBlocks();
        const CommandBlock* block = lastFoldableBlock();
        if (block == nullptr) return std::nullopt;
        return core_.folds.folded.contains(block->promptRow);
    });
}

void TerminalEngine::foldAll() {
    locked([&] {
        if (!foldOperationsAllowed()) return;
        rescanCommandBlocks();
        // All blocks are folded in one change, so the anchor is taken once, before any row is
        // hidden.
        changeFolds([&] {
            for (const CommandBlock& block : core_.folds.blocks) {
                if (block.foldable()) core_.folds.folded.insert(block.promptRow);
            }
        });
    });
}

void TerminalEngine::unfoldAll() {
    locked([&] { unfoldAllLocked(); });
}

void TerminalEngine::unfoldAllLocked() {
    if (!foldOperationsAllowed()) return;
    rescanCommandBlocks();
    core_.folds.pendingAutoFold.reset();
    changeFolds([&] { core_.folds.folded.clear(); });
}

// The text is read on the first request for a prompt row and served from the map afterwards.
const std::string& TerminalEngine::cachedCommandText(const CommandBlock& block) {
    auto cached = core_.folds.commandText.find(block.promptRow);
    if (cached == core_.folds.commandText.end()) {
        cached = core_.folds.commandText
                     .emplace(block.promptRow, commandInputText(block.promptRow, block.outputStart))
                     .first;
    }
    return cached->second;
}

std::string TerminalEngine::blockCommandText(std::int64_t promptRow, std::int64_t outputStart) {
    return locked([&] {
        // The lambda returns by value, so the string is copied before the lock is released. The
        // block's last field is only a filler the lookup does not read.
        return cachedCommandText(CommandBlock{promptRow, outputStart, outputStart - 1});
    });
}

void TerminalEngine::setFoldSummaryTemplates(FoldSummary::Templates templates) {
    locked([&] { foldSummaryTemplates_ = std::move(templates); });
}

}  // namespace TermEngine
