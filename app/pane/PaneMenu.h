// The menu of one pane, opened from its title bar (button or right click): split, rename,
// colour, move and swap, zoom and close; the colour menu; and the rename dialog. The menu is
// built anew each time it opens, so its title and its Zoom/Unzoom item reflect that moment.
// Moves and swaps are carried out by the layout tools through the pane's effects (their
// layoutActions); while a hook is empty its items stay disabled. Actions on a pane that has gone do nothing. Main thread only.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "TermMux/workspace/SplitLayout.h"
#include "app/pane/PaneColor.h"

class QMenu;
class QWidget;

namespace TermMux {
class Workspace;
}

namespace Ombry {

class PaneView;
class TabbedWindow;

namespace PaneMenu {

// Characters a pane name keeps at most.
inline constexpr int maximumNameCharacters = 80;

// The pane menu, titled with the pane's display name; the caller owns it.
QMenu* menu(PaneView* pane, QWidget* parent = nullptr);
// The menus below act on the given pane (disabled without one), or follow focus: on the focused
// pane of the workspace's key terminal window at the moment they open or an item is chosen
// (disabled when none).
// "None", a separator, then the six colours; the pane's colour is checked.
QMenu* colorMenu(PaneView* pane, QWidget* parent = nullptr);
QMenu* colorMenu(const TermMux::Workspace& following, QWidget* parent = nullptr);
// "Move Pane to Tab": every other terminal window of the workspace (the pane's tab's, else the
// one followed), front to back (one without a title as "Ombry"; the row's data is the window),
// or the disabled "No Other Tab"; refilled each time it opens.
QMenu* moveToTabMenu(PaneView* pane, QWidget* parent = nullptr);
QMenu* moveToTabMenu(const TermMux::Workspace& following, QWidget* parent = nullptr);
// The main menu's "Move Pane to Tab" and "Pane Colour" menus, following focus in the workspace
// (which outlives them), by the identifiers of their items (what a window's menu bar places,
// MenuBarView::PlacedMenus).
std::map<std::string, std::function<QMenu*(QWidget* parent)>> mainMenuPlacements(
    const TermMux::Workspace& workspace);

// A rename dialog: the text entered, none when cancelled.
using RenameDialog = std::function<std::optional<QString>(PaneView& pane)>;
// The rename dialog over the pane's window, its field holding the pane's custom name.
std::optional<QString> askForName(PaneView& pane);
// Asks the dialog; on "Rename" the pane takes the entered name (renamed()).
void rename(PaneView* pane, const RenameDialog& dialog = askForName);
// Why a typed name is refused: it holds characters that would not show as themselves (fillers,
// blank marks, direction controls; OmbryLibrary/safety/DisguisingCharacters.h). None for a name
// the pane may take.
std::optional<QString> nameProblem(const QString& typed);
// Trims white space and newlines, keeps the first 80 characters (empty clears the name),
// refreshes the title bar and announces "Pane renamed <name>."; a refused name leaves the name
// as it was and shows the sentence of nameProblem() on the pane.
void renamed(PaneView* pane, const QString& text);
// Sets or removes the colour label, refreshes the title bar and announces it.
void setColor(PaneView* pane, std::optional<PaneColor> color);

}  // namespace PaneMenu
}  // namespace Ombry
