// Screenshot mode's part in the view: the row plan (excluded, hidden, folded and replaced rows),
// the replacement lines of anonymised prompts, and the cells the redactor masks on a row.
#include "TermEngine/core/CoreWords.h"
#include "TermEngine/engine/TerminalEngine.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Works out what a view shows in place of the terminal's own rows. currentRowPlan resolves the
// excluded ranges and hands them to screenshotRowPlan, which walks the command blocks and asks
// screenshotCommandLines how many lines a replaced command takes. The plan's maps are keyed by the
// last row of what they cover. screenshotRowMask stands apart from the plan: it gives the redactor
// the text around one row and maps the hits back to columns. None of these methods calls locked
// itself.
constexpr std::size_t kCellCodepoints = 16;
// Rows a logical line is followed up and down from one row.
constexpr std::int64_t kLogicalLineReach = 64;

// Scalars from 0x10000 up become two units: 0x1F600 less 0x10000 is 0xF600, which gives 0xD83D and
// 0xDE00. The caller must keep surrogate values out, as the first branch would push them
// unchanged.
void appendUtf16(std::u16string& text, std::uint32_t scalar) {
    if (scalar < 0x10000) {
        text.push_back(static_cast<char16_t>(scalar));
    } else {
        scalar -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (scalar >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (scalar & 0x3FF)));
    }
}

}  // namespace

// Absent when the excluded ranges cannot be resolved, which differs from a plan that excludes
// nothing.
std::optional<RowPlan> TerminalEngine::currentRowPlan() {
    const auto ranges = excludedOutputRanges();
    if (!ranges) return std::nullopt;
    return screenshotRowPlan(*ranges);
}

// False means a blank row, but also a row the core could not resolve.
bool TerminalEngine::rowHasText(std::int64_t row, std::uint16_t columns) const {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(row);
    TesseltGridRef ref{};
    if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0) return false;
    for (std::uint16_t column = 0; column < columns; ++column) {
        TesseltGridRef cellRef = ref;
        cellRef.x = column;
        std::uint64_t cell = 0;
        bool hasText = false;
        if (tesselt_grid_ref_cell(&cellRef, &cell) == 0 &&
            tesselt_cell_get(cell, TESSELT_CELL_HAS_TEXT, &hasText) == 0 && hasText) {
            return true;
        }
    }
    return false;
}

RowPlan TerminalEngine::screenshotRowPlan(const RowRanges& excludedRanges) {
    RowPlan plan;
    // Set before the mode is looked at, so the exclusions reach the plan in both cases.
    plan.excludedRanges = excludedRanges;
    const ScreenshotState& shot = core_.folds.screenshot;
    const std::uint16_t columns = shot.active ? core_.columnCount() : 0;
    if (!shot.active) {
        // Outside screenshot mode only folds count: the folded blocks alone are looked up.
        for (const std::int64_t promptRow : core_.folds.folded) {
            const CommandBlock* block = blockWithPromptRow(promptRow);
            if (block != nullptr && block->foldable())
                plan.foldedSummaries[block->outputEnd] = *block;
        }
        return plan;
    }
    const std::int64_t total = core_.totalRows();
    for (std::size_t i = 0; i < core_.folds.blocks.size(); ++i) {
        const CommandBlock block = core_.folds.blocks[i];
        const auto hidden = shot.hidden.find(block.promptRow);
        const ScreenshotHiddenPart* part = hidden == shot.hidden.end() ? nullptr : &hidden->second;
        auto hides = [part](ScreenshotHiddenPart what) { return part != nullptr && *part == what; };
        if (shot.active) {
            // The empty prompt at the bottom, and everything below it, is left out.
            if (i + 1 == core_.folds.blocks.size() && block.promptRow < total) {
                bool typed = false;
                for (std::int64_t row = block.outputStart; row < total && !typed; ++row) {
                    typed = rowHasText(row, core_.columnCount());
                }
                if (!typed) {
                    // The continue keeps this block out of the hiding, replacing and folding
                    // below.
                    plan.hiddenStretches[total - 1] = block.promptRow;
                    continue;
                }
            }
            bool replaceable = true;
            if (hides(ScreenshotHiddenPart::block)) {
                // The key is the last hidden row, the value the first. With promptRow 10,
                // outputStart 12 and outputEnd 20, hiding the block stores [20] = 10, the command
                // [11] = 10 and the output [20] = 12. The max keeps the command's rows covered
                // when outputEnd is smaller than their last row.
                plan.hiddenStretches[std::max(block.outputStart - 1, block.outputEnd)] =
                    block.promptRow;
                continue;
            }
            if (hides(ScreenshotHiddenPart::command)) {
                plan.hiddenStretches[block.outputStart - 1] = block.promptRow;
                // A hidden command leaves no row for a replacement, but its output can still be
                // folded.
                replaceable = false;
            } else if (hides(ScreenshotHiddenPart::output) && block.foldable()) {
                plan.hiddenStretches[block.outputEnd] = block.outputStart;
            }
            if (replaceable && shot.anonymizePrompts) {
                const auto lines = static_cast<std::int64_t>(
                    screenshotCommandLines(block.promptRow, columns).size());
                plan.replacedCommands[block.outputStart - 1] =
                    RowPlan::ReplacedCommand{block, lines};
            }
        }
        // A hidden output gets no summary, which would otherwise sit at the same outputEnd as the
        // hidden stretch.
        if (core_.folds.folded.contains(block.promptRow) && block.foldable() &&
            !(shot.active && hides(ScreenshotHiddenPart::output))) {
            plan.foldedSummaries[block.outputEnd] = block;
        }
    }
    return plan;
}

