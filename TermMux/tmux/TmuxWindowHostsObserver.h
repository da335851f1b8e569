// What a native tmux attachment tells the window hosts that show it: each installation is
// applied hidden, then committed at once; the content hides while the topology is being
// re-read and goes when the attachment ends. The hosts live above the workspace (widgets), so
// the coordinator knows them only through this interface. Main thread.
#pragma once

#include "TermMux/tmux/TmuxNativeProjection.h"

namespace TermMux {

class TmuxWindowHostsObserver {
  public:
    virtual ~TmuxWindowHostsObserver() = default;

    // Each tab of the projection applied to its host, nothing shown yet; may throw, and the
    // attachment then ends with its presentation failed.
    virtual void apply(const TmuxNativeProjection& projection) = 0;
    // What the last apply prepared is shown.
    virtual void commit() = 0;
    // The content stays hidden until the next commit.
    virtual void hideAll() = 0;
    // The attachment ended: every host goes.
    virtual void removeAll() = 0;
};

}  // namespace TermMux
