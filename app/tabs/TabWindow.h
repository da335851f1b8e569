// The window that shows a tab: the host its workspace keeps for the tab (a tabbed window of the
// application), found from the tab alone without walking the windows. Main thread only.
#pragma once

namespace Ombry {

class TabContentView;
class TabbedWindow;

// Null for a tab whose workspace went, or that no tabbed window shows (the quick terminal's).
TabbedWindow* windowShowing(TabContentView& tab);

}  // namespace Ombry
