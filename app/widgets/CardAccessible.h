// A card of the arrange and overview overlays as one selectable item: named by the card's own
// label (which also reads what the card holds, so it has no children of its own) and selected
// as the card is.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>

namespace Ombry {

template <class Card>
class CardAccessible : public QAccessibleWidget {
  public:
    CardAccessible(Card* card, QAccessible::Role role) : QAccessibleWidget(card, role) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return card()->accessibilityLabel();
        return QAccessibleWidget::text(kind);
    }
    QAccessible::State state() const override {
        QAccessible::State current = QAccessibleWidget::state();
        current.selectable = true;
        current.selected = card()->isSelected;
        return current;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

  protected:
    Card* card() const { return static_cast<Card*>(widget()); }
};

}  // namespace Ombry
