// Connects the window's find, broadcast and font commands to the tab's tools (the menu items
// stay disabled until this runs). Hiding and excluding the last output waits for the agent
// bridge's output source and stays unanswered here.
#pragma once

namespace Ombry {

void installTabTools();

}  // namespace Ombry
