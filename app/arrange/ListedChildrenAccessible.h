// An accessibility interface whose children are a list its subclass gives, in that order, rather
// than the widget's own children: the arrange overlay and the pane groups use it.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>
#include <vector>

namespace Ombry {

class ListedChildrenAccessible : public QAccessibleWidget {
  public:
    using QAccessibleWidget::QAccessibleWidget;
    int childCount() const override { return int(listed().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto all = listed();
        if (index < 0 || index >= int(all.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(all[std::size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const auto all = listed();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == child->object()) return int(i);
        return -1;
    }

  protected:
    virtual std::vector<QWidget*> listed() const = 0;
};

}  // namespace Ombry
