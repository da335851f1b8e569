// The user's side of a tab's layout history: every rearrangement the user can undo runs through
// perform() (snapshot, change, record, relayout, chrome, announcement, banner), or is recorded
// by a model command and followed up by recorded(); undo and redo pull the recorded shape's panes
// back from other tabs and have the model put the shape back (ending idle panes a change made);
// the "Layout changed" banner offers the undo. The history itself is the tab model's. Owned by
// the tab view. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <vector>

#include "OmbryLibrary/layout/LayoutShape.h"
#include "TermMux/workspace/TabModel.h"

namespace Ombry {

class LayoutUndoBanner;
class PaneView;
class TabContentView;

class TabLayoutChanges final {
  public:
    // The tree's shape with the pane views at its leaves.
    using Snapshot = OmbryLibrary::LayoutShape<PaneView*>;

    explicit TabLayoutChanges(TabContentView& tab);

    // Answers the change's result; a refused change beeps and records nothing.
    bool perform(const QString& summary, const std::function<bool(TabContentView&)>& change);
    // A change the model recorded itself (a layout template): relayout, chrome, announcement
    // and banner.
    void recorded(const QString& summary);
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
    // The model's undo or redo, the panes it pulls back from other tabs shown here.
    bool putBack(bool undoing, const QString& announcement);

    TabContentView& tab_;
    QPointer<LayoutUndoBanner> undoBanner_;
};

}  // namespace Ombry
