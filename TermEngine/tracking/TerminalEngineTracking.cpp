// Command tracking: start and end marks become running and finished commands, and finished
// commands are attached as outcomes to the blocks their prompts closed.
#include <algorithm>

#include "engine/TerminalEngine.h"

namespace TermEngine {
namespace {

// Passes a finished command may wait for its block to close.
constexpr std::int64_t kFinishedAgeLimit = 63;
// Outcomes kept at most (for the newest blocks).
constexpr std::size_t kOutcomeLimit = 4096;

}  // namespace

void TerminalEngine::noteCommandStarted() {
    ++folds_.commandStarts;
    folds_.running = RunningCommand{cursorPromptRow(), autoFoldClock_(), false};
}

void TerminalEngine::noteCommandFinished(std::optional<std::int32_t> exitCode) {
    const std::optional<RunningCommand> running = std::exchange(folds_.running, std::nullopt);
    FinishedCommand entry;
    entry.row = running && running->row ? *running->row : cursorPromptRow();
    entry.outcome.exitCode = exitCode;
    if (running) {
        entry.outcome.duration = std::max(0.0, autoFoldClock_() - running->start);
        entry.outcome.usedAlternateScreen = running->usedAlternateScreen;
    }
    entry.commandStarts = folds_.commandStarts;
    folds_.finished.push_back(entry);
    if (folds_.finished.size() > FoldState::kFinishedLimit) {
        folds_.finished.erase(folds_.finished.begin(),
                              folds_.finished.end() - FoldState::kFinishedLimit);
    }
}

void TerminalEngine::trackCommands() {
    // Seen once per chunk, after it was parsed: a command that left the alternate screen within
    // one chunk is not flagged.
    if (folds_.running && !folds_.running->usedAlternateScreen && alternateScreenActive()) {
        folds_.running->usedAlternateScreen = true;
    }
    if (folds_.finished.empty() && !folds_.pendingAutoFold) return;
    // Entries wait (without ageing) while a full-screen program runs.
    if (alternateScreenActive()) return;
    rescanCommandBlocks();

    std::vector<FinishedCommand> kept;
    for (FinishedCommand& entry : folds_.finished) {
        const auto& blocks = folds_.blocks;
        const auto after = std::upper_bound(
            blocks.begin(), blocks.end(), entry.row,
            [](std::int64_t row, const CommandBlock& block) { return row < block.promptRow; });
        if (after == blocks.begin()) continue;  // no block at or above its row
        const CommandBlock& block = *(after - 1);
        if (after == blocks.end()) {
            // Its block is the newest one, not closed by a later prompt yet.
            if (++entry.age <= kFinishedAgeLimit) kept.push_back(entry);
            continue;
        }
        folds_.outcomes[block.promptRow] = entry.outcome;
    }
    folds_.finished = std::move(kept);

    if (folds_.outcomes.size() > kOutcomeLimit) {
        const auto& blocks = folds_.blocks;
        std::set<std::int64_t> newest;
        for (auto it = blocks.end() - std::min(blocks.size(), kOutcomeLimit); it != blocks.end(); ++it) {
            newest.insert(it->promptRow);
        }
        std::erase_if(folds_.outcomes, [&](const auto& entry) { return !newest.contains(entry.first); });
    }
}

std::optional<CommandOutcome> TerminalEngine::outcome(std::int64_t promptRow) const {
    return locked([&]() -> std::optional<CommandOutcome> {
        const auto found = folds_.outcomes.find(promptRow);
        if (found == folds_.outcomes.end()) return std::nullopt;
        return found->second;
    });
}

}  // namespace TermEngine
