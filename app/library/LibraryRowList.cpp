// The library's row list.
#include "app/library/LibraryRowList.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

namespace Ombry {

// Turns a row count into a scrolling list. showRows passes the count to the model, which resets
// the view when it changed and reports refreshed data when it stayed the same and is not zero. The
// list then centres a newly selected row and repaints. Left clicks and context menu requests on a
// row go out as signals carrying its index.
void LibraryRowCount::setCount(int count) {
    if (count == count_) {
        if (count > 0) Q_EMIT dataChanged(index(0), index(count - 1));
        return;
    }
    beginResetModel();
    count_ = count;
    endResetModel();
}

int LibraryRowCount::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count_;
}

QVariant LibraryRowCount::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rowData) return {};
    return rowData(index.row(), role);
}

LibraryRowList::LibraryRowList(QStyledItemDelegate* painter, int rowHeight, QWidget* parent)
    : QListView(parent), rows_(this), rowHeight_(rowHeight) {
    setModel(&rows_);
    // setItemDelegate takes no ownership, so this parent is what deletes the painter along with
    // the list.
    painter->setParent(this);
    setItemDelegate(painter);
    setUniformItemSizes(true);
    setSpacing(rowSpacing);
    // The view itself leaves rowSpacing above the first row: a margin of 8 - 2 = 6 plus that 2
    // gives the full padding of 8.
    setViewportMargins(padding, padding - rowSpacing, padding, padding - rowSpacing);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(false);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

void LibraryRowList::showRows(int count, int selected) {
    rows_.setCount(count);
    // Runs after setCount so that the index exists. An unchanged selection is not scrolled to
    // again, which leaves the user's own scrolling alone on a plain refresh.
    if (selected >= 0 && selected < count && selected != selected_)
        scrollTo(rows_.index(selected), QAbstractItemView::PositionAtCenter);
    selected_ = selected;
    viewport()->update();
}

void LibraryRowList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const QRect rect = visualRect(index);
        Q_EMIT rowClicked(index.row(), event->position().toPoint() - rect.topLeft());
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void LibraryRowList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid()) Q_EMIT rowMenuRequested(index.row(), event->globalPos());
}

}  // namespace Ombry
