// Moves a tab's panes around with their sessions running: out of the tab and into it, handed to
// another tab, and the recorded rearrangements (swaps, placing a pane beside another, divider
// nudges, equalising, taking a pane out) that the layout history can undo, and whole layouts (a
// layout template, a saved layout's panes taking the tab over); it also says where a pane sits in
// its tab. Owned by the tab view. Main thread only.
#pragma once

#include <QString>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "OmbryLibrary/layout/LayoutTemplate.h"
#include "TermMux/workspace/SplitLayout.h"
#include "TermMux/workspace/TabModel.h"

namespace Ombry {

class PaneView;
class TabContentView;

class TabRearranger final {
  public:
    explicit TabRearranger(TabContentView& tab);

    // ---- Tree edits that keep the pane's session: out of this tab, into this tab ----
    // The detached view holds its workspace pane until the tab it goes to takes it.
    bool detachPane(PaneView* pane, bool allowingLast,
                    TermMux::TabModel::Edit edit = TermMux::TabModel::Edit::plain);
    // Beside the target (null: the focused pane) on the direction's side.
    void attachPane(PaneView* pane, PaneView* target, TermMux::SplitDirection direction);
    // The view holds its workspace pane from now on, for the tab it goes to; the pane stays in
    // this tree until an edit takes it out.
    void releasePane(PaneView* pane);
    // The arriving view, holding its workspace pane, takes the leaving pane's place (its split);
    // the leaving view holds its workspace pane for the tab it goes to. Not recorded; the caller
    // focuses the arriving pane when the leaving one had the focus.
    void exchangePane(PaneView* leaving, PaneView* arriving);

    // ---- Recorded rearrangements ----
    void swapPane(PaneView* pane, TermMux::SplitDirection direction);
    void swapPanes(PaneView* a, PaneView* b, const QString& summary);
    void placePane(PaneView* pane, PaneView* target, TermMux::SplitDirection direction);
    bool moveDivider(PaneView* pane, TermMux::SplitDirection direction, const QString& summary);
    void equalizePanes(const QString& summary);
    bool detachPane(PaneView* pane, const QString& summary);

    // "top left, a quarter of the tab"; empty for a pane of another tab.
    QString placeDescription(PaneView* pane) const;

    // ---- Whole layouts (TabRearrangerTemplate.cpp) ----
    // The template's shape, recorded, with the panes it lacks spawned like the focused one (a
    // beep and no change when one cannot be made).
    void applyTemplate(OmbryLibrary::LayoutTemplate layoutTemplate);

  private:
    TabContentView& tab_;
};

}  // namespace Ombry
