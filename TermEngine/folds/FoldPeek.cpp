// What the user sees of a block without unfolding it: the sticky header naming the command
// whose output fills the top of the viewport, and the peek at a folded block's output.
#include <algorithm>

#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {

// Answers two questions about command blocks while holding the core lock, and returns nothing when
// no block applies. stickyCommand rescans first, so it works on current rows, finds the block
// covering the top view row and checks that its output is still there. foldPeek starts from
// state_.visible, the rows of the last drawn frame, because a view row only has meaning against
// what was drawn. Both take the command text through cachedCommandText.
std::optional<CommandFolds::StickyCommand> CommandFolds::stickyCommand() {
    return core_.locked([&]() -> std::optional<StickyCommand> {
        if (!foldOperationsAllowed()) return std::nullopt;
        rescanCommandBlocks();
        const CommandBlock* block = nullptr;
        std::int64_t top = 0;
        // A folded block's summary at the top stands for its whole output, so outputStart serves
        // as the top row and passes the range test below.
        if (const auto prompt = summaryPromptRow(0)) {
            block = blockWithPromptRow(*prompt);
            if (block == nullptr) return std::nullopt;
            top = block->outputStart;
        } else {
            const auto row = screenRowOfViewRow(0);
            if (!row) return std::nullopt;
            top = *row;
            // The search starts one row above the top, so a prompt that is itself the top row does
            // not get a header repeating it.
            block = lastBlockAtOrAbove(top - 1);
            if (block == nullptr) return std::nullopt;
        }
        if (!block->foldable() || top < block->outputStart || top > block->outputEnd)
            return std::nullopt;
        // A screen clear after the command started wiped what it wrote above the top row.
        const auto clear = std::upper_bound(state_.clearRows.begin(), state_.clearRows.end(), top);
        // clearRows is ascending, so the entry before the upper bound is the last clear at or
        // above the top. With a prompt at 40, a clear at 50 and the top at 60, the header is
        // dropped; with the top at 45 that clear does not count yet.
        if (clear != state_.clearRows.begin() && *(clear - 1) > block->promptRow)
            return std::nullopt;
        const CommandBlock found = *block;
        return StickyCommand{found.promptRow, cachedCommandText(found),
                             found.outputEnd - found.outputStart + 1,
                             state_.folded.contains(found.promptRow)};
    });
}

std::optional<CommandFolds::FoldPeek> CommandFolds::foldPeek(std::int64_t viewRow,
                                                             std::int64_t column,
                                                             std::int64_t lines) {
    return core_.locked([&]() -> std::optional<FoldPeek> {
        if (state_.folded.empty() || exclusions_.state().active || core_.alternateScreenActive() ||
            core_.mouseReportingActive()) {
            return std::nullopt;
        }
        if (viewRow < 0 || viewRow >= static_cast<std::int64_t>(state_.visible.size()))
            return std::nullopt;
        const ViewRow& row = state_.visible[static_cast<std::size_t>(viewRow)];
        std::int64_t promptRow = 0;
        if (row.kind == ViewRow::Kind::summary) {
            // On a summary row, first holds the prompt row of the block, not a row of its output.
            promptRow = row.first;
        } else if (row.kind == ViewRow::Kind::row && state_.folded.contains(row.first) &&
                   column <= 0) {
            promptRow = row.first;
        } else {
            return std::nullopt;
        }
        const CommandBlock* found = blockWithPromptRow(promptRow);
        // The drawn rows can be older than the block list, so the prompt may have no block by now.
        if (found == nullptr) return std::nullopt;
        const CommandBlock block = *found;
        const std::int64_t total = block.outputEnd - block.outputStart + 1;
        if (total < 1) return std::nullopt;
        if (exclusions_.outputRowsMasked(block.outputStart, block.outputEnd)) return std::nullopt;

        const std::int64_t n = std::max<std::int64_t>(lines, 1);
        const std::int64_t headEnd = std::min(block.outputStart + n - 1, block.outputEnd);
        // The tail never starts inside the head. With three lines, output 10 to 29 gives head 10
        // to 12, tail 27 to 29 and 14 hidden lines; output 10 to 14 gives head 10 to 12, tail 13
        // to 14 and none hidden. Output that fits the head leaves the tail empty.
        const std::int64_t tailStart = std::max(block.outputEnd - n + 1, headEnd + 1);
        const std::uint16_t columns = core_.columnCount();
        FoldPeek peek;
        peek.promptRow = promptRow;
        for (std::int64_t r = block.outputStart; r <= headEnd; ++r) {
            peek.head.push_back(
                core_.rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(r), columns, true));
        }
        for (std::int64_t r = tailStart; r <= block.outputEnd; ++r) {
            peek.tail.push_back(
                core_.rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(r), columns, true));
        }
        peek.command = cachedCommandText(block);
        peek.totalLines = total;
        peek.hiddenLines =
            std::max<std::int64_t>(0, total - static_cast<std::int64_t>(peek.head.size()) -
                                          static_cast<std::int64_t>(peek.tail.size()));
        if (const auto outcome = state_.outcomes.find(promptRow);
            outcome != state_.outcomes.end()) {
            peek.outcome = outcome->second;
        }
        return peek;
    });
}

}  // namespace TermEngine
