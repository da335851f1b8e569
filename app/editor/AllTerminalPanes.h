// Every open pane with its tab: windows in the application's window order (terminal windows
// only), panes in each tab's layout order. The way features find a pane by its identifier.
#pragma once

#include <utility>
#include <vector>

namespace Ombry {

class OpenPanes;
class PaneView;
class TabContentView;

std::vector<std::pair<TabContentView*, PaneView*>> allTerminalPanes(const OpenPanes& panes);

}  // namespace Ombry
