// Text runs: cells gathered while they continue one another, shaped together at the flush.
#include "TermRender/frame/FrameBuilder.h"
#include "TermRender/support/Utf16.h"

namespace TermRender {

void FrameBuilder::addRunCell(std::uint16_t column, std::uint16_t row, const std::uint32_t* scalars,
                              std::size_t count, int variant, Float4 textColor, bool wide) {
    // A run continues only in the same row, face and colour and at exactly the next column, so a
    // skipped cell ends it.
    if (runRow_ != noRunRow &&
        (row != runRow_ || column != runNextCol_ || variant != runVariant_ || !(textColor == runColor_)))
        flushRun();
    if (runRow_ == noRunRow) {
        runRow_ = row;
        runVariant_ = static_cast<std::uint8_t>(variant);
        runColor_ = textColor;
    }
    const auto cell = static_cast<std::int32_t>(runCellCols_.size());
    runCellCols_.push_back(column);
    for (std::size_t i = 0; i < count; ++i) {
        // Invalid scalars are left out, but the cell keeps its entry in `runCellCols_`.
        if (!Utf16::isScalar(scalars[i])) continue;
        const int units = Utf16::append(runText_, scalars[i]);
        // One entry per UTF-16 unit: a scalar above U+FFFF adds two, both pointing to this cell.
        runUTF16ToCell_.insert(runUTF16ToCell_.end(), static_cast<std::size_t>(units), cell);
    }
    // After a wide cell at column 4 the run expects column 6.
    runNextCol_ = static_cast<std::uint16_t>(column + (wide ? 2 : 1));
}

void FrameBuilder::flushRun() {
    // A run may hold cells but no text; it is dropped without shaping.
    if (runText_.empty()) {
        runCellCols_.clear();
        runRow_ = noRunRow;
        return;
    }
    ++shapedRuns_;
    ensureRows(runRow_);
    auto& foregrounds = rowForegrounds_[runRow_];
    for (const GlyphAtlas::ShapedGlyph& glyph : atlas->shape(runText_, runVariant_, true)) {
        if (glyph.utf16Index < 0 || glyph.utf16Index >= static_cast<int>(runUTF16ToCell_.size())) continue;
        // Each glyph is placed at the cell its text came from, not by the shaper's advances, so
        // shaped text stays on the grid.
        const std::uint16_t column = runCellCols_[static_cast<std::size_t>(runUTF16ToCell_[static_cast<std::size_t>(glyph.utf16Index)])];
        appendGlyph(foregrounds, cellOrigin(column, runRow_), glyph.entry, runColor_);
    }
    runText_.clear();
    runUTF16ToCell_.clear();
    runCellCols_.clear();
    runRow_ = noRunRow;
}

}  // namespace TermRender
