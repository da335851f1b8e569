// The compact toolbar of a terminal window with its one "Layout" button at the trailing end,
// which toggles the layout popover for the window's tab; the window action showLayoutPopover:
// toggles it too. Every terminal window has it from its creation (TerminalWindow::make); the
// button belongs to the window's tab group and acts on the group's selected tab. Main thread only.
#pragma once

class QToolButton;

namespace Ombry {

class TerminalWindow;

class LayoutToolbar final {
  public:
    static constexpr const char* toolbarIdentifier = "ombry.window";
    static constexpr const char* itemIdentifier = "ombry.layout";
    static constexpr const char* label = "Layout";
    static constexpr const char* toolTip =
        "Layout: templates, saved layouts, Arrange (Ctrl+Alt+Shift+A)";

    // The last step of making a terminal window: tab groups' toolbars get the button.
    static void install(TerminalWindow& window);
    // Closes the window's popover when shown, else opens one under the button (or at the tab's
    // lower right when the button is not in a window).
    static void togglePopover(TerminalWindow& window);
    // The button the window's popover hangs from; null when the window is in no group.
    static QToolButton* anchor(const TerminalWindow& window);
};

}  // namespace Ombry
