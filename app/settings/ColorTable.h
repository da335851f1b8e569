// The table of colours a theme import would apply: one column, a header row per palette group,
// and for each colour its swatch, name and "#RRGGBB" value. `scroll` is the scrolling table the
// preview shows: 340 points wide and high enough for ten rows, the rest reached by scrolling.
#pragma once

#include <vector>

#include "app/settings/TesseltColorRows.h"

class QTableWidget;
class QWidget;

namespace Ombry {

class ColorTable final {
  public:
    static constexpr int tableWidth = 340;
    static constexpr int rowHeight = 24;
    static constexpr int rowSpacing = 2;
    static constexpr int maximumListHeight = 274;
    static constexpr int border = 4;

    // The rows must not be empty; the table is made without a parent.
    explicit ColorTable(std::vector<TesseltColorRows::Row> rows);
    ColorTable(const ColorTable&) = delete;
    ColorTable& operator=(const ColorTable&) = delete;

    QTableWidget* scroll() const { return scroll_; }
    const std::vector<TesseltColorRows::Row>& rows() const { return rows_; }
    bool isGroupRow(int row) const;
    // min(26 x rows, 274) + 4.
    static int heightFor(std::size_t rowCount);

  private:
    QWidget* viewFor(const TesseltColorRows::Row& row) const;

    QTableWidget* scroll_;
    std::vector<TesseltColorRows::Row> rows_;
};

}  // namespace Ombry
