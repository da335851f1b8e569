// The colour table's widgets: group headers and colour rows.
#include "app/settings/ColorTable.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <algorithm>
#include <cstdlib>

#include "app/settings/Swatch.h"

namespace Ombry {
namespace {

// The color is copied into the label's own palette, so other widgets keep theirs.
void useSecondaryColor(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
}

// Scales by 11/13, so a 13 point font becomes 11 points and other base sizes shrink in proportion.
QFont smallFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 11.0 / 13.0);
    return font;
}

}  // namespace

// The parameter is moved from, so the body must read rows_ and not rows.
ColorTable::ColorTable(std::vector<TesseltColorRows::Row> rows) : rows_(std::move(rows)) {
    // A table without rows is a programming error.
    if (rows_.empty()) std::abort();
    scroll_ = new QTableWidget(static_cast<int>(rows_.size()), 1);
    scroll_->horizontalHeader()->hide();
    scroll_->verticalHeader()->hide();
    // The single column fills the table's width, which lets each cell widget reach the right edge.
    scroll_->horizontalHeader()->setStretchLastSection(true);
    scroll_->setShowGrid(false);
    scroll_->setAlternatingRowColors(true);
    scroll_->setSelectionMode(QAbstractItemView::NoSelection);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::Box);
    scroll_->setAccessibleName(QCoreApplication::translate("TesseltTheme", "Colors to apply"));
    scroll_->setFixedSize(tableWidth, heightFor(rows_.size()));
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) {
        scroll_->setRowHeight(row, rowHeight + rowSpacing);
        // The table takes ownership of the cell widget, so viewFor() can return it without a
        // parent.
        scroll_->setCellWidget(row, 0, viewFor(rows_[row]));
    }
}

// The range is checked before the row is read, so a negative or too large index answers false.
bool ColorTable::isGroupRow(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) &&
           std::holds_alternative<TesseltColorRows::Section>(rows_[row]);
}

// Headers and colors count alike, as the constructor gives both the same height. Three rows give
// 78 + 4 = 82; eleven would need 286, are capped at 274 and give 278.
int ColorTable::heightFor(std::size_t rowCount) {
    const std::size_t list =
        std::min<std::size_t>((rowHeight + rowSpacing) * rowCount, maximumListHeight);
    return static_cast<int>(list) + border;
}

QWidget* ColorTable::viewFor(const TesseltColorRows::Row& row) const {
    if (std::holds_alternative<TesseltColorRows::Section>(row)) {
        auto* header = new QLabel(TesseltColorRows::name(row));
        QFont font = smallFont(header->font());
        font.setWeight(QFont::DemiBold);
        header->setFont(font);
        useSecondaryColor(header);
        header->setContentsMargins(8, 0, 8, 0);
        return header;
    }
    // With sections handled above, whatever is not Indexed is taken as NamedColor. A further kind
    // of row would make std::get throw std::bad_variant_access, so it needs its own branch here.
    const TermEngine::RGB color = std::holds_alternative<TesseltColorRows::Indexed>(row)
                                      ? std::get<TesseltColorRows::Indexed>(row).color
                                      : std::get<TesseltColorRows::NamedColor>(row).color;
    auto* view = new QWidget;
    auto* stack = new QHBoxLayout(view);
    stack->setContentsMargins(8, 0, 8, 0);
    stack->setSpacing(8);
    stack->setAlignment(Qt::AlignVCenter);
    stack->addWidget(new Swatch(QColor(color.r, color.g, color.b)));
    stack->addWidget(new QLabel(TesseltColorRows::name(row)));
    // The stretch takes the spare width and pushes the value to the right edge, so the values line
    // up whatever the length of the names.
    stack->addStretch(1);
    auto* value = new QLabel(TesseltColorRows::value(color));
    value->setFont(smallFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)));
    useSecondaryColor(value);
    stack->addWidget(value);
    return view;
}

}  // namespace Ombry
