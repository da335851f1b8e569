// A pane as assistive technology meets it: an invisible group over the pane's frame, labelled
// with its name, its place among the tab's panes and whether it is zoomed, whose children are the
// pane's title bar and the pane, and whose custom actions move, place, zoom, rename, colour or
// open the menu of the pane (shown through the tab chrome's menu presenter). The tab lists the
// groups in reading order (arrange mode aside). The group holds its pane weakly, is a child of the
// tab it groups a pane of, and never takes a click. Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "app/pane/PaneView.h"
#include "app/tabs/TabContentView.h"
#include "app/widgets/AccessibilityAction.h"

namespace Ombry {

class PaneAccessibilityGroup final : public QWidget {
    Q_OBJECT
  public:
    PaneAccessibilityGroup(PaneView* pane, TabContentView* tab);

    PaneView* pane() const { return pane_; }
    // The tab it is a child of; null once the tab let it go.
    TabContentView* tab() const { return qobject_cast<TabContentView*>(parentWidget()); }

    // Brings the tab's groups up to date (one per visible pane, placed over it, below the tab's
    // other children) and answers them in reading order.
    static std::vector<PaneAccessibilityGroup*> sync(TabContentView& tab);
    static QString label(PaneView* pane, TabContentView* tab);
    static AccessibilityActions customActions(PaneView* pane, TabContentView* tab);
    // The "Place <name> beside" menu: a submenu per other pane with its four sides.
    static QMenu* placeBesideMenu(PaneView* pane, TabContentView* tab);

  private:
    QPointer<PaneView> pane_;
};

// Installs the accessibility factory of the pane groups; once per program, idempotent.
void installPaneAccessibility();

}  // namespace Ombry
