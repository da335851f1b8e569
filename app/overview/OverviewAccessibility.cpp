// The accessibility interfaces of the layout overview: the overlay as the group "Layout
// overview" with its search panel, visible cards, saved-layout list and help in that order; each
// card as a group named by its label, selectable and showing whether it is selected.
#include <QAccessible>
#include <QAccessibleWidget>

#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewTabCard.h"
#include "app/widgets/AccessibleFactory.h"
#include "app/widgets/ListedChildrenAccessible.h"

namespace Ombry {
namespace {

class CardAccessible final : public QAccessibleWidget {
  public:
    explicit CardAccessible(OverviewTabCard* card)
        : QAccessibleWidget(card, QAccessible::Grouping) {}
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
    // The pane labels are read through the card's own label.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

  private:
    OverviewTabCard* card() const { return static_cast<OverviewTabCard*>(widget()); }
};

QAccessibleInterface* overviewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("Ombry::LayoutOverviewView"))
        if (auto* view = qobject_cast<LayoutOverviewView*>(object))
            return new NamedOverlayAccessible<LayoutOverviewView>(
                view, QStringLiteral("Layout overview"));
    if (className == QLatin1String("Ombry::OverviewTabCard"))
        if (auto* card = qobject_cast<OverviewTabCard*>(object)) return new CardAccessible(card);
    return nullptr;
}

}  // namespace

void installOverviewAccessibility() {
    installAccessibleFactoryOnce<overviewFactory>();
}

}  // namespace Ombry
