// Command tracking: start and end marks become running and finished commands, and finished
// commands are attached as outcomes to the blocks their prompts closed.
#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Passes a finished command may wait for its block to close.
constexpr std::int64_t kFinishedAgeLimit = 63;
// Outcomes kept at most (for the newest blocks).
constexpr std::size_t kOutcomeLimit = 4096;

}  // namespace

void CommandFolds::noteCommandStarted() {
    // This count is how trackCommands tells whether another command has started since one
    // finished.
    ++state_.commandStarts;
    state_.clearedOutput.reset();
    const std::int64_t row = core_.cursorPromptRow();
    state_.running = RunningCommand{row, autoFoldClock_(), false, {}};
    // Within one write the prompt of this command may not be scanned yet.
    state_.dirty = true;
    rescanCommandBlocks();
    // The end row is exclusive, so row + 1 includes the cursor's prompt row: a prompt at 40 with
    // the row at 41 reads rows 40 and 41. Without any block the command stays empty.
    if (!state_.blocks.empty())
        state_.running->command = commandInputText(state_.blocks.back().promptRow, row + 1);
}

// Queues the result instead of attaching it, because the block may not be closed by a later prompt
// yet; trackCommands does the matching. Without a recorded start, the duration and the alternate
// screen flag keep their defaults.
void CommandFolds::noteCommandFinished(std::optional<std::int32_t> exitCode) {
    const std::optional<RunningCommand> running = std::exchange(state_.running, std::nullopt);
    FinishedCommand entry;
    entry.row = running && running->row ? *running->row : core_.cursorPromptRow();
    entry.outcome.exitCode = exitCode;
    if (running) {
        // The clock can be replaced, so a reading earlier than the start is clamped to 0 rather
        // than giving a negative duration.
        entry.outcome.duration = std::max(0.0, autoFoldClock_() - running->start);
        entry.outcome.usedAlternateScreen = running->usedAlternateScreen;
    }
    entry.commandStarts = state_.commandStarts;
    state_.finished.push_back(entry);
    // Drops the oldest entries first, so the queue stays bounded even if no pass consumes it.
    if (state_.finished.size() > FoldState::kFinishedLimit) {
        state_.finished.erase(state_.finished.begin(),
                              state_.finished.end() - FoldState::kFinishedLimit);
    }
}

void CommandFolds::trackCommands() {
    // Seen once per chunk, after it was parsed: a command that left the alternate screen within
    // one chunk is not flagged.
    if (state_.running && !state_.running->usedAlternateScreen && core_.alternateScreenActive()) {
        state_.running->usedAlternateScreen = true;
    }
    if (state_.finished.empty() && !state_.pendingAutoFold) return;
    // Entries wait (without ageing) while a full-screen program runs.
    if (core_.alternateScreenActive()) return;
    // Read anew on each pass, so a waiting decision follows the policy in force now. If deferral
    // has since been switched off, the waiting block becomes due at once.
    const AutoFoldPolicy policy =
        autoFoldOverride_ ? *autoFoldOverride_ : AutoFoldPolicy::current();
    const bool decideAtNextCommand =
        policy.enabled && policy.timing == AutoFoldPolicy::Timing::nextCommand;

    if (!state_.pendingAutoFold) {
        rescanCommandBlocks();
    } else {
        // With deferral on, a block noted at count 7 waits while the count is 7 and is decided
        // once it differs, for example at 8.
        const bool due =
            !decideAtNextCommand || state_.pendingAutoFold->second != state_.commandStarts;
        if (state_.finished.empty() && !due) return;
        rescanCommandBlocks();
        if (due) {
            const std::int64_t promptRow =
                std::exchange(state_.pendingAutoFold, std::nullopt)->first;
            const auto block =
                std::find_if(state_.blocks.begin(), state_.blocks.end(),
                             [&](const CommandBlock& b) { return b.promptRow == promptRow; });
            const auto stored = state_.outcomes.find(promptRow);
            // The block or its outcome may have gone while the decision waited; then the decision
            // is simply dropped.
            if (block != state_.blocks.end() && stored != state_.outcomes.end()) {
                stored->second = applyAutoFold(*block, stored->second, policy);
            }
        }
    }

    std::vector<FinishedCommand> kept;
    for (FinishedCommand& entry : state_.finished) {
        const auto& blocks = state_.blocks;
        // With prompts at 0, 10 and 20, an entry at row 12 belongs to the block at 10, which the
        // prompt at 20 has closed. An entry at row 25 belongs to the newest block and has to wait.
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
        // Deferral applies only if no command has started since this one finished; otherwise the
        // next command is already here and the fold is decided now. The outcome is stored first
        // because the later pass looks it up.
        if (decideAtNextCommand && entry.commandStarts == state_.commandStarts) {
            state_.outcomes[block.promptRow] = entry.outcome;
            state_.pendingAutoFold = std::pair{block.promptRow, entry.commandStarts};
        } else {
            state_.outcomes[block.promptRow] = applyAutoFold(block, entry.outcome, policy);
        }
    }
    state_.finished = std::move(kept);

    if (state_.outcomes.size() > kOutcomeLimit) {
        const auto& blocks = state_.blocks;
        std::set<std::int64_t> newest;
        // The min keeps the iterator from moving before begin() when there are fewer blocks than
        // the limit. Outcomes whose prompt row is not among these newest blocks are then erased.
        for (auto it = blocks.end() - std::min(blocks.size(), kOutcomeLimit); it != blocks.end();
             ++it) {
            newest.insert(it->promptRow);
        }
        std::erase_if(state_.outcomes,
                      [&](const auto& entry) { return !newest.contains(entry.first); });
    }
}

