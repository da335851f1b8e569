// Typing into a pane for the Files actions.
#include "app/files/PaneFilesPrompt.h"

#include "TermView/view/TerminalSurfaceView.h"

namespace Ombry {

// Forwards the Files actions to one pane held by a QPointer, so once the pane is destroyed
// atPrompt answers false and the other calls do nothing.
bool PaneFilesPrompt::atPrompt() const {
    return pane_ && pane_->model().atPrompt;
}

void PaneFilesPrompt::interruptExpander() {
    if (pane_) pane_->feedExpander(TypedInput{TypedInput::Kind::other, {}});
}

void PaneFilesPrompt::paste(const std::string& text) {
    if (!pane_) return;
    // A surface of another type gives null here, and nothing is pasted.
    if (auto* surface = dynamic_cast<TermView::TerminalSurfaceView*>(pane_->surface()))
        surface->paste(text);
}

void PaneFilesPrompt::bringToFront() {
    if (!pane_) return;
    QWidget* window = pane_->window();
    window->raise();
    window->activateWindow();
    pane_->focusSurface();
}

}  // namespace Ombry
