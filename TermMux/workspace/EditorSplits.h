// A tab's editor splits: which editor pane was opened for which origin pane, and the completion
// each split runs exactly once, with the editor program's exit code, or -1 when the editor pane
// leaves the tab first (closed, replaced by a saved layout, the tab closing). The origin is held
// weakly: a closed origin leaves the split waiting for its editor alone; a relaunched origin
// hands the split to its replacement. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

#include "TermMux/workspace/WeakPaneHandle.h"
#include "TermMux/workspace/WorkspacePane.h"

namespace TermMux {

class EditorSplits {
  public:
    using Completion = std::function<void(std::int32_t status)>;
    struct Split {
        WeakPaneHandle<WorkspacePane> origin;
        Completion completion;
    };

    bool isEditor(const WorkspacePane* pane) const { return splits_.contains(pane); }
    bool hasEditor(const WorkspacePane* origin) const;
    // The pane is an open split's editor or its origin; such a pair never leaves the tab apart.
    bool isBound(const WorkspacePane* pane) const { return isEditor(pane) || hasEditor(pane); }
    // The origin of the editor's split; null for another pane or a gone origin.
    WorkspacePane* originOf(const WorkspacePane* editor) const;
    std::size_t size() const { return splits_.size(); }
    bool empty() const { return splits_.empty(); }

    void open(const WorkspacePane& editor, WorkspacePane& origin, Completion completion);
    // Removes the editor's split and answers it; none for another pane. A split opened without a
    // completion answers one that does nothing, so a found split always completes.
    std::optional<Split> take(const WorkspacePane* editor);
    // The split's editor ends without its program's exit: its completion runs with -1.
    void end(const WorkspacePane* editor);
    // Every open split ends with -1 (the tab closes).
    void endAll();
    // The fresh pane is from now on the origin of the old one's split.
    void replaceOrigin(const WorkspacePane* old, WorkspacePane& fresh);

  private:
    std::unordered_map<const WorkspacePane*, Split> splits_;
};

}  // namespace TermMux