// Works on its own copy of the outcome and returns it, marked autoFolded only if this call made
// the fold. A block that is already folded comes back unmarked.
CommandOutcome CommandFolds::applyAutoFold(const CommandBlock& block, CommandOutcome outcome,
                                           const AutoFoldPolicy& policy) {
    if (!policy.enabled) return outcome;
    // Both ends are inclusive: output rows 61 to 100 are 40 lines.
    const std::int64_t lines = block.outputEnd - block.outputStart + 1;
    if (state_.folded.contains(block.promptRow)) return outcome;
    const std::string& command = cachedCommandText(block);
    const bool viewActive = foldViewActive();
    const std::int64_t below = viewActive ? state_.scrollFromBottom : core_.rowsBelowViewport();
    if (!policy.decide(command, lines, outcome, below > 0).fold) return outcome;
    // This fold may bring the fold view into effect, and its offset could be left over from
    // earlier use, so it starts at the newest rows.
    if (!viewActive) state_.scrollFromBottom = 0;
    state_.folded.insert(block.promptRow);
    outcome.autoFolded = true;
    return outcome;
}

// Joins the cells whose semantic content is 1, which leaves out the other cells on the same rows.
// The prompt row is read even if outputStart is not below it. Nothing is inserted between rows, so
// a word wrapped at the right edge stays whole.
std::string CommandFolds::commandInputText(std::int64_t promptRow, std::int64_t outputStart) const {
    std::string text;
    const std::uint16_t columns = core_.columnCount();
    std::uint32_t codepoints[kCellCodepoints];
    for (std::int64_t row = promptRow; row < std::max(promptRow + 1, outputStart); ++row) {
        for (std::uint16_t column = 0; column < columns; ++column) {
            TesseltPoint point{};
            point.tag = TESSELT_POINT_SCREEN;
            point.value.coordinate.x = column;
            point.value.coordinate.y = static_cast<std::uint32_t>(row);
            TesseltGridRef ref{};
            std::uint64_t cell = 0;
            std::uint32_t content = 0;
            if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0 ||
                tesselt_grid_ref_cell(&ref, &cell) != 0 ||
                tesselt_cell_get(cell, TESSELT_CELL_SEMANTIC_CONTENT, &content) != 0 ||
                content != 1) {
                continue;
            }
            std::size_t count = 0;
            // A cell whose text cannot be read becomes a space, so its neighbours are not run
            // together.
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
    // base() points one past the last non-blank character, so "  ls " gives the range 2 to 4. In
    // blank or empty text first is the end and last the beginning, hence the comparison before the
    // string is built.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

// An absent policy returns this engine to the process-wide one. The change takes effect when
// trackCommands next reads the policy; folds already made stay.
void CommandFolds::setAutoFoldOverride(std::optional<AutoFoldPolicy> policy) {
    core_.locked([&] { autoFoldOverride_ = std::move(policy); });
}

std::optional<CommandOutcome> CommandFolds::outcome(std::int64_t promptRow) const {
    return core_.locked([&]() -> std::optional<CommandOutcome> {
        const auto found = state_.outcomes.find(promptRow);
        if (found == state_.outcomes.end()) return std::nullopt;
        return found->second;
    });
}

}  // namespace TermEngine
