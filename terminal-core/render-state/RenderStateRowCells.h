#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/CoreError.h"
#include "render-state/RenderRow.h"
#include "render-state/RenderWalk.h"
#include "terminal/DynamicPalette.h"

namespace zaririrovi {

// Walks the cells of one render-state row and reads each as the host draws it: text, style,
// resolved colours and selection. Valid until the state's next update.
class RenderStateRowCells final {
public:
    void reset(const RenderRow& row, const Palette& palette) noexcept {
        row_ = &row;
        palette_ = &palette;
        walk_.reset(row.columns());
    }
    bool next() noexcept { return walk_.next(); }
    bool onCell() const noexcept { return row_ != nullptr && walk_.onElement(); }

    // The reads below need onCell().
    Cell cell() const noexcept { return row_->cells[walk_.at()]; }
    bool styled() const noexcept { return cell().style_id() != 0; }
    // The style record the last application of colour spans wrote; zero for an unstyled cell.
    Style style() const noexcept;
    bool selected() const noexcept;
    // Codepoints of the cell's text: 0 without text, else the base and its grapheme extras.
    uint32_t textLength() const noexcept;
    // The background (from a colour-only cell or the style) and the foreground (style only),
    // palette entries resolved through the state's palette; none when the cell has none.
    std::optional<ColorRgb> background() const noexcept;
    std::optional<ColorRgb> foreground() const noexcept;

    // Copies the codepoints (base first, 21 bits each) into buffer and sets length to their
    // count. OutOfSpace when buffer is null or holds fewer (the fitting ones are copied).
    Status codepoints(uint32_t* buffer, size_t capacity, size_t& length) const noexcept;
    // Encodes the text as UTF-8 and sets length to its byte count. OutOfSpace when buffer is null
    // or too small (nothing written, length holds the size needed); InvalidValue for a codepoint
    // above U+10FFFF or a surrogate half.
    Status utf8(uint8_t* buffer, size_t capacity, size_t& length) const noexcept;

private:
    const RenderRow* row_ = nullptr;
    const Palette* palette_ = nullptr;
    RenderWalk walk_;
};

}  // namespace zaririrovi
