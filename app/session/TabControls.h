// What the application's features ask of a terminal tab's content: its panes and the focused
// one, the revisions that tell whether its layout or focus moved, whether a pane is still laid
// out in it, and giving a pane the keyboard. Implemented by the tab's view; features above the
// session take this, so they need not know the tab or window widgets. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

#include "app/session/PaneControls.h"
#include "app/session/WeakControls.h"

namespace Ombry {

class TabControls {
  public:
    virtual ~TabControls() = default;

    // The tab's own widget (to hold the tab weakly or ask whether it is shown).
    virtual QWidget& widget() = 0;
    // Its panes in layout order, and the focused one (null when it has none).
    virtual std::vector<PaneControls*> shownPanes() const = 0;
    virtual PaneControls* focusedPane() const = 0;
    // Change with every edit of the split tree, and with every change of the focused pane.
    virtual std::uint64_t layoutRevision() const = 0;
    virtual std::uint64_t focusRevision() const = 0;
    // Whether the pane is one of the tab's panes now, placed in the tab's widget.
    virtual bool laysOut(PaneControls& pane) const = 0;
    // Focuses the pane and gives it the keyboard.
    virtual void focusPane(PaneControls& pane) = 0;
};

// A tab held without keeping it: null once the tab's widget is gone.
using WeakTab = WeakControls<TabControls>;

}  // namespace Ombry
