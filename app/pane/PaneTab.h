// The tab that holds a pane, as the pane's own features reach it: its focused and zoomed pane,
// focus, splits (also a remote one), zoom and close, broadcast input, the find bar, the exit
// banner and restart, and the tab's badge. Implemented by the tab's view, which is the parent
// widget of every pane it shows; a pane's features find it through of(), so they need not know
// the tab's class. Main thread only.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "OmbryLibrary/ssh/SSHTarget.h"
#include "TermMux/workspace/SplitLayout.h"

namespace TermMux {
class Workspace;
}

namespace Ombry {

class ExitBanner;
class FindBar;
class PaneView;

class PaneTab {
  public:
    virtual ~PaneTab() = default;

    // The tab showing the pane; null for a pane in no tab.
    static PaneTab* of(const QWidget& pane) { return dynamic_cast<PaneTab*>(pane.parentWidget()); }

    // Whether the tab shows this pane of its tree; never reads the view, which may be gone.
    virtual bool contains(const PaneView* pane) const = 0;
    virtual PaneView* focused() const = 0;
    virtual PaneView* zoomed() const = 0;
    // The pane beside this one on that side; null when none.
    virtual PaneView* neighborPane(PaneView* pane, TermMux::SplitDirection direction) = 0;

    virtual void focus(PaneView* pane, bool makeFirstResponder) = 0;
    virtual void splitFocusedPane(OmbryLibrary::LayoutAxis axis) = 0;
    virtual void toggleZoom() = 0;
    virtual void closePane(PaneView* pane) = 0;

    // Whether what is typed in one pane also goes to every other pane of the tab.
    virtual bool broadcasts() const = 0;
    // The open find bar; null when none.
    virtual FindBar* findBar() const = 0;
    virtual void closeFindBar(bool refocus) = 0;

    // Runs the terminal editor program on the file in a split below the pane; completion gets its
    // exit status. False when the pane is not of this tab, already has (or is) an editor, or the
    // editor pane cannot be built.
    virtual bool openEditorSplit(PaneView* origin, const std::string& path,
                                 const std::string& program,
                                 std::function<void(std::int32_t status)> completion) = 0;

    // A remote pane to the right of the focused pane, each half, out of zoom; false, after a
    // beep, when it cannot be made.
    virtual bool splitRemotePane(const OmbryLibrary::SSHTarget& target) = 0;
    // The exit banner over the pane after its program ended with the code.
    virtual void showExitBanner(PaneView* pane, int code) = 0;
    // The pane that now runs the pane's launch again, or null: an ssh pane's session starts ssh
    // again in place; any other pane gets a new pane in its place.
    virtual PaneView* restartPane(PaneView* pane, ExitBanner* banner) = 0;
    // One of its panes' host tint changed (the window redraws the tab's badge).
    virtual void paneHostTintChanged() = 0;
    // Bumped on every change of the focused pane.
    virtual std::uint64_t focusRevision() const = 0;
    // The workspace that holds the tab; null once it went.
    virtual TermMux::Workspace* workspace() const = 0;
};

}  // namespace Ombry