// An unknown prompt row gives an empty list, while a known block with an empty command gives one
// empty line.
std::vector<std::string> TerminalEngine::screenshotCommandLines(std::int64_t promptRow,
                                                                std::uint16_t columns) {
    const CommandBlock* found = blockWithPromptRow(promptRow);
    if (found == nullptr) return {};
    const std::string& command = cachedCommandText(*found);
    // 80 columns give 78 and 3 columns give 1; a width of 0 would break the modulo below.
    const std::size_t width = columns >= 4 ? columns - 2u : 1u;
    std::vector<std::string> lines;
    std::size_t scalars = 0;
    for (std::size_t i = 0; i < command.size(); ++i) {
        // Continuation bytes neither count nor open a line, so no UTF-8 sequence is split. At
        // width 78, code points 0 and 78 open the first and second line.
        const bool lead = (static_cast<unsigned char>(command[i]) & 0xC0) != 0x80;
        if (lead && scalars % width == 0) lines.emplace_back();
        if (lead) ++scalars;
        lines.back().push_back(command[i]);
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

TerminalEngine::RowMask TerminalEngine::screenshotRowMask(std::int64_t row, std::uint16_t columns,
                                                          const TermPrivacy::Redactor& redactor) {
    // Text to mask may wrap across rows, so the neighbours are searched with it. An unknown wrap
    // state ends the line.
    std::int64_t first = row;
    while (first > 0 && row - first < kLogicalLineReach &&
           core_.wrapContinuation(first).value_or(false))
        --first;
    const std::int64_t total = core_.totalRows();
    std::int64_t last = row;
    while (last + 1 < total && last + 1 - row <= kLogicalLineReach &&
           core_.wrapContinuation(last + 1).value_or(false))
        ++last;

    RowMask mask;
    std::vector<std::int64_t> positions;
    std::uint32_t codepoints[kCellCodepoints];
    for (std::int64_t y = first; y <= last; ++y) {
        TesseltPoint point{};
        point.tag = TESSELT_POINT_SCREEN;
        point.value.coordinate.y = static_cast<std::uint32_t>(y);
        TesseltGridRef rowRef{};
        if (tesselt_terminal_grid_ref(core_.terminal(), point, &rowRef) != 0) continue;
        for (std::uint16_t x = 0; x < columns; ++x) {
            TesseltGridRef ref = rowRef;
            ref.x = x;
            std::uint64_t cell = 0;
            if (tesselt_grid_ref_cell(&ref, &cell) != 0) continue;
            const std::uint32_t wide =
                cellWordField<std::uint32_t>(cell, TESSELT_CELL_WIDE).value_or(0);
            if (wide == 2 || wide == 3) continue;
            std::size_t count = 0;
            if (tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) != 0)
                count = 0;
            const std::size_t before = mask.text.size();
            for (std::size_t i = 0; i < count; ++i) {
                if (isUnicodeScalar(codepoints[i])) appendUtf16(mask.text, codepoints[i]);
            }
            // A cell without text becomes a space, which keeps the words on either side apart.
            if (mask.text.size() == before) mask.text.push_back(u' ');
            // One position per UTF-16 unit keeps both lists the same length: a surrogate pair in
            // row 5, column 3 of 80 adds 403 twice.
            positions.insert(positions.end(), mask.text.size() - before, y * columns + x);
        }
    }
    mask.columns.assign(columns, false);
    for (const std::int64_t position : redactor.maskedPositions(mask.text, positions)) {
        // Hits on neighbouring rows are dropped. With 80 columns, row 5 keeps 400 to 479, and 403
        // becomes column 3.
        if (position >= row * columns && position < (row + 1) * columns) {
            mask.columns[static_cast<std::size_t>(position - row * columns)] = true;
        }
    }
    return mask;
}

}  // namespace TermEngine
