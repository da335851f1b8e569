// The pane groups: their upkeep in the tab, labels, custom actions, the place-beside menu and
// their accessibility interface.
#include "app/tabs/PaneAccessibilityGroup.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QLocale>
#include <QMenu>

#include "OmbryLibrary/layout/PaneReadingOrder.h"
#include "app/pane/PaneMenu.h"
#include "app/pane/PaneTitleBar.h"
#include "app/session/PaneEffects.h"
#include "app/widgets/AccessibilityAnnouncer.h"
#include "app/widgets/AccessibleFactory.h"
#include "app/widgets/ListedChildrenAccessible.h"

using OmbryLibrary::LayoutRect;
using TermMux::allSplitDirections;
using TermMux::SplitDirection;

namespace Ombry {
namespace {

// Gives each displayed pane an invisible group widget that assistive technology reads as one
// element with a label, actions and children. sync matches the groups to the tab's panes and
// returns them in reading order. GroupAccessible asks label and customActions afresh on each
// query, so its answers follow the current layout. The actions go back to the tab, its rearranger,
// the pane menu or the window layer's hooks.
constexpr double groupGap = 1.0;
constexpr QPoint menuPoint{20, 20};

QString reading(const char* english) {
    return QCoreApplication::translate("TerminalReading", english);
}

QString sideTitle(SplitDirection side) {
    static const char* const words[] = {"to the left of", "to the right of", "above", "below"};
    // Indexed by the enum value, so the words must keep the order left, right, up, down.
    QString text = reading(words[int(side)]);
    // The shared phrase is lower case; as a menu title it starts with a capital.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

// Shows the menu at the point in the anchor through the tab's chrome.
void present(TabContentView& tab, QMenu* menu, QWidget* anchor, QPoint at) {
    if (const auto& show = tab.chrome().menuPresenter) show(menu, anchor->mapToGlobal(at));
}

}  // namespace

PaneAccessibilityGroup::PaneAccessibilityGroup(PaneView* pane, TabContentView* tab)
    : QWidget(tab), pane_(pane) {
    // The group lies over the same area as its pane and must neither take the mouse nor paint or
    // accept focus.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

// Reuses the group of a pane that is still displayed, removes the others and creates what is
// missing, so assistive technology keeps its element across layout changes.
std::vector<PaneAccessibilityGroup*> PaneAccessibilityGroup::sync(TabContentView& tab) {
    const auto frames =
        tab.paneFrames(LayoutRect{0, 0, double(tab.width()), double(tab.height())}, groupGap);
    // The computed frames serve just for the order; the groups take their geometry from the panes
    // themselves.
    std::vector<PaneView*> panes = OmbryLibrary::paneReadingOrder(frames);
    // While a pane is zoomed the others are covered, so their groups go too.
    if (PaneView* zoomed = tab.zoomed()) panes = {zoomed};
    // Collected before the loop below, which takes groups out of the tab's children.
    std::vector<PaneAccessibilityGroup*> existing = [&] {
        std::vector<PaneAccessibilityGroup*> out;
        for (auto* group :
             tab.findChildren<PaneAccessibilityGroup*>(QString(), Qt::FindDirectChildrenOnly))
            out.push_back(group);
        return out;
    }();
    std::vector<PaneAccessibilityGroup*> ordered;
    for (PaneAccessibilityGroup* group : existing)
        if (std::find(panes.begin(), panes.end(), group->pane()) == panes.end()) {
            group->hide();
            group->setParent(nullptr);
            group->deleteLater();
        }
    for (PaneView* pane : panes) {
        PaneAccessibilityGroup* group = nullptr;
        for (PaneAccessibilityGroup* candidate : existing)
            if (candidate->pane() == pane && candidate->parentWidget() == &tab) group = candidate;
        if (!group) {
            group = new PaneAccessibilityGroup(pane, &tab);
            // Lowered so that the group lies beneath the panes and the rest of the tab's children.
            group->lower();
            group->show();
        }
        const QRect frame = tab.zoomed() == pane ? tab.rect() : pane->geometry();
        group->setGeometry(frame);
        ordered.push_back(group);
    }
    return ordered;
}

// Joins the parts with commas, for example the title's description, "pane 2 of 3", the place and
// "zoomed". A lone pane gets neither position nor place.
QString PaneAccessibilityGroup::label(PaneView* pane, TabContentView* tab) {
    if (!pane || !tab) return {};
    QStringList parts{pane->titleInfo(PaneView::Clock::now()).accessibilityDescription()};
    const auto leaves = tab->panes();
    if (leaves.size() > 1) {
        const auto found = std::find(leaves.begin(), leaves.end(), pane);
        // Counted from 1: the second leaf has offset 1 and reads as 2.
        const auto index = qlonglong(found - leaves.begin()) + 1;
        // "pane %ld of %ld": the position fills the first placeholder, the count the second.
        QString position = reading("pane %ld of %ld");
        const auto first = position.indexOf(QStringLiteral("%ld"));
        if (first >= 0) position.replace(first, 3, QLocale().toString(index));
        position.replace(QStringLiteral("%ld"), QLocale().toString(qlonglong(leaves.size())));
        parts << position;
        if (const QString place = tab->rearranger().placeDescription(pane); !place.isEmpty()) parts << place;
    }
    if (tab->zoomed() == pane) parts << reading("zoomed");
    return parts.join(QStringLiteral(", "));
}

// Offers a submenu per other pane with the four sides. The menu has no parent, so ownership passes
// to the caller.
QMenu* PaneAccessibilityGroup::placeBesideMenu(PaneView* pane, TabContentView* tab) {
    const QString title =
        reading("Place %@ beside")
            .replace(QStringLiteral("%@"), pane->titleInfo(PaneView::Clock::now()).name);
    auto* menu = new QMenu(title);
    // The menu can stay open while panes close, so its actions hold guarded pointers and do
    // nothing once the pane, the target or the tab is gone.
    QPointer<PaneView> weakPane(pane);
    QPointer<TabContentView> weakTab(tab);
    for (PaneView* other : tab->panes()) {
        if (other == pane) continue;
        QMenu* sub = menu->addMenu(other->titleInfo(PaneView::Clock::now()).name);
        sub->setTitle(other->titleInfo(PaneView::Clock::now()).name);
        QPointer<PaneView> weakTarget(other);
        for (SplitDirection side : allSplitDirections)
            sub->addAction(sideTitle(side), [weakPane, weakTarget, weakTab, side] {
                if (!weakPane || !weakTarget || !weakTab) return;
                weakTab->rearranger().placePane(weakPane, weakTarget, side);
                // Placing comes first; the moved pane then takes the focus in its new position.
                weakTab->focus(weakPane, true);
            });
    }
    return menu;
}

// Built anew on each call for the layout at that moment: moves need a neighbour, and zoom and
// place-beside need a second pane.
AccessibilityActions PaneAccessibilityGroup::customActions(PaneView* pane, TabContentView* tab) {
    AccessibilityActions actions;
    if (!pane || !tab) return actions;
    QPointer<PaneView> weakPane(pane);
    QPointer<TabContentView> weakTab(tab);
    // Wraps a body so that it runs just while pane and tab both exist. The handler returns true
    // even when they are gone.
    auto add = [&](const char* name, std::function<void(PaneView*, TabContentView*)> body) {
        actions.push_back({reading(name), [weakPane, weakTab, body = std::move(body)] {
                               if (weakPane && weakTab) body(weakPane, weakTab);
                               return true;
                           }});
    };
    // In the order of the direction enum, which indexes it.
    static const char* const moves[] = {"Move left", "Move right", "Move up", "Move down"};
    for (SplitDirection direction : allSplitDirections)
        if (tab->neighborPane(pane, direction))
            add(moves[int(direction)],
                [direction](PaneView* p, TabContentView* t) { t->rearranger().swapPane(p, direction); });
    const bool several = tab->panes().size() > 1;
    if (several) {
        add("Place beside\u2026", [](PaneView* p, TabContentView* t) {
            present(*t, placeBesideMenu(p, t), p, menuPoint);
        });
        // The window layer's moves, which also serve the pane menu's Move To items.
        add("Move to new tab", [](PaneView* p, TabContentView*) {
            // The hook is looked up when the action runs, not when the list is built; an empty one
            // makes the action do nothing.
            if (const auto move = PaneEffects::layoutActionsOf(p).moveToNewTab) move(*p);
        });
    }
    // Unlike the move to a new tab, this is offered for a lone pane too.
    add("Move to new window", [](PaneView* p, TabContentView*) {
        if (const auto move = PaneEffects::layoutActionsOf(p).moveToNewWindow) move(*p);
    });
    if (several)
        add(tab->zoomed() == pane ? "Unzoom" : "Zoom", [](PaneView* p, TabContentView* t) {
            // toggleZoom is given no pane, so the focus must be on this one first.
            t->focus(p, true);
            t->toggleZoom();
            // The zoom state is read again after the toggle, so the announcement tells what really
            // happened.
            if (t->zoomed() == p)
                announceForAccessibility(
                    reading("%@ zoomed.").replace(QStringLiteral("%@"), p->displayName()), t);
            else
                announceForAccessibility(
                    reading("Zoom off. %@").replace(QStringLiteral("%@"), t->paneCountPhrase()), t);
        });
    add("Rename", [](PaneView* p, TabContentView*) { PaneMenu::rename(p); });
    add("Colour",
        [](PaneView* p, TabContentView* t) { present(*t, PaneMenu::colorMenu(p), p, menuPoint); });
    add("Pane menu", [](PaneView* p, TabContentView* t) {
        t->focus(p, true);
        PaneTitleBar* bar = t->chrome().titleBar(p);
        // Without a title bar the menu hangs from the pane itself.
        QWidget* anchor = bar ? static_cast<QWidget*>(bar) : p;
        // Two pixels below the anchor: a bar 24 high puts the menu at y = 26.
        present(*t, PaneMenu::menu(p), anchor, QPoint(0, anchor->height() + 2));
    });
    return actions;
}

namespace {

// Presents a group as a grouping whose children are the real title bar and pane widgets, although
// those are not its children in the widget tree.
class GroupAccessible final : public ListedChildrenAccessible {
  public:
    explicit GroupAccessible(PaneAccessibilityGroup* group)
        : ListedChildrenAccessible(group, QAccessible::Grouping) {}
    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return PaneAccessibilityGroup::label(pane(), tab());
        if (kind == QAccessible::Description) return reading("pane");
        return ListedChildrenAccessible::text(kind);
    }
    QStringList actionNames() const override {
        QStringList names;
        for (const auto& action : PaneAccessibilityGroup::customActions(pane(), tab()))
            names << action.name;
        return names;
    }
    void doAction(const QString& name) override {
        // Actions are found by their translated name in a fresh list, so a name that no longer
        // applies, such as "Zoom" once the pane is zoomed, does nothing.
        for (const auto& action : PaneAccessibilityGroup::customActions(pane(), tab()))
            if (action.name == name) {
                action.handler();
                return;
            }
    }

  private:
    PaneAccessibilityGroup* group() const { return static_cast<PaneAccessibilityGroup*>(widget()); }
    PaneView* pane() const { return group()->pane(); }
    TabContentView* tab() const { return group()->tab(); }
    std::vector<QWidget*> listed() const override {
        std::vector<QWidget*> out;
        if (!pane() || !tab()) return out;
        // The title bar comes before the pane in reading order, and a hidden one is left out.
        if (PaneTitleBar* bar = tab()->chrome().titleBar(pane()); bar && !bar->isHidden())
            out.push_back(bar);
        out.push_back(pane());
        return out;
    }
};

}  // namespace

// Must run before assistive technology first asks for a group, or that group would not get this
// interface.
void installPaneAccessibility() {
    installAccessibleOnce<PaneAccessibilityGroup, GroupAccessible>();
}

}  // namespace Ombry
