// A tab's recorded rearrangements (swaps, placing a pane beside another, divider nudges,
// equalising) that the layout history can undo, and whole layouts (a layout template); it also
// says where a pane sits in its tab. Each is a command of the tab's model, which records it and
// tells the tab's views; the announcement is the layout changes'. Moves of panes between tabs
// are the workspace's commands (Workspace::movePane, movePaneToNewWindow, exchangePanes). Owned
// by the tab view. Main thread only.
#pragma once

#include <QString>

#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "TermMux/workspace/SplitLayout.h"

namespace Ombry {

class PaneView;
class TabLayoutChanges;
class TabPaneViews;

class TabRearranger final {
  public:
    // The tab's pane views (its model and where it lays them out) and the announcements of its
    // changes, both outliving the rearranger.
    TabRearranger(TabPaneViews& panes, TabLayoutChanges& changes);

    void swapPane(PaneView* pane, TermMux::SplitDirection direction);
    void swapPanes(PaneView* a, PaneView* b, const QString& summary);
    void placePane(PaneView* pane, PaneView* target, TermMux::SplitDirection direction);
    bool moveDivider(PaneView* pane, TermMux::SplitDirection direction, const QString& summary);
    void equalizePanes(const QString& summary);

    // "top left, a quarter of the tab"; empty for a pane of another tab.
    QString placeDescription(PaneView* pane) const;

    // ---- Whole layouts (TabRearrangerTemplate.cpp) ----
    // The template's shape, recorded, with the panes it lacks spawned like the focused one (a
    // beep and no change when one cannot be made).
    void applyTemplate(OmbryLibrary::LayoutTemplate layoutTemplate);

  private:
    TabPaneViews& panes_;
    TabLayoutChanges& changes_;
};

}  // namespace Ombry
