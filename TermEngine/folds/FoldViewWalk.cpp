// The walk over view rows: screen rows cell by cell (masked where the redactor says so), summary
// rows for folded blocks and the replacement lines of anonymised prompts.
#include <algorithm>

#include "TermEngine/core/CoreWords.h"
#include "TermEngine/core/StyleColor.h"
#include "TermEngine/folds/CommandFolds.h"
#include "TermEngine/folds/FoldSummary.h"
#include "TermText/text/Utf8Encoding.h"

namespace TermEngine {
namespace {

// Draws a list of view rows through a FrameVisitor, cell by cell. walkViewRows picks the path by
// row kind: screen rows are read from the terminal grid by drawScreenRowCells, while summaries and
// replacement commands are made into text and laid out by drawTextRow. The core lock is taken row
// by row and not for the whole walk, so state can change between rows, and the walk's validity
// test is repeated under the lock before grid cells or commands are drawn. With a redactor, a
// row's mask is worked out before its cells are visited.
constexpr RGB kSummaryColor{159, 180, 214};
constexpr RGB kFailureColor{242, 109, 109};
constexpr RGB kPromptSignColor{127, 140, 157};
constexpr RGB kMaskBackground{59, 65, 76};

}  // namespace

// Gives each scalar one cell, whatever its display width, and drops what does not fit in columns.
// The mask is indexed by view column, not by place in the text: with startColumn 2, mask entry 2
// covers the first scalar.
void CommandFolds::drawTextRow(FrameVisitor& visitor, std::uint16_t viewRow, std::uint16_t columns,
                               std::uint16_t startColumn, std::u32string_view text, RGB color,
                               CellFlags flags, const std::vector<bool>* mask) {
    const RowDescriptor descriptor{viewRow, false, false, false};
    std::uint16_t column = startColumn;
    for (const char32_t scalar : text) {
        if (column >= columns) break;
        if (mask != nullptr && column < mask->size() && (*mask)[column]) {
            // A masked cell is passed on without codepoints and without the caller's flags, so the
            // visitor gets nothing of the hidden text.
            visitor.visitCell(column, descriptor, nullptr, 0, color, kMaskBackground,
                              CellFlags{CellFlags::redacted}, std::nullopt);
        } else {
            const auto codepoint = static_cast<std::uint32_t>(scalar);
            visitor.visitCell(column, descriptor, &codepoint, 1, color, std::nullopt, flags,
                              std::nullopt);
        }
        ++column;
    }
}

// Reads the grid directly, so the caller must hold the core lock. A row that cannot be resolved
// draws nothing.
void CommandFolds::drawScreenRowCells(FrameVisitor& visitor, std::int64_t screenRow,
                                      std::uint16_t viewRow, std::uint16_t columns,
                                      const FoldedFrameColors& colors, bool consultSelection,
                                      const std::vector<bool>* mask) {
    TesseltPoint point{};
    point.tag = TESSELT_POINT_SCREEN;
    point.value.coordinate.y = static_cast<std::uint32_t>(screenRow);
    TesseltGridRef rowStart{};
    if (tesselt_terminal_grid_ref(core_.terminal(), point, &rowStart) != 0) return;
    TesseltSelection selection{};
    const bool selecting =
        consultSelection &&
        tesselt_terminal_get(core_.terminal(), TESSELT_DATA_SELECTION, &selection) == 0;
    const RowDescriptor descriptor{viewRow, false, false, false};
    std::uint32_t codepoints[kCellCodepoints];
    for (std::uint16_t column = 0; column < columns; ++column) {
        // The row's cells share its page node: one resolved reference, moved along the row.
        TesseltGridRef ref = rowStart;
        ref.x = column;
        std::uint64_t cell = 0;
        if (tesselt_grid_ref_cell(&ref, &cell) != 0) continue;
        const std::uint32_t wide =
            cellWordField<std::uint32_t>(cell, TESSELT_CELL_WIDE).value_or(0);
        // These cells get no visit at all, not even in a masked column, because the test comes
        // before the mask.
        if (wide == 2 || wide == 3) continue;
        CellFlags flags;
        if (wide == 1) flags.insert(CellFlags::wide);
        // The mask is tested before text, style or selection is read, so a masked cell shows only
        // the default foreground and the mask background. Blank cells are visited here too, which
        // leaves no gaps in the mask that would show where words end.
        if (mask != nullptr && column < mask->size() && (*mask)[column]) {
            flags.insert(CellFlags::redacted);
            visitor.visitCell(column, descriptor, nullptr, 0, colors.foreground, kMaskBackground,
                              flags, std::nullopt);
            continue;
        }
        // The cell word tells whether there is anything to draw.
        const bool hasText = cellWordField<bool>(cell, TESSELT_CELL_HAS_TEXT).value_or(false);
        const bool styled = cellWordField<bool>(cell, TESSELT_CELL_HAS_STYLE).value_or(false);
        const std::uint32_t content =
            cellWordField<std::uint32_t>(cell, TESSELT_CELL_CONTENT_TAG).value_or(0);
        // Content tags 2 and 3 mean the cell carries its own background, so such cells go on even
        // without text or style. While a selection exists, blank cells must go on as well, since
        // it may cover them.
        if (!hasText && !styled && content < 2 && !selecting) continue;
        RGB foreground = colors.foreground;
        std::optional<RGB> background;
        std::optional<RGB> lineColor;
        std::uint64_t style[2] = {0, 0};
        // The low half of style[0] is the foreground and the high half the background; the flags
        // come from the upper half of style[1]. A foreground that does not resolve falls back to
        // the default, while the background may stay empty.
        if (styled && tesselt_grid_ref_style(&ref, style) == 0) {
            foreground = styleColor(static_cast<std::uint32_t>(style[0]), colors.palette)
                             .value_or(colors.foreground);
            background = styleColor(static_cast<std::uint32_t>(style[0] >> 32), colors.palette);
            flags.insert(CellFlags::fromStyle(static_cast<std::uint16_t>(style[1] >> 32)).rawValue);
            lineColor = underlineColor(style[1], colors.palette);
        }
        // Cells erased with a background colour carry it in the cell itself.
        if (content == 2) {
            std::uint8_t index = 0;
            if (tesselt_cell_get(cell, TESSELT_CELL_BG_PALETTE_INDEX, &index) == 0) {
                background =
                    RGB{colors.palette[index].r, colors.palette[index].g, colors.palette[index].b};
            }
        } else if (content == 3) {
            TesseltColorRgb rgb{};
            if (tesselt_cell_get(cell, TESSELT_CELL_BG_RGB, &rgb) == 0)
                background = RGB{rgb.r, rgb.g, rgb.b};
        }
        if (selecting) {
            TesseltPoint at = point;
            at.value.coordinate.x = column;
            bool contains = false;
            if (tesselt_terminal_selection_contains(core_.terminal(), &selection, at, &contains) ==
                    0 &&
                contains) {
                flags.insert(CellFlags::selected);
            }
        }
        std::size_t count = 0;
        // When the text cannot be read the cell counts as blank, but it can still be drawn for its
        // background, selection or inverse flag.
        if (hasText && tesselt_grid_ref_graphemes(&ref, codepoints, kCellCodepoints, &count) != 0)
            count = 0;
        // A blank cell is worth a visit only if its area shows. Inverse counts because swapping
        // the colours paints the blank in the foreground colour.
        if (count == 0 && !background && !flags.contains(CellFlags::selected) &&
            !flags.contains(CellFlags::inverse)) {
            continue;
        }
        visitor.visitCell(column, descriptor, count == 0 ? nullptr : codepoints, count, foreground,
                          background, flags, lineColor);
    }
}

// row.first is the prompt row and row.second the index of one replacement line. The lines are
// wrapped afresh here and not taken from the row plan, so an index that no longer exists simply
// draws nothing.
void CommandFolds::drawCommandRow(FrameVisitor& visitor, const ViewRow& row, std::uint16_t viewRow,
                                  std::uint16_t columns, const FoldedFrameColors& colors,
                                  bool stateMatters, const std::function<bool()>& stillValid,
                                  const TermPrivacy::Redactor* redactor) {
    core_.locked([&] {
        if (stateMatters && !stillValid()) return;
        const std::vector<std::string> lines = screenshotCommandLines(row.first, columns);
        if (row.second < 0 || row.second >= static_cast<std::int64_t>(lines.size())) return;
        const CellFlags bold{CellFlags::bold};
        // Only the first line shows the sign, but the text of each line starts at column 2, so
        // wrapped lines align. screenshotCommandLines leaves these two columns free.
        if (row.second == 0)
            drawTextRow(visitor, viewRow, columns, 0, U"$ ", kPromptSignColor, bold, nullptr);
        std::optional<std::vector<bool>> mask;
        if (redactor != nullptr) {
            // All lines are matched as one text, each scalar at its cell's position.
            std::u16string text;
            // Holds one entry per UTF-16 unit of text, so both halves of a surrogate pair point to
            // the same cell and the two containers keep equal length.
            std::vector<std::int64_t> positions;
            for (std::size_t m = 0; m < lines.size(); ++m) {
                const std::u32string scalars = utf8Scalars(lines[m]);
                for (std::size_t j = 0; j < scalars.size(); ++j) {
                    const auto scalar = static_cast<std::uint32_t>(scalars[j]);
                    const std::size_t units = scalar > 0xFFFF ? 2 : 1;
                    if (units == 2) {
                        // Scalars above 0xFFFF need a surrogate pair: U+1F600 less 0x10000 is
                        // 0xF600, which gives 0xD83D and 0xDE00.
                        text.push_back(static_cast<char16_t>(0xD800 + ((scalar - 0x10000) >> 10)));
                        text.push_back(
                            static_cast<char16_t>(0xDC00 + ((scalar - 0x10000) & 0x3FF)));
                    } else {
                        text.push_back(static_cast<char16_t>(scalar));
                    }
                    positions.insert(positions.end(), units,
                                     static_cast<std::int64_t>(m * columns + 2 + j));
                }
            }
            mask.emplace(columns, false);
            const std::int64_t lineStart = row.second * columns;
            // The redactor answers for the whole command, so a match that wraps is masked on each
            // line it touches. Positions on other lines are left to the calls that draw those
            // lines.
            for (const std::int64_t position : redactor->maskedPositions(text, positions)) {
                if (position >= lineStart && position < lineStart + columns) {
                    (*mask)[static_cast<std::size_t>(position - lineStart)] = true;
                }
            }
        }
        drawTextRow(visitor, viewRow, columns, 2,
                    utf8Scalars(lines[static_cast<std::size_t>(row.second)]), colors.foreground,
                    bold, mask ? &*mask : nullptr);
    });
}

// Rows beyond kMaxViewRows are not drawn.
void CommandFolds::walkViewRows(FrameVisitor& visitor, const std::vector<ViewRow>& rows,
                                std::uint16_t columns, const FoldedFrameColors& colors,
                                const ViewRowWalk& walk) {
    // Cells and masks only while the state the walk began with still holds (lock held).
    auto stillValid = [&] {
        // Compares the revisions noted when the walk began with the present ones. It has to be
        // asked under the same lock that covers the drawing, or the state could change in between.
        return !walk.stateMatters ||
               exclusions_.screenshotStillValid(walk.revision, walk.gridRevision);
    };
    const std::size_t rowCount = std::min(rows.size(), CommandFolds::kMaxViewRows);
    const TermPrivacy::Redactor* redactor = walk.redactor ? &*walk.redactor : nullptr;
    // Rows of a private-key block are masked whole; the state carries from row to row.
    bool insideKeyBlock = false;
    for (std::size_t index = 0; index < rowCount; ++index) {
        const ViewRow& row = rows[index];
        const auto i = static_cast<std::uint16_t>(index);
        switch (row.kind) {
            case ViewRow::Kind::row:
                core_.locked([&] {
                    // Markers are reported only for rows that are the prompt of a foldable block,
                    // and never in a screenshot.
                    if (!walk.screenshot) {
                        const CommandBlock* block = blockWithPromptRow(row.first);
                        if (block != nullptr && block->foldable())
                            visitor.foldMarker(i, state_.folded.contains(row.first));
                    }
                    if (!stillValid()) return;
                    if (redactor == nullptr) {
                        // The selection is consulted only here, outside screenshots and without a
                        // redactor.
                        drawScreenRowCells(visitor, row.first, i, columns, colors, !walk.screenshot,
                                           nullptr);
                        return;
                    }
                    // The mask is built under the same lock as the drawing, so it describes the
                    // very cells that are visited.
                    OutputExclusions::RowMask mask =
                        exclusions_.screenshotRowMask(row.first, columns, *redactor);
                    // The start row and the end row are masked as well as those between: the state
                    // is cleared only after the end row's own mask has been filled. A block that
                    // starts and ends in one row leaves it false.
                    if (redactor->redactsKeyBlocks() &&
                        (insideKeyBlock || TermPrivacy::Redactor::startsKeyBlock(mask.text))) {
                        mask.columns.assign(columns, true);
                        insideKeyBlock = !TermPrivacy::Redactor::endsKeyBlock(mask.text);
                    }
                    drawScreenRowCells(visitor, row.first, i, columns, colors, false,
                                       &mask.columns);
                });
                break;
            case ViewRow::Kind::summary: {
                const CellFlags quiet{CellFlags::italic | CellFlags::faint};
                if (walk.checkEveryRow && !core_.locked(stillValid)) break;
                // In a screenshot the summary gives only the line count, without exit code or
                // duration.
                if (walk.screenshot) {
                    const std::string text =
                        "⋯ " + FoldSummary::countText(row.second, {}, walk.templates);
                    drawTextRow(visitor, i, columns, 2, utf8Scalars(text), kSummaryColor, quiet,
                                nullptr);
                    break;
                }
                // The outcome is copied out under the lock, so the label can be formatted after
                // releasing it.
                const std::optional<CommandOutcome> outcome =
                    core_.locked([&]() -> std::optional<CommandOutcome> {
                        const auto found = state_.outcomes.find(row.first);
                        if (found == state_.outcomes.end()) return std::nullopt;
                        return found->second;
                    });
                const FoldSummary::Label label =
                    FoldSummary::label(row.second, outcome, {}, walk.templates);
                const std::u32string text = utf8Scalars(label.text);
                if (!label.failureRange) {
                    drawTextRow(visitor, i, columns, 2, text, kSummaryColor, quiet, nullptr);
                    break;
                }
                // The offsets count scalars and text holds one element per scalar, so they index
                // it directly. Clamping b to at least a keeps substr in range and b - a from
                // wrapping.
                const auto a = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(label.failureRange->first, 0, text.size()));
                const auto b = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(label.failureRange->second, a, text.size()));
                const std::u32string_view all(text);
                drawTextRow(visitor, i, columns, 2, all.substr(0, a), kSummaryColor, quiet,
                            nullptr);
                // The text begins at column 2, so a range of 16 to 22 fills columns 18 to 23. The
                // cap stops the cast from wrapping to the left edge; a start of 65535 is at or
                // beyond any column count, and nothing is drawn.
                drawTextRow(visitor, i, columns,
                            static_cast<std::uint16_t>(std::min<std::size_t>(a + 2, 65535)),
                            all.substr(a, b - a), kFailureColor, CellFlags{CellFlags::bold},
                            nullptr);
                drawTextRow(visitor, i, columns,
                            static_cast<std::uint16_t>(std::min<std::size_t>(b + 2, 65535)),
                            all.substr(b), kSummaryColor, quiet, nullptr);
                break;
            }
            case ViewRow::Kind::command:
                // No lock is taken here because drawCommandRow takes it and runs the validity test
                // inside.
                drawCommandRow(visitor, row, i, columns, colors, walk.stateMatters, stillValid,
                               redactor);
                break;
            case ViewRow::Kind::blank:
                break;
        }
    }
}

}  // namespace TermEngine
