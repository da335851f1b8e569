// The user's side of a tab's layout history: the announcement of each rearrangement the model
// recorded, and the "Layout changed" banner that offers its undo. Undo and redo are the
// workspace's (it pulls the recorded shape's panes back from other tabs and the model puts the
// shape back, ending idle panes a change made); the tab view lays out what the model tells. It
// works on the tab's pane views (its model, the workspace that holds it) and draws the banner on
// the tab's surface. The history itself is the tab model's. Owned by the tab view. Main thread
// only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "TermMux/workspace/TabModel.h"

namespace Ombry {

class LayoutUndoBanner;
class PaneView;
class TabPaneViews;
class TabServices;

class TabLayoutChanges final {
  public:
    // The tree's shape with the pane views at its leaves.
    using Snapshot = OmbryLibrary::LayoutShape<PaneView*>;

    // All three outlive the changes.
    TabLayoutChanges(const TabPaneViews& panes, QWidget& surface, TabServices& services);

    // Heard after every announcement (arrange mode follows the layout through the tab).
    std::function<void()> announced;
    // Whether the banner may show (not while arrange mode runs); empty: always.
    std::function<bool()> bannerAllowed;

    // A change the model recorded: its announcement and the banner; a change the model refused
    // (false) beeps instead. Answers the change's result.
    bool recorded(bool changed, const QString& summary);
    // Beep and answer false when there is nothing to undo or redo.
    bool undo();
    bool redo();
    void announce(const QString& summary, bool showBanner);
    void positionUndoBanner();
    LayoutUndoBanner* undoBanner() const;
    void dismissUndoBanner();

    // The panes a recorded change made, by the undo depth right after it was recorded.
    const TermMux::TabModel::SpawnedPanes& templateSpawned() const;

  private:
    // The workspace's undo or redo of this tab, announced.
    bool putBack(bool undoing, const QString& announcement);

    const TabPaneViews& panes_;
    QWidget& surface_;
    TabServices& services_;
    QPointer<LayoutUndoBanner> undoBanner_;
};

}  // namespace Ombry
