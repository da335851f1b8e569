// A pane's colour label, in its declared order (the order of the colour menu and its tags).
#pragma once

#include <QColor>
#include <array>
#include <optional>

namespace Ombry {

enum class PaneColor { red, orange, yellow, green, blue, purple };

inline constexpr std::array<PaneColor, 6> allPaneColors{PaneColor::red,    PaneColor::orange,
                                                        PaneColor::yellow, PaneColor::green,
                                                        PaneColor::blue,   PaneColor::purple};

// The capitalised English name ("Red" ... "Purple").
const char* paneColorName(PaneColor color);
// The system colour of the same name.
QColor paneColorValue(PaneColor color);
// The index in the declared order; -1 for none.
int paneColorIndex(std::optional<PaneColor> color);
// The colour at an index; none for a negative or unknown index.
std::optional<PaneColor> paneColorAt(int index);

}  // namespace Ombry
