// An accessibility interface whose children are a list its subclass gives, in that order, rather
// than the widget's own children: the arrange and overview overlays and the pane groups use it.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>
#include <utility>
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

// A tool's overlay as a named group whose children are the view's accessibility children.
template <typename View>
class NamedOverlayAccessible final : public ListedChildrenAccessible {
  public:
    NamedOverlayAccessible(View* view, QString name)
        : ListedChildrenAccessible(view, QAccessible::Grouping), name_(std::move(name)) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return name_;
        return ListedChildrenAccessible::text(kind);
    }

  private:
    std::vector<QWidget*> listed() const override {
        return static_cast<View*>(widget())->accessibilityChildren();
    }
    QString name_;
};

}  // namespace Ombry
