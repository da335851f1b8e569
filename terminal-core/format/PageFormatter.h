// The cells of one page, between a start and an end point, as plain text, VT or HTML.
//
// One call formats one page. The rows of a range and the cells of each row's segment are read in
// order; a row without content only adds a pending line break and blank cells only add to a
// pending blank count, so that line breaks and blanks are written only when content follows
// them. What is still pending at the end of the page is returned as the TrailingState, which the
// caller hands to the call for the next page. Styles and links opened in VT or HTML are closed
// before the call returns, so every call's output stands alone. With a cell map every byte
// written gets the coordinate of the cell it stands for.
#pragma once

#include <cstdint>
#include <optional>

#include "base/CoreError.h"
#include "format/FormatSink.h"
#include "search/PageText.h"
#include "search/SearchArray.h"

namespace zaririrovi {

struct Page;

enum class FormatKind : uint32_t { plain = 0, vt = 1, html = 2 };

// Line breaks and blank cells owed at the end of a page.
struct TrailingState {
    uint64_t rows = 0;
    uint64_t cells = 0;

    friend bool operator==(const TrailingState&, const TrailingState&) = default;
};

// One entry per byte of output (CellCoordinate: column and row of the page).
using CellMap = SearchArray<CellCoordinate>;

// The options of the content, screen and terminal levels that every page call shares.
struct PageOptionsHead {
    FormatKind format = FormatKind::plain;
    bool unwrap = false;
    bool trim = true;  // plain only: a space counts as a blank
};

struct PageFormatterOptions {
    const Page* page = nullptr;
    PageOptionsHead head;
    CellMap* cellMap = nullptr;  // null: no cell map
    uint64_t cellMapBase = 0;    // entries of the map that belong to earlier output
    std::optional<TrailingState> trailingIn;
    uint16_t startX = 0;
    uint16_t startY = 0;
    std::optional<uint16_t> endX;
    std::optional<uint16_t> endY;
    bool rectangle = false;
};

class PageFormatter final {
  public:
    // The page's content to sink; WriteFailed when the sink refuses a write or the cell map
    // cannot grow (what was written stays written).
    [[nodiscard]] static Result<TrailingState> format(const PageFormatterOptions& options,
                                                      FormatSink& sink) noexcept;
};

}  // namespace zaririrovi
