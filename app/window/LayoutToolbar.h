// The compact toolbar of a terminal window with its one "Layout" button at the trailing end,
// which toggles the layout popover for the window's tab; the window action showLayoutPopover:
// toggles it too. Every terminal window's group has it (the window hands fill() to the group it
// makes); the button belongs to the window's tab group and acts on the group's selected tab.
// Main thread only.
#pragma once

class QToolBar;
class QToolButton;

namespace Ombry {

class TabGroupWindow;
class TerminalWindow;

class LayoutToolbar final {
  public:
    static constexpr const char* toolbarIdentifier = "ombry.window";
    static constexpr const char* itemIdentifier = "ombry.layout";
    static constexpr const char* label = "Layout";
    static constexpr const char* toolTip =
        "Layout: templates, saved layouts, Arrange (Ctrl+Alt+Shift+A)";

    // Fills a tab group's toolbar with the button; every terminal window hands it to the group
    // it makes.
    static void fill(TabGroupWindow& group, QToolBar& toolbar);
    // Closes the window's popover when shown, else opens one under the button (or at the tab's
    // lower right when the button is not in a window).
    static void togglePopover(TerminalWindow& window);
    // The button the window's popover hangs from; null when the window is in no group.
    static QToolButton* anchor(const TerminalWindow& window);
};

}  // namespace Ombry
