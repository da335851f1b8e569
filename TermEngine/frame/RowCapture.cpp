// Conversion of captured cells into bidirectional layout input.
#include "TermEngine/frame/RowCapture.h"

namespace TermEngine {

// Copies the captured cells in [from, to) into layout cells, two columns wide when flagged wide,
// each owning its code points; from must not exceed to, as their unsigned difference sizes the
// reservation.
std::vector<BidiLayout::Cell> RowCapture::bidiCells(std::size_t from, std::size_t to) const {
    std::vector<BidiLayout::Cell> result;
    result.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        const CapturedCell& cell = cells[i];
        const auto first = codepoints.begin() + cell.start;
        result.push_back({cell.col, cell.flags.contains(CellFlags::wide) ? 2 : 1,
                          std::vector<std::uint32_t>(first, first + cell.count)});
    }
    return result;
}

}  // namespace TermEngine
