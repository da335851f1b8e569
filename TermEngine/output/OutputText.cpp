// Terminal text handed out of the pane: the plain text of a selection, the output of a command
// (under a cell, or the last one), and the scan of the last output for secrets. Each refuses
// while excluded outputs cannot be resolved or are touched.
#include "TermEngine/output/OutputText.h"

#include <algorithm>

namespace TermEngine {
namespace {

// Command output handed out at most: cells of its rows, bytes of its text.
constexpr std::int64_t kOutputCellLimit = 131'072;
// Bounds the rows from a prompt to its output before the typed command is read from them; at 80
// columns that allows 819 rows.
constexpr std::int64_t kCommandCellLimit = 65'536;
// Checked on the finished text, because one cell can take several UTF-8 bytes and the cell limit
// alone does not bound the size.
constexpr std::size_t kOutputByteLimit = 131'072;
// The secret scan: widest terminal, rows scanned at each end of a long output.
constexpr std::uint16_t kSecretScanColumnLimit = 256;
// Applies to each end, so an output of up to 32 rows is scanned whole.
constexpr std::int64_t kSecretScanEndRows = 16;

}  // namespace

std::optional<std::string> OutputText::selectionText(const TesseltSelection& selection) {
    // Unresolved ranges refuse the selection just as a touched range does, before any row text is
    // read.
    const auto ranges = exclusions_.excludedOutputRanges();
    if (!ranges || exclusions_.selectionTouchesExcludedOutput(selection, *ranges))
        return std::nullopt;
    const auto points = core_.selectionScreenPoints(selection);
    if (!points) return std::nullopt;
    const auto [a, b] = *points;
    const std::uint16_t columns = core_.columnCount();
    if (columns == 0) return std::nullopt;
    // The corners of a rectangle may come in either column order: 10 and 4 give columns 4 to 10 on
    // each row.
    const std::uint16_t left = std::min(a.x, b.x);
    const std::uint16_t right = std::max(a.x, b.x);
    std::string text;
    for (std::uint32_t row = a.y; row <= b.y; ++row) {
        std::uint16_t from = 0;
        std::uint16_t to = static_cast<std::uint16_t>(columns - 1);
        if (selection.rectangle) {
            from = left;
            to = std::min<std::uint16_t>(right, to);
        } else {
            if (row == a.y) from = a.x;
            if (row == b.y) to = std::min<std::uint16_t>(b.x, to);
        }
        // A row that wraps into the next is joined to it without a line break. If row 6 continues
        // row 5 in a selection of rows 5 to 7, the only break falls after row 6.
        const bool joinsNext =
            !selection.rectangle && row < b.y && core_.wrapContinuation(row + 1).value_or(false);
        // The end column is exclusive, so one is added after widening to 32 bits. When the range
        // is empty the row adds no text, though its line break still follows.
        if (from <= to)
            text += core_.rowText(TESSELT_POINT_SCREEN, row, static_cast<std::uint32_t>(to) + 1,
                                  !joinsNext, from);
        if (row < b.y && !joinsNext) text += '\n';
    }
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<std::string> OutputText::commandOutput(std::int64_t column, std::int64_t viewRow) {
    // One lock spans the lookup, the selection and the read, as selectionText needs it held and
    // the reference must still match the screen.
    return core_.locked([&]() -> std::optional<std::string> {
        const auto ref = folds_.gridRef(column, viewRow);
        if (!ref) return std::nullopt;
        TesseltSelection selection{};
        if (tesselt_terminal_select_output(core_.terminal(), &*ref, &selection) != 0)
            return std::nullopt;
        return selectionText(selection);
    });
}

// Callers rescan the command blocks first, since the answer rests on the newest prompt rows.
std::optional<OutputText::LastOutput> OutputText::clearedLastOutput() {
    const auto& cleared = folds_.state().clearedOutput;
    const auto& blocks = folds_.state().blocks;
    if (!cleared || folds_.state().running || blocks.empty()) return std::nullopt;
    // The current prompt must be the first one since the clear.
    const std::int64_t prompt = blocks.back().promptRow;
    // With the clear at row 100, prompts at 90 and 104 pass. Prompts at 102 and 104 do not,
    // because another command has been prompted for since the clear.
    if (prompt < cleared->top || (blocks.size() > 1 && blocks[blocks.size() - 2].promptRow >=
                                                           cleared->top))
        return std::nullopt;
    const std::uint16_t columns = core_.columnCount();
    std::int64_t first = cleared->top;
    while (first < prompt && !core_.rowHasText(first, columns)) ++first;
    // If no row has text, `first` has reached the prompt and the range is empty (104 to 103 for a
    // prompt at 104); callers must test for that.
    return LastOutput{first, prompt - 1, cleared->command};
}

std::optional<std::string> OutputText::lastCommandOutput(std::string_view command) {
    return core_.locked([&]() -> std::optional<std::string> {
        if (core_.alternateScreenActive()) return std::nullopt;
        folds_.rescanCommandBlocks();
        // Held in 64 bits so that the row and cell products below are computed without narrowing.
        const std::int64_t columns = core_.columnCount();
        if (columns == 0) return std::nullopt;
        TesseltSelection selection{};
        if (const auto cleared = clearedLastOutput()) {
            if (cleared->command != command || cleared->last < cleared->first ||
                (cleared->last - cleared->first + 1) * columns > kOutputCellLimit)
                return std::nullopt;
            // The start keeps column 0 from its zero initialisation, and the end is moved to the
            // last column of the last row, so the selection covers whole rows.
            TesseltPoint start{};
            start.tag = TESSELT_POINT_SCREEN;
            start.value.coordinate.y = static_cast<std::uint32_t>(cleared->first);
            TesseltPoint end = start;
            end.value.coordinate.x = static_cast<std::uint16_t>(columns - 1);
            end.value.coordinate.y = static_cast<std::uint32_t>(cleared->last);
            if (tesselt_terminal_grid_ref(core_.terminal(), start, &selection.start) != 0 ||
                tesselt_terminal_grid_ref(core_.terminal(), end, &selection.end) != 0)
                return std::nullopt;
        } else {
            // The last block is the current prompt, so the finished command is the one before it
            // and two blocks are needed.
            if (folds_.state().blocks.size() < 2) return std::nullopt;
            const CommandBlock block = folds_.state().blocks[folds_.state().blocks.size() - 2];
            if (!block.foldable()) return std::nullopt;
            // At 80 columns, 1638 rows (131,040 cells) pass and 1639 rows (131,120 cells) are
            // refused, before any text is built.
            if ((block.outputEnd - block.outputStart + 1) * columns > kOutputCellLimit)
                return std::nullopt;
            if ((block.outputStart - block.promptRow) * columns > kCommandCellLimit)
                return std::nullopt;
            // Ties the output to the command the caller means: if another one has finished last,
            // nothing is returned.
            if (folds_.commandInputText(block.promptRow, block.outputStart) != command)
                return std::nullopt;
            // Any cell of the output would do for the core's output selection; column 0 of its
            // first row is used.
            TesseltPoint point{};
            point.tag = TESSELT_POINT_SCREEN;
            point.value.coordinate.y = static_cast<std::uint32_t>(block.outputStart);
            TesseltGridRef ref{};
            if (tesselt_terminal_grid_ref(core_.terminal(), point, &ref) != 0 ||
                tesselt_terminal_select_output(core_.terminal(), &ref, &selection) != 0)
                return std::nullopt;
        }
        // Both branches end here, so the exclusion check applies to a cleared screen's output too.
        auto text = selectionText(selection);
        if (!text || text->size() > kOutputByteLimit) return std::nullopt;
        return text;
    });
}

// False also covers the cases where nothing was scanned: the condition failed, a command is
// running, the terminal is too wide or no finished output was found.
bool OutputText::lastOutputContainsSecret(const std::function<bool()>& condition) {
    return core_.locked([&] {
        if (!condition()) return false;
        const std::uint16_t columns = core_.columnCount();
        if (folds_.state().running || !folds_.state().finished.empty() ||
            exclusions_.state().active || core_.alternateScreenActive() || columns < 1 ||
            columns > kSecretScanColumnLimit) {
            return false;
        }
        folds_.rescanCommandBlocks();
        std::int64_t outputStart = 0;
        std::int64_t outputEnd = -1;
        if (const auto cleared = clearedLastOutput()) {
            outputStart = cleared->first;
            outputEnd = cleared->last;
        } else {
            if (folds_.state().blocks.size() < 2) return false;
            const CommandBlock block = folds_.state().blocks[folds_.state().blocks.size() - 2];
            if (!block.foldable()) return false;
            // The outcome is looked up by prompt row; a command without a recorded one, or one
            // that used the alternate screen, is not scanned.
            const auto outcome = folds_.state().outcomes.find(block.promptRow);
            if (outcome == folds_.state().outcomes.end() || outcome->second.usedAlternateScreen)
                return false;
            outputStart = block.outputStart;
            outputEnd = block.outputEnd;
        }
        if (outputEnd < outputStart) return false;

        // Wrapped rows are gathered into one line before the check, so a secret broken across rows
        // is seen whole. A line is checked when the next one starts, and the last one after the
        // loop.
        auto scan = [&](std::int64_t first, std::int64_t last) {
            std::string line;
            for (std::int64_t row = first; row <= last; ++row) {
                if (row > first && !core_.wrapContinuation(row).value_or(false)) {
                    if (TermPrivacy::Redactor::containsSecrets(std::string_view(line))) return true;
                    line.clear();
                }
                line += core_.rowText(TESSELT_POINT_SCREEN, static_cast<std::uint32_t>(row),
                                      columns, false);
            }
            return TermPrivacy::Redactor::containsSecrets(std::string_view(line));
        };
        // An output of rows 200 to 299 is scanned at 200 to 215 and 284 to 299; the second part is
        // skipped when the first already shows a secret.
        const std::int64_t lines = outputEnd - outputStart + 1;
        if (lines > 2 * kSecretScanEndRows) {
            return scan(outputStart, outputStart + kSecretScanEndRows - 1) ||
                   scan(outputEnd - kSecretScanEndRows + 1, outputEnd);
        }
        return scan(outputStart, outputEnd);
    });
}

}  // namespace TermEngine
