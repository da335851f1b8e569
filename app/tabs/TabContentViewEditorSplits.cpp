// A tab's editor splits, kept by its model: an editor program opened in a pane below its origin
// pane, asked for and ended here on the user's behalf.
#include <unistd.h>

#include "app/tabs/TabContentView.h"

namespace Ombry {

namespace {

const TermMux::WorkspacePane* modelOf(const PaneView* pane) {
    return pane && pane->hasModel() ? &pane->model() : nullptr;
}

}  // namespace

bool TabContentView::isEditorSplit(const PaneView* pane) const {
    return model_ && model_->editorSplits().isEditor(modelOf(pane));
}

bool TabContentView::hasEditorSplit(const PaneView* origin) const {
    return model_ && model_->editorSplits().hasEditor(modelOf(origin));
}

bool TabContentView::isBoundToEditorSplit(const PaneView* pane) const {
    return isEditorSplit(pane) || hasEditorSplit(pane);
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
    PaneView* editor = makePane(false, [&] {
        return model_->splitEditor(&origin->model(), request, std::move(completion));
    });
    if (!editor) return false;
    focus(editor, true);
    return true;
}

bool TabContentView::completeEditorSplit(PaneView* editor, std::int32_t code) {
    return model_ && editor && editor->hasModel() &&
           model_->completeEditorSplit(editor->model(), code);
}

}  // namespace Ombry
