// The accessibility interfaces of the layout overview: the overlay as the group "Layout
// overview" with its search panel, visible cards, saved-layout list and help in that order; each
// card as a group named by its label, selectable and showing whether it is selected.
#include <QAccessible>
#include <QAccessibleWidget>

#include "app/overview/LayoutOverviewView.h"
#include "app/overview/OverviewTabCard.h"
#include "app/widgets/AccessibleFactory.h"
#include "app/widgets/CardAccessible.h"
#include "app/widgets/ListedChildrenAccessible.h"

namespace Ombry {
namespace {

QAccessibleInterface* overviewFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("Ombry::LayoutOverviewView"))
        if (auto* view = qobject_cast<LayoutOverviewView*>(object))
            return new NamedOverlayAccessible<LayoutOverviewView>(
                view, QStringLiteral("Layout overview"));
    if (className == QLatin1String("Ombry::OverviewTabCard"))
        if (auto* card = qobject_cast<OverviewTabCard*>(object))
            return new CardAccessible<OverviewTabCard>(card, QAccessible::Grouping);
    return nullptr;
}

}  // namespace

void installOverviewAccessibility() {
    installAccessibleFactoryOnce<overviewFactory>();
}

}  // namespace Ombry
