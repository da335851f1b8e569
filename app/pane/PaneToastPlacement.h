// Where a pane's toast goes and how long it stays. It covers nothing the person is reading: in
// the empty rows under the cursor's line when they have room (under the command that failed and
// its error), else at the top, under the sticky header. It stays as long as its text takes to read
// (TermView's ToastReadingTime), longer while the pointer rests on it; a click dismisses it.
#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

namespace Ombry::PaneToastPlacement {

inline constexpr int margin = 8;

// The toast's top-left corner in a pane of the size, whose cursor line ends at cursorBottom
// (pixels from the pane's top) and whose sticky header, when shown, ends at headerBottom (0
// without one).
QPoint place(QSize toast, QSize pane, int cursorBottom, int headerBottom);

}  // namespace Ombry::PaneToastPlacement
