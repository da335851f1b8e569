// A pane's colour label (the layout model's colour tag) as the interface shows it: its name,
// its colour and its index in the colour menu.
#pragma once

#include <QColor>
#include <optional>

#include "OmbryLibrary/layout/PaneColor.h"

namespace Ombry {

using OmbryLibrary::allPaneColors;
using OmbryLibrary::PaneColor;

// The capitalised English name ("Red" ... "Purple").
const char* paneColorName(PaneColor color);
// The system colour of the same name.
QColor paneColorValue(PaneColor color);
// The index in the declared order; -1 for none.
int paneColorIndex(std::optional<PaneColor> color);
// The colour at an index; none for a negative or unknown index.
std::optional<PaneColor> paneColorAt(int index);

}  // namespace Ombry
