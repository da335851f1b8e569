// The tab content view's accessibility interface.
#include "app/tabs/TabAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLocale>

#include "app/pane/FindBar.h"
#include "app/pane/PaneGrabHandle.h"
#include "app/pane/PaneTitleBar.h"
#include "app/tabs/DividerView.h"
#include "app/tabs/PaneAccessibilityGroup.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibleFactory.h"

namespace Ombry {
namespace {

// Presents a tab as a group whose children are worked out at each query and never stored.
// childCount, child and indexOfChild all read the list from children(), so their indexes agree as
// long as the tab does not change in between. Building that list also syncs the pane groups, so
// even a count brings those widgets up to date.
class TabAccessible final : public QAccessibleWidget {
  public:
    explicit TabAccessible(TabContentView* tab) : QAccessibleWidget(tab, QAccessible::Grouping) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return tabAccessibilityLabel(tab()->panes().size());
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return static_cast<int>(children().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto all = children();
        // An index from an earlier count may be past the end by now, so it answers null.
        if (index < 0 || index >= static_cast<int>(all.size())) return nullptr;
        return QAccessible::queryAccessibleInterface(all[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        const auto all = children();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == child->object()) return static_cast<int>(i);
        return -1;
    }

  private:
    TabContentView* tab() const { return static_cast<TabContentView*>(widget()); }

    std::vector<QWidget*> children() const {
        TabContentView* view = tab();
        std::vector<QWidget*> result;
        if (view->isArranging)  // the overlay is the tab's only child while it arranges
            if (QWidget* overlay = view->arrangeOverlay) return {overlay};
        // Each pane as its accessibility group, in reading order (only the zoomed one).
        for (PaneAccessibilityGroup* group : PaneAccessibilityGroup::sync(*view))
            result.push_back(group);
        for (QObject* object : view->children()) {
            auto* widget = qobject_cast<QWidget*>(object);
            // Panes, their chrome and dividers are left out, the groups are already listed and the
            // find bar comes last. isHidden() tests the widget's own state, so children of a tab
            // that is itself hidden still count.
            if (!widget || widget->isHidden() || qobject_cast<PaneView*>(widget) ||
                qobject_cast<PaneTitleBar*>(widget) || qobject_cast<PaneGrabHandle*>(widget) ||
                qobject_cast<DividerView*>(widget) || qobject_cast<FindBar*>(widget) ||
                qobject_cast<PaneAccessibilityGroup*>(widget))
                continue;
            result.push_back(widget);
        }
        if (FindBar* bar = view->findBar()) result.push_back(bar);
        return result;
    }
};

}  // namespace

void installTabAccessibility() {
    // Each tab view's constructor comes through here, so repeated calls must do no harm.
    installAccessibleOnce<TabContentView, TabAccessible>();
    installPaneAccessibility();
}

QString paneCountPhrase(std::size_t panes) {
    // Only a count of exactly 1 takes the singular, so 0 gives "0 panes."; the number is written
    // in the user's locale.
    QString text =
        QCoreApplication::translate("TerminalReading", panes == 1 ? "%@ pane." : "%@ panes.");
    return text.replace(QStringLiteral("%@"), QLocale().toString(static_cast<qulonglong>(panes)));
}

QString tabAccessibilityLabel(std::size_t panes) {
    QString text = paneCountPhrase(panes);
    // Drops the phrase's closing full stop: "3 panes." becomes "3 panes" before the prefix is
    // added.
    text.chop(1);
    return QStringLiteral("Tab, ") + text;
}

}  // namespace Ombry
