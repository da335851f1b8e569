// The application pane's terminal surface: its key, typed-text and reset hooks.
#include "app/pane/PaneSurfaceView.h"

#include <QKeyEvent>

namespace Ombry {

void PaneSurfaceView::paste(const std::string& text, const std::function<bool()>& confirm) {
    if (onInputReset) onInputReset();
    TermView::TerminalSurfaceView::paste(text, confirm);
}

void PaneSurfaceView::pasteFromPasteboard(QClipboard::Mode mode) {
    if (onPasteRequest)
        onPasteRequest(mode);
    else
        TermView::TerminalSurfaceView::pasteFromPasteboard(mode);
}

void PaneSurfaceView::keyPressEvent(QKeyEvent* event) {
    if (onKey && onKey(*event)) {
        event->accept();
        return;
    }
    TermView::TerminalSurfaceView::keyPressEvent(event);
}

bool PaneSurfaceView::handleTypedText(const QKeyEvent& event,
                                      const std::optional<std::string>& text,
                                      TermEngine::Modifiers modifiers) {
    return onTypedText && onTypedText(event, text, modifiers);
}

void PaneSurfaceView::inputDidReset() {
    if (onInputReset) onInputReset();
}

}  // namespace Ombry
