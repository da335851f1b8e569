// Screenshot mode's part in the view: the row plan (excluded, hidden, folded and replaced rows)
// and the replacement lines of anonymised prompts.
#include "TermEngine/folds/CommandFolds.h"

namespace TermEngine {

// Works out which screen rows the view leaves out, sums up or replaces. The plan's maps are keyed
// by the last screen row of each stretch, and the value gives its first row or its block.
// currentRowPlan feeds in the excluded output ranges and returns nothing when these are
// unavailable. Outside screenshot mode only folds enter the plan; within it each block is checked
// for hidden parts, prompt replacement and folding, in that order. screenshotCommandLines wraps
// the replacement text both for the line count here and for the later drawing.
std::optional<RowPlan> CommandFolds::currentRowPlan() {
    const auto ranges = exclusions_.excludedOutputRanges();
    if (!ranges) return std::nullopt;
    return screenshotRowPlan(*ranges);
}

RowPlan CommandFolds::screenshotRowPlan(const OutputExclusions::RowRanges& excludedRanges) {
    RowPlan plan;
    plan.excludedRanges = excludedRanges;
    const ScreenshotState& shot = exclusions_.state();
    const std::uint16_t columns = shot.active ? core_.columnCount() : 0;
    if (!shot.active) {
        // Outside screenshot mode only folds count: the folded blocks alone are looked up.
        for (const std::int64_t promptRow : state_.folded) {
            const CommandBlock* block = blockWithPromptRow(promptRow);
            if (block != nullptr && block->foldable())
                plan.foldedSummaries[block->outputEnd] = *block;
        }
        return plan;
    }
    const std::int64_t total = core_.totalRows();
    for (std::size_t i = 0; i < state_.blocks.size(); ++i) {
        const CommandBlock block = state_.blocks[i];
        const auto hidden = shot.hidden.find(block.promptRow);
        const ScreenshotHiddenPart* part = hidden == shot.hidden.end() ? nullptr : &hidden->second;
        auto hides = [part](ScreenshotHiddenPart what) { return part != nullptr && *part == what; };
        if (shot.active) {
            // The empty prompt at the bottom, and everything below it, is left out.
            if (i + 1 == state_.blocks.size() && block.promptRow < total) {
                bool typed = false;
                // The newest block is stored with an empty output range, so the search runs to the
                // last screen row and not to outputEnd.
                for (std::int64_t row = block.outputStart; row < total && !typed; ++row) {
                    typed = core_.rowHasText(row, core_.columnCount());
                }
                if (!typed) {
                    plan.hiddenStretches[total - 1] = block.promptRow;
                    continue;
                }
            }
            bool replaceable = true;
            if (hides(ScreenshotHiddenPart::block)) {
                // Hides prompt and output together: prompt 20 with output 21 to 25 stores 25 ->
                // 20. Without output the stretch ends on the row before outputStart.
                plan.hiddenStretches[std::max(block.outputStart - 1, block.outputEnd)] =
                    block.promptRow;
                continue;
            }
            if (hides(ScreenshotHiddenPart::command)) {
                plan.hiddenStretches[block.outputStart - 1] = block.promptRow;
                // The command's rows are already hidden under the same key, so they must not also
                // be replaced.
                replaceable = false;
            } else if (hides(ScreenshotHiddenPart::output) && block.foldable()) {
                plan.hiddenStretches[block.outputEnd] = block.outputStart;
            }
            if (replaceable && shot.anonymizePrompts) {
                // Only the count is stored. Drawing wraps again, so both must use the same column
                // count for the line indexes to match.
                const auto lines = static_cast<std::int64_t>(
                    screenshotCommandLines(block.promptRow, columns).size());
                plan.replacedCommands[block.outputStart - 1] =
                    RowPlan::ReplacedCommand{block, lines};
            }
        }
        // Hidden output wins over a fold. Both would be keyed by outputEnd, and the same rows
        // would be claimed twice.
        if (state_.folded.contains(block.promptRow) && block.foldable() &&
            !(shot.active && hides(ScreenshotHiddenPart::output))) {
            plan.foldedSummaries[block.outputEnd] = block;
        }
    }
    return plan;
}

std::vector<std::string> CommandFolds::screenshotCommandLines(std::int64_t promptRow,
                                                              std::uint16_t columns) {
    const CommandBlock* found = blockWithPromptRow(promptRow);
    if (found == nullptr) return {};
    const std::string& command = cachedCommandText(*found);
    // Two columns are kept for the "$ " in front: 80 columns give 78 per line, so 200 scalars make
    // lines of 78, 78 and 44. Below four columns the width is 1.
    const std::size_t width = columns >= 4 ? columns - 2u : 1u;
    std::vector<std::string> lines;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        // A line can break only before a lead byte, so a multi-byte scalar is never split.
        // lines.back() relies on the command starting with a lead byte.
        const bool lead = (static_cast<unsigned char>(command[i]) & 0xC0) != 0x80;
        if (lead && scalars % width == 0) lines.emplace_back();
        if (lead) ++scalars;
        lines.back().push_back(command[i]);
    }
    // An empty command still takes one line, which shows the bare prompt sign; a prompt row
    // without a block gives no lines.
    if (lines.empty()) lines.emplace_back();
    return lines;
}

}  // namespace TermEngine
