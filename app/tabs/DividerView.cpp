// Divider gestures.
#include "app/tabs/DividerView.h"

#include <QMouseEvent>

namespace Ombry {

// Turns mouse gestures on a divider into calls of onDrag and onDoubleClick; the owner sets both
// and does the layout work.
DividerView::DividerView(OmbryLibrary::LayoutAxis axis, QWidget* parent)
    : QWidget(parent), axis_(axis) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAxis(axis);
}

void DividerView::setAxis(OmbryLibrary::LayoutAxis axis) {
    axis_ = axis;
    setCursor(axis == OmbryLibrary::LayoutAxis::vertical ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void DividerView::mousePressEvent(QMouseEvent* event) {
    // An ignored press would pass on to the parent widget.
    event->accept();
}

void DividerView::mouseMoveEvent(QMouseEvent* event) {
    // A copy: the layout pass that the drag starts installs a new callback.
    if ((event->buttons() & Qt::LeftButton) && onDrag) {
        auto drag = onDrag;
        // Parent coordinates stay meaningful while the strip itself moves under the pointer.
        drag(mapToParent(event->position()));
    }
    event->accept();
}

void DividerView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (onDoubleClick) {
        // The copy stays alive if the handler replaces onDoubleClick while it runs.
        auto doubleClick = onDoubleClick;
        doubleClick();
    }
    event->accept();
}

}  // namespace Ombry
