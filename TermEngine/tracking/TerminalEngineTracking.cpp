// Command tracking: start and end marks become running and finished commands, and finished
// commands are attached as outcomes to the blocks their prompts closed.
#include <algorithm>

#include "TermEngine/engine/TerminalEngine.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Passes a finished command may wait for its block to close.
constexpr std::int64_t kFinishedAgeLimit = 63;
// Outcomes kept at most (for the newest blocks).
constexpr std::size_t kOutcomeLimit = 4096;

}  // namespace

// The raised counter is how trackCommands later sees that another command began after one ended. A
// start with no end mark in between replaces the running command, which then leaves no finished
// entry.
void TerminalEngine::noteCommandStarted() {
    ++core_.folds.commandStarts;
    core_.folds.running = RunningCommand{core_.cursorPromptRow(), autoFoldClock_(), false};
}

void TerminalEngine::noteCommandFinished(std::optional<std::int32_t> exitCode) {
    // Taking the running command out means a second end mark in a row finds none: its entry uses
    // the cursor's prompt row and has no duration.
    const std::optional<RunningCommand> running = std::exchange(core_.folds.running, std::nullopt);
    FinishedCommand entry;
    entry.row = running && running->row ? *running->row : core_.cursorPromptRow();
    entry.outcome.exitCode = exitCode;
    if (running) {
        // Clamped so that a clock reading earlier than the start gives zero and not a negative
        // duration.
        entry.outcome.duration = std::max(0.0, autoFoldClock_() - running->start);
        entry.outcome.usedAlternateScreen = running->usedAlternateScreen;
    }
    entry.commandStarts = core_.folds.commandStarts;
    core_.folds.finished.push_back(entry);
    // Over the limit, the oldest entries go from the front and the newest stay.
    if (core_.folds.finished.size() > FoldState::kFinishedLimit) {
        core_.folds.finished.erase(core_.folds.finished.begin(),
                                   core_.folds.finished.end() - FoldState::kFinishedLimit);
    }
}

void TerminalEngine::trackCommands() {
    // Seen once per chunk, after it was parsed: a command that left the alternate screen within
    // one chunk is not flagged.
    if (core_.folds.running && !core_.folds.running->usedAlternateScreen &&
        core_.alternateScreenActive()) {
        core_.folds.running->usedAlternateScreen = true;
    }
    // With nothing finished and no fold decision outstanding, the pass ends before the policy is
    // read or the blocks are rescanned.
    if (core_.folds.finished.empty() && !core_.folds.pendingAutoFold) return;
    // Entries wait (without ageing) while a full-screen program runs.
    if (core_.alternateScreenActive()) return;
    const AutoFoldPolicy policy =
        autoFoldOverride_ ? *autoFoldOverride_ : AutoFoldPolicy::current();
    const bool decideAtNextCommand =
        policy.enabled && policy.timing == AutoFoldPolicy::Timing::nextCommand;

    if (!core_.folds.pendingAutoFold) {
        rescanCommandBlocks();
    } else {
        // The pending pair holds a prompt row and the start counter at that command's end. If it
        // was stored with 7 and the counter is now 8, the next command has begun and the decision
        // is due. It is also due at once when the policy no longer waits for the next command.
        const bool due = !decideAtNextCommand ||
                         core_.folds.pendingAutoFold->second != core_.folds.commandStarts;
        if (core_.folds.finished.empty() && !due) return;
        rescanCommandBlocks();
        if (due) {
            // The pending entry is cleared before the lookups, so if its block or outcome has
            // gone, the decision is dropped and not retried on later passes.
            const std::int64_t promptRow =
                std::exchange(core_.folds.pendingAutoFold, std::nullopt)->first;
            const auto block =
                std::find_if(core_.folds.blocks.begin(), core_.folds.blocks.end(),
                             [&](const CommandBlock& b) { return b.promptRow == promptRow; });
            const auto stored = core_.folds.outcomes.find(promptRow);
            if (block != core_.folds.blocks.end() && stored != core_.folds.outcomes.end()) {
                stored->second = applyAutoFold(*block, stored->second, policy);
            }
        }
    }

    std::vector<FinishedCommand> kept;
    for (FinishedCommand& entry : core_.folds.finished) {
        const auto& blocks = core_.folds.blocks;
        // Finds the first block whose prompt lies below the entry's row; the one before it owns
        // the row. This relies on blocks being sorted by promptRow. With prompts at 10, 20 and 30,
        // row 20 belongs to the block at 20, row 35 to the newest block at 30, and row 5 to none,
        // so that entry is dropped.
        const auto after = std::upper_bound(
            blocks.begin(), blocks.end(), entry.row,
            [](std::int64_t row, const CommandBlock& block) { return row < block.promptRow; });
        if (after == blocks.begin()) continue;  // no block at or above its row
        const CommandBlock block = *(after - 1);
        if (after == blocks.end()) {
            // Its block is the newest one, not closed by a later prompt yet.
            if (++entry.age <= kFinishedAgeLimit) kept.push_back(entry);
            continue;
        }
        // No command has started since this one ended, so its outcome is stored unfolded now and
        // can be looked up while the fold decision waits. If another start has already been
        // counted, the decision is made straight away.
        if (decideAtNextCommand && entry.commandStarts == core_.folds.commandStarts) {
            core_.folds.outcomes[block.promptRow] = entry.outcome;
            core_.folds.pendingAutoFold = std::pair{block.promptRow, entry.commandStarts};
        } else {
            core_.folds.outcomes[block.promptRow] = applyAutoFold(block, entry.outcome, policy);
        }
    }
    core_.folds.finished = std::move(kept);

    // Trims the outcomes to those whose prompt row belongs to one of the newest 4096 blocks, taken
    // from the tail of the sorted list. Outcomes whose block is no longer listed go as well.
    if (core_.folds.outcomes.size() > kOutcomeLimit) {
        const auto& blocks = core_.folds.blocks;
        std::set<std::int64_t> newest;
        for (auto it = blocks.end() - std::min(blocks.size(), kOutcomeLimit); it != blocks.end();
             ++it) {
            newest.insert(it->promptRow);
        }
        std::erase_if(core_.folds.outcomes,
                      [&](const auto& entry) { return !newest.contains(entry.first); });
    }
}

