// The wrapping row's measuring and placing.
#include "app/widgets/WrappingRowLayout.h"

#include <QWidget>
#include <algorithm>

namespace Ombry {

WrappingRowLayout::WrappingRowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {}

// The layout owns its items, as Qt expects of a QLayout, and takeAt() answers null once the list
// is empty, which ends the loop.
WrappingRowLayout::~WrappingRowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingRowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* WrappingRowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize WrappingRowLayout::sizeHint() const {
    // One line: every item side by side.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        // The gap goes before each item but the first: three items 40 wide with spacing 10 ask for
        // 140.
        width += (width ? spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize WrappingRowLayout::minimumSize() const {
    // As narrow as the widest item, one to a line.
    QSize size;
    for (const QLayoutItem* item : items_)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int WrappingRowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void WrappingRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Measuring and placing share this one pass, so heightForWidth() and setGeometry() break lines at
// the same items. With width 100, spacing 10, line spacing 5, no margins and three items of 40 by
// 20, the first two stand at x 0 and 50, the third starts a line at y 25, and the height is 45.
int WrappingRowLayout::arrange(const QRect& rect, bool place) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // An item at the start of a line stays there even when it is too wide, which avoids an
        // empty line above it. QRect::right() is the last column inside, hence the 1.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            x = area.x();
            y += lineHeight + lineSpacing_;
            lineHeight = 0;
        }
        if (place) item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing_;
        lineHeight = std::max(lineHeight, size.height());
    }
    // y started below the top margin, so only the bottom one is still to be added.
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

}  // namespace Ombry
