// Fold operations: which block a view row belongs to, folding and unfolding with the viewport
// kept on the same screen row, and the command text of a block.
#include <algorithm>

#include "engine/TerminalEngine.h"

namespace TermEngine {

bool TerminalEngine::foldOperationsAllowed() const {
    return !folds_.screenshot.active && !alternateScreenActive() && !mouseReportingActive();
}

bool TerminalEngine::canFold() const {
    return locked([&] { return foldViewActive(); });
}

const CommandBlock* TerminalEngine::blockWithPromptRow(std::int64_t promptRow) const {
    const auto found = std::lower_bound(folds_.blocks.begin(), folds_.blocks.end(), promptRow,
                                        [](const CommandBlock& block, std::int64_t row) { return block.promptRow < row; });
    return found != folds_.blocks.end() && found->promptRow == promptRow ? &*found : nullptr;
}

const CommandBlock* TerminalEngine::lastBlockAtOrAbove(std::int64_t row) const {
    const auto after = std::upper_bound(folds_.blocks.begin(), folds_.blocks.end(), row,
                                        [](std::int64_t r, const CommandBlock& block) { return r < block.promptRow; });
    return after == folds_.blocks.begin() ? nullptr : &*(after - 1);
}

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
    if (block == nullptr || !block->foldable() || *row > block->outputEnd) return std::nullopt;
    return *block;
}

void TerminalEngine::changeFolds(const std::function<void()>& change) {
    const bool activeBefore = foldViewActive();
    const std::int64_t below = activeBefore ? folds_.scrollFromBottom : rowsBelowViewport();
    std::optional<std::int64_t> anchor;
    if (below > 0) {
        anchor = screenRowOfViewRow(0);
        if (!anchor) anchor = summaryPromptRow(0);
    }
    change();
    const bool activeAfter = foldViewActive();
    const std::int64_t total = totalRows();
    const std::int64_t viewportRows = viewportRowCount();
    if (activeAfter) {
        if (!anchor) {
            folds_.scrollFromBottom = 0;
            return;
        }
        std::int64_t hidden = 0;
        for (const CommandBlock& block : folds_.blocks) {
            if (block.foldable() && folds_.folded.contains(block.promptRow) && block.outputEnd >= *anchor) {
                hidden += block.outputEnd - std::max(*anchor, block.outputStart);
            }
        }
        folds_.scrollFromBottom = std::max<std::int64_t>(0, total - *anchor - hidden - viewportRows);
    } else if (activeBefore) {
        folds_.scrollFromBottom = 0;
        const std::int64_t wanted = anchor ? std::max<std::int64_t>(0, total - *anchor - viewportRows) : 0;
        TesseltViewportScroll request{};
        request.tag = TESSELT_SCROLL_DELTA_ROW;
        request.value.delta = rowsBelowViewport() - wanted;
        scrollCoreViewport(request);
    }
}

void TerminalEngine::toggleFoldLocked(std::int64_t promptRow) {
    if (folds_.pendingAutoFold && folds_.pendingAutoFold->first == promptRow) folds_.pendingAutoFold.reset();
    changeFolds([&] {
        if (!folds_.folded.erase(promptRow)) folds_.folded.insert(promptRow);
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

std::optional<bool> TerminalEngine::isFolded(std::int64_t viewRow) {
    return locked([&]() -> std::optional<bool> {
        if (!foldOperationsAllowed()) return std::nullopt;
        const std::optional<CommandBlock> block = commandBlockAtViewRow(viewRow);
        if (!block) return std::nullopt;
        return folds_.folded.contains(block->promptRow);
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

const CommandBlock* TerminalEngine::lastFoldableBlock() const {
    const auto found = std::find_if(folds_.blocks.rbegin(), folds_.blocks.rend(),
                                    [](const CommandBlock& block) { return block.foldable(); });
    return found == folds_.blocks.rend() ? nullptr : &*found;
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
        return folds_.folded.contains(block->promptRow);
    });
}

void TerminalEngine::foldAll() {
    locked([&] {
        if (!foldOperationsAllowed()) return;
        rescanCommandBlocks();
        changeFolds([&] {
            for (const CommandBlock& block : folds_.blocks) {
                if (block.foldable()) folds_.folded.insert(block.promptRow);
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
    folds_.pendingAutoFold.reset();
    changeFolds([&] { folds_.folded.clear(); });
}

const std::string& TerminalEngine::cachedCommandText(const CommandBlock& block) {
    auto cached = folds_.commandText.find(block.promptRow);
    if (cached == folds_.commandText.end()) {
        cached = folds_.commandText.emplace(block.promptRow, commandInputText(block.promptRow, block.outputStart)).first;
    }
    return cached->second;
}

std::string TerminalEngine::blockCommandText(std::int64_t promptRow, std::int64_t outputStart) {
    return locked([&] { return cachedCommandText(CommandBlock{promptRow, outputStart, outputStart - 1}); });
}

void TerminalEngine::setFoldSummaryTemplates(FoldSummary::Templates templates) {
    locked([&] { foldSummaryTemplates_ = std::move(templates); });
}

}  // namespace TermEngine
