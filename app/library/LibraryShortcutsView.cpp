// The shortcuts tab's grid.
#include "app/library/LibraryShortcutsView.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "app/library/LibraryPanelView.h"
#include "app/widgets/ElidedLabel.h"

namespace Ombry {

// Lays shortcut groups out in a grid whose column count follows the viewport's width. showGroups
// keeps a copy of the groups and builds the grid; a resize builds it again from that copy, but
// only when another number of columns fits. Each build makes a whole new body widget, so no label
// outlives a rebuild.
LibraryShortcutsView::LibraryShortcutsView(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("libraryShortcuts"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

int LibraryShortcutsView::columnCount() const {
    // Integer division: a viewport 680 wide gives (680 - 32) / 300 = 2 columns, one 400 wide gives
    // 1. The lower bound of 1 also keeps build from dividing by zero when the viewport is very
    // narrow.
    return std::max(1, (viewport()->width() - 2 * padding) / minimumColumnWidth);
}

void LibraryShortcutsView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // columns_ starts at 0 and columnCount is at least 1, so a resize before the first showGroups
    // builds an empty grid.
    if (columnCount() != columns_) build();
}

void LibraryShortcutsView::showGroups(
    const std::vector<OmbryLibrary::LibraryContext::ShortcutGroup>& groups) {
    groups_ = groups;
    build();
}

void LibraryShortcutsView::build() {
    const auto& groups = groups_;
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(padding, padding, padding, padding);
    grid->setVerticalSpacing(padding);
    grid->setHorizontalSpacing(padding);
    const int columns = columnCount();
    columns_ = columns;
    const QFont keyFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    entries_ = 0;
    int index = 0;
    for (const auto& group : groups) {
        auto* cell = new QWidget(body);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto* title = new QLabel(QString::fromStdString(group.title).toUpper(), cell);
        QFont caption = title->font();
        caption.setPointSizeF(caption.pointSizeF() - 3);
        caption.setWeight(QFont::DemiBold);
        title->setFont(caption);
        title->setForegroundRole(QPalette::PlaceholderText);
        column->addWidget(title);
        for (const auto& entry : group.entries) {
            auto* line = new QHBoxLayout;
            // A long title gives way to the keys rather than widening its column, and says so
            // with an ellipsis.
            auto* name = new ElidedLabel(QString::fromStdString(entry.title), Qt::ElideRight, cell);
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(name, 1);
            auto* keys = new QLabel(QString::fromStdString(entry.keys), cell);
            keys->setFont(keyFont);
            keys->setStyleSheet(
                QStringLiteral("QLabel { background: rgba(128,128,128,0.18); border-radius: 5px; "
                               "padding: 0 6px; }"));
            line->addWidget(keys);
            column->addLayout(line);
            ++entries_;
        }
        // Fills row by row: with 2 columns, the group at index 3 lands in row 1, column 1. Top
        // alignment keeps a short group level with a taller neighbour.
        grid->addWidget(cell, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    for (int column = 0; column < columns; ++column) grid->setColumnStretch(column, 1);
    // The row past the last one used takes all spare height, so few groups stay at the top instead
    // of spreading out.
    grid->setRowStretch(grid->rowCount(), 1);
    // The scroll area owns its widget and deletes the previous body here, with all its labels.
    setWidget(body);
    // setWidget turns the body's background on; the panel's own shows through.
    body->setAutoFillBackground(false);
    // Comes last because it has to reach every label created above.
    LibraryPanelView::adoptPalette(body, palette());
}

}  // namespace Ombry
