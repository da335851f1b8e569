// The accessibility interfaces of arrange mode: the overlay as the group "Arrange panes" with its
// cards in reading order and the action bar; each card as a button with its label, selected
// state, press and custom actions.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/LayoutCardView.h"
#include "app/widgets/AccessibleFactory.h"
#include "app/widgets/ListedChildrenAccessible.h"

namespace Ombry {
namespace {

class CardAccessible final : public QAccessibleWidget {
  public:
    explicit CardAccessible(LayoutCardView* card) : QAccessibleWidget(card, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return card()->accessibilityLabel();
        if (kind == QAccessible::Description) return QStringLiteral("pane card");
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
    QStringList actionNames() const override {
        QStringList names{pressAction()};
        for (const auto& action : card()->accessibilityActions()) names << action.name;
        return names;
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            card()->accessibilityPress();
            return;
        }
        for (const auto& action : card()->accessibilityActions())
            if (action.name == name) {
                action.handler();
                return;
            }
    }

  private:
    LayoutCardView* card() const { return static_cast<LayoutCardView*>(widget()); }
};

QAccessibleInterface* arrangeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("Ombry::ArrangeModeView"))
        if (auto* view = qobject_cast<ArrangeModeView*>(object))
            return new NamedOverlayAccessible<ArrangeModeView>(view,
                                                               QStringLiteral("Arrange panes"));
    if (className == QLatin1String("Ombry::LayoutCardView"))
        if (auto* card = qobject_cast<LayoutCardView*>(object)) return new CardAccessible(card);
    if (auto* widget = qobject_cast<QWidget*>(object);
        widget && widget->property("ombryToolbar").toBool())
        return new QAccessibleWidget(widget, QAccessible::ToolBar);
    return nullptr;
}

}  // namespace

void installArrangeAccessibility() {
    installAccessibleFactoryOnce<arrangeFactory>();
}

}  // namespace Ombry
