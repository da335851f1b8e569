// A tab's editor splits: an editor program opened in a pane below its origin pane, and the one
// completion of each when its program ends or its pane closes.
#include <unistd.h>

#include "app/tabs/TabContentView.h"

using OmbryLibrary::LayoutAxis;

namespace Ombry {

bool TabContentView::isEditorSplit(const PaneView* pane) const {
    return editorSplits_.count(pane) > 0;
}

bool TabContentView::hasEditorSplit(const PaneView* origin) const {
    for (const auto& [editor, split] : editorSplits_)
        if (split.origin && split.origin == origin) return true;
    return false;
}

bool TabContentView::isBoundToEditorSplit(const PaneView* pane) const {
    return isEditorSplit(pane) || hasEditorSplit(pane);
}

void TabContentView::endEditorSplit(const PaneView* editor) {
    if (auto completion = takeEditorSplit(editor)) completion(-1);
}

bool TabContentView::openEditorSplit(PaneView* origin, const std::string& path,
                                     const std::string& program, EditorCompletion completion) {
    if (!origin || origin->parentWidget() != this || !contains(origin)) return false;
    if (hasEditorSplit(origin) || isEditorSplit(origin)) return false;
    // A program that cannot be run is refused here, before any pane is made.
    if (program.empty() || ::access(program.c_str(), X_OK) != 0) return false;
    PaneLaunchRequest request;
    request.directory = origin->session().currentDirectory();
    request.editorLaunch = EditorLaunch{program, path};
    arrivingEditor_ = EditorSplit{origin, std::move(completion)};
    PaneView* editor = makePane(
        false, [&] { return model_->split(&origin->model(), request, LayoutAxis::vertical); });
    arrivingEditor_.reset();
    if (!editor) return false;
    focus(editor, true);
    return true;
}

TabContentView::EditorCompletion TabContentView::takeEditorSplit(const PaneView* editor) {
    const auto found = editorSplits_.find(editor);
    if (found == editorSplits_.end()) return {};
    EditorCompletion completion = std::move(found->second.completion);
    editorSplits_.erase(found);
    // A split without a completion still counts as one that was found.
    return completion ? completion : EditorCompletion([](std::int32_t) {});
}

bool TabContentView::completeEditorSplit(PaneView* editor, std::int32_t code) {
    const auto found = editorSplits_.find(editor);
    if (found == editorSplits_.end()) return false;
    QPointer<PaneView> origin = found->second.origin;
    EditorCompletion completion = takeEditorSplit(editor);
    if (editor->parentWidget() == this) closePane(editor);
    if (origin && origin->parentWidget() == this && contains(origin)) focus(origin, true);
    completion(code);
    return true;
}

}  // namespace Ombry