// Returns the outcome to store, with autoFolded set only when this call folded the block. The
// caller must write it back to the outcomes map; only the folded set and the scroll offset are
// changed here.
CommandOutcome TerminalEngine::applyAutoFold(const CommandBlock& block, CommandOutcome outcome,
                                             const AutoFoldPolicy& policy) {
    if (!policy.enabled) return outcome;
    // Both ends count: output on rows 11 to 20 is 10 lines.
    const std::int64_t lines = block.outputEnd - block.outputStart + 1;
    if (core_.folds.folded.contains(block.promptRow)) return outcome;
    const std::string& command = cachedCommandText(block);
    const bool viewActive = foldViewActive();
    // The distance from the bottom comes from the fold view's own offset while that view is
    // active, otherwise from the core. The policy is told only whether it is above zero.
    const std::int64_t below =
        viewActive ? core_.folds.scrollFromBottom : core_.rowsBelowViewport();
    if (!policy.decide(command, lines, outcome, below > 0).fold) return outcome;
    // The offset was not in use until now, so a leftover value is cleared before the fold is
    // added.
    if (!viewActive) core_.folds.scrollFromBottom = 0;
    core_.folds.folded.insert(block.promptRow);
    outcome.autoFolded = true;
    return outcome;
}

std::string TerminalEngine::commandInputText(std::int64_t promptRow,
                                             std::int64_t outputStart) const {
    constexpr std::size_t kCellCodepoints = 16;
    std::string text;
    const std::uint16_t columns = core_.columnCount();
    std::uint32_t codepoints[kCellCodepoints];
    // Reads from the prompt row up to, but not including, the output's first row, and always at
    // least the prompt row: 10 and 12 give rows 10 and 11, 10 and 10 give row 10. Nothing is
    // inserted between rows, so a command wrapped over two rows comes back as one line.
    for (std::int64_t row = promptRow; row < std::max(promptRow + 1, outputStart); ++row) {
        for (std::uint16_t column = 0; column < columns; ++column) {
            TesseltPoint point{};
            point.tag = TESSELT_POINT_SCREEN;
            point.value.coordinate.x = column;
            point.value.coordinate.y = static_cast<std::uint32_t>(row);
            TesseltGridRef ref{};
            std::uint64_t cell = 0;
            std::uint32_t content = 0;
            // The order matters, as each call fills what the next one reads. A failure at any step
            // skips the cell.
            if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0 ||
                tesselt_grid_ref_cell(&ref, &cell) != 0 ||
                tesselt_cell_get(cell, TESSELT_CELL_SEMANTIC_CONTENT, &content) != 0 ||
                content != 1) {
                continue;
            }
            std::size_t count = 0;
            // A cell that counts as input but whose text cannot be read becomes a space, which
            // keeps its neighbours apart.
            if (tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) != 0) {
                text.push_back(' ');
                continue;
            }
            for (std::size_t i = 0; i < count; ++i) {
                if (isUnicodeScalar(codepoints[i])) appendUtf8(text, codepoints[i]);
            }
        }
    }
    // Leading and trailing horizontal whitespace goes.
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    // Text of blanks alone puts first at the end and last at the beginning; the comparison then
    // gives an empty string instead of building one from a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

// Passing no policy goes back to AutoFoldPolicy::current(). Folds already made stay, and the
// change counts from the next trackCommands pass.
void TerminalEngine::setAutoFoldOverride(std::optional<AutoFoldPolicy> policy) {
    locked([&] { autoFoldOverride_ = std::move(policy); });
}

// Returns a copy made under the lock, so the caller holds nothing that a later tracking pass could
// erase.
std::optional<CommandOutcome> TerminalEngine::outcome(std::int64_t promptRow) const {
    return locked([&]() -> std::optional<CommandOutcome> {
        const auto found = core_.folds.outcomes.find(promptRow);
        if (found == core_.folds.outcomes.end()) return std::nullopt;
        return found->second;
    });
}

}  // namespace TermEngine
