// The window menu's layout commands (templates, pane swaps, undo and redo of layout changes),
// the pane menu's swap and move-to-tab items, and the moves of live panes between tabs: a pane
// moved to another tab, and two panes of different tabs swapped (the pane drag's drop). Each
// move keeps the panes' sessions. Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "TermMux/workspace/SplitLayout.h"
#include "app/menu/ActionResponder.h"

namespace Ombry {

struct PaneEffects;
class PaneView;
class TabContentView;

namespace LayoutCommands {

// The window actions answered here, and their menu state, on the window's tab (none: disabled,
// and nothing done).
bool answers(std::string_view action);
std::set<std::string> actions();
MenuItemState validate(TabContentView* tab, std::string_view action);
void perform(TabContentView* tab, std::string_view action);

// Fills the swap and move-to-tab hooks of the pane effects (the pane menu's items).
void installPaneMenuActions(PaneEffects& effects);

// Takes the pane out of its tab (recorded there unless it was the tab's last pane) and puts it
// into the target tab beside the anchor (null: the target's focused pane).
void movePaneToTab(PaneView* pane, TabContentView* target, PaneView* anchor,
                   TermMux::SplitDirection direction);
// "to the left of", "to the right of", "above", "below": where a pane goes or looks.
QString sidePhrase(TermMux::SplitDirection direction);
// Exchanges two panes of different tabs, one recorded step in each tab.
void swapPanesAcrossTabs(PaneView* a, PaneView* b);

}  // namespace LayoutCommands
}  // namespace Ombry
