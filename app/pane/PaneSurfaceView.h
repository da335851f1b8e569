// The terminal surface of an application pane: the terminal view with the pane's hooks on the
// road of a key. Before the view handles a key it is offered to onKey (ghost text, line-editing
// remaps; true takes it); each typed text goes to onTypedText (the abbreviation expander; true
// means it was typed already); a paste and an input reset first call onInputReset. A paste
// request (shortcut, middle click) goes to onPasteRequest when set.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "TermView/view/TerminalSurfaceView.h"

namespace Ombry {

class PaneSurfaceView final : public TermView::TerminalSurfaceView {
    Q_OBJECT
  public:
    using TypedTextHook =
        std::function<bool(const QKeyEvent& event, const std::optional<std::string>& text,
                           TermEngine::Modifiers modifiers)>;
    using TermView::TerminalSurfaceView::paste;
    using TermView::TerminalSurfaceView::TerminalSurfaceView;

    std::function<bool(QKeyEvent& event)> onKey;
    TypedTextHook onTypedText;
    std::function<void()> onInputReset;
    std::function<void(QClipboard::Mode mode)> onPasteRequest;

    void pasteFromPasteboard(QClipboard::Mode mode = QClipboard::Clipboard) override;

    void paste(const std::string& text, const std::function<bool()>& confirm) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool handleTypedText(const QKeyEvent& event, const std::optional<std::string>& text,
                         TermEngine::Modifiers modifiers) override;
    void inputDidReset() override;
};

}  // namespace Ombry
