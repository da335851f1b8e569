// A tab's editor splits and their one completion each.
#include "TermMux/workspace/EditorSplits.h"

#include <utility>

namespace TermMux {

bool EditorSplits::hasEditor(const WorkspacePane* origin) const {
    // A split whose origin is gone reads as null, so a null argument would otherwise match it.
    if (!origin) return false;
    for (const auto& [editor, split] : splits_)
        if (split.origin.get() == origin) return true;
    return false;
}

WorkspacePane* EditorSplits::originOf(const WorkspacePane* editor) const {
    const auto found = splits_.find(editor);
    return found == splits_.end() ? nullptr : found->second.origin.get();
}

void EditorSplits::open(const WorkspacePane& editor, WorkspacePane& origin,
                        Completion completion) {
    splits_.insert_or_assign(&editor, Split{WeakPaneHandle<WorkspacePane>(&origin),
                                            std::move(completion)});
}

std::optional<EditorSplits::Split> EditorSplits::take(const WorkspacePane* editor) {
    // The split leaves the map before its completion can run, so a completion that asks about this
    // editor no longer finds it, and a second take answers none.
    auto found = splits_.extract(editor);
    if (found.empty()) return std::nullopt;
    Split split = std::move(found.mapped());
    if (!split.completion) split.completion = [](std::int32_t) {};
    return split;
}

void EditorSplits::end(const WorkspacePane* editor) {
    // An editor whose split was already taken, for instance on its program's exit, finds nothing
    // here, which keeps the completion to one run.
    if (auto split = take(editor)) split->completion(-1);
}

void EditorSplits::endAll() {
    // The map is emptied before the first completion runs, so completions may open or end splits
    // without disturbing this loop.
    for (auto& [editor, split] : std::exchange(splits_, {}))
        if (split.completion) split.completion(-1);
}

void EditorSplits::replaceOrigin(const WorkspacePane* old, WorkspacePane& fresh) {
    // The old pane must still exist at this point: once it is gone its handle reads null and no
    // longer matches its address.
    for (auto& [editor, split] : splits_)
        if (split.origin.get() == old) split.origin = WeakPaneHandle<WorkspacePane>(&fresh);
}

}  // namespace TermMux
