// The tab as one accessibility group: its label ("Tab, 3 panes"), and its children in reading
// order: the panes in leaf order (only the zoomed one while a pane is zoomed), the other visible
// views that are not pane chrome or dividers, then the find bar.
#pragma once

#include <QString>
#include <cstddef>

namespace Ombry {

// Installs the accessibility factory of tab content views; once per program, idempotent.
void installTabAccessibility();
// The panes counted as "1 pane." or "<n> panes.".
QString paneCountPhrase(std::size_t panes);
// "Tab, " and the pane count phrase without its last character.
QString tabAccessibilityLabel(std::size_t panes);

}  // namespace Ombry
