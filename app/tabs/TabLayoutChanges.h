// The user's side of a tab's layout history: every rearrangement the user can undo runs through
// perform() (snapshot, change, record, relayout, chrome, announcement, banner); undo and redo
// put a recorded shape back, pulling panes from other tabs and ending idle panes a change made;
// the "Layout changed" banner offers the undo. The history itself is the tab model's. Owned by
// the tab view. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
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

    // Answers the change's result; a refused change beeps and records nothing. The spawned
    // panes may end when the change is undone.
    bool perform(const QString& summary, const std::vector<PaneView*>& spawned,
                 const std::function<bool(TabContentView&)>& change);
    // Beep and answer false when there is nothing to undo or redo.
    bool undo();
    bool redo();
    // Puts the snapshot's panes back (also from other tabs); left-over panes in `terminating`
    // that are idle shells end, the others stay below the last pane.
    void restore(const Snapshot& snapshot, const std::vector<PaneView*>& terminating);
    bool canRestore(PaneView* pane) const;
    // A recorded shape with the views of its panes, in this tab or another (null: none shows it).
    Snapshot viewsOf(const TermMux::TabModel::History::Snapshot& shape) const;

    void announce(const QString& summary, bool showBanner);
    void positionUndoBanner();
    LayoutUndoBanner* undoBanner() const;
    void dismissUndoBanner();

    // The panes a recorded change made, by the undo depth right after it was recorded.
    const std::map<std::size_t, std::vector<QPointer<PaneView>>>& templateSpawned() const {
        return templateSpawned_;
    }
    // The history was cleared: no recorded change keeps panes to end.
    void forgetSpawnedPanes() { templateSpawned_.clear(); }

  private:
    TabContentView& tab_;
    std::map<std::size_t, std::vector<QPointer<PaneView>>> templateSpawned_;
    QPointer<LayoutUndoBanner> undoBanner_;
};

}  // namespace Ombry
