/*
 * Derives the cell geometry from one face at its current pixel size. Ascent, descent, leading and
 * the advance of "M" are each rounded before being combined, so cell width, height and baseline
 * are whole pixels.
 */
#include "TermRender/atlas/CellMetrics.h"

#include <algorithm>
#include <cmath>

#include "TermRender/support/Nearest.h"

namespace TermRender {

GlyphAtlas::Metrics measureCellMetrics(const Font& regular) {
    const Font::LineMetrics line = regular.lineMetrics();
    const double advance = regular.advance(regular.glyphForCharacter(U'M'));
    const double a = std::ceil(line.ascent);
    const double d = std::ceil(line.descent);
    const double l = nearest(line.leading);
    GlyphAtlas::Metrics metrics;
    metrics.cellWidth = static_cast<float>(nearest(advance));
    metrics.cellHeight = static_cast<float>(a + d + l);
    // The smaller half of an odd leading goes above the text: a leading of 3 puts 1 pixel above
    // and 2 below.
    metrics.ascent = static_cast<float>(a + std::floor(l / 2));
    // At least 1, so lines stay visible at small sizes.
    metrics.lineThickness = static_cast<float>(std::max(nearest(line.underlineThickness), 1));
    // Taken from the rounded ascent, not the baseline (which adds half the leading).
    metrics.underlineY = std::min(
        static_cast<float>(a - nearest(line.underlinePosition) + metrics.lineThickness / 2),
        metrics.cellHeight - metrics.lineThickness);
    metrics.strikeY = static_cast<float>(nearest(a * 0.66));
    return metrics;
}

}  // namespace TermRender
