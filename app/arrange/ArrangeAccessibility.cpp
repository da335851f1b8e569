// The accessibility interfaces of arrange mode: the overlay as the group "Arrange panes" with its
// cards in reading order and the action bar; each card as a button with its label, selected
// state, press and custom actions.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

#include "app/arrange/ArrangeModeView.h"
#include "app/arrange/LayoutCardView.h"
#include "app/widgets/AccessibleFactory.h"
#include "app/widgets/CardAccessible.h"
#include "app/widgets/ListedChildrenAccessible.h"

namespace Ombry {
namespace {

// A pane card: a button with the card's press and custom actions.
class PaneCardAccessible final : public CardAccessible<LayoutCardView> {
  public:
    explicit PaneCardAccessible(LayoutCardView* card)
        : CardAccessible<LayoutCardView>(card, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Description) return QStringLiteral("pane card");
        return CardAccessible<LayoutCardView>::text(kind);
    }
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
};

QAccessibleInterface* arrangeFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("Ombry::ArrangeModeView"))
        if (auto* view = qobject_cast<ArrangeModeView*>(object))
            return new NamedOverlayAccessible<ArrangeModeView>(view,
                                                               QStringLiteral("Arrange panes"));
    if (className == QLatin1String("Ombry::LayoutCardView"))
        if (auto* card = qobject_cast<LayoutCardView*>(object)) return new PaneCardAccessible(card);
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
