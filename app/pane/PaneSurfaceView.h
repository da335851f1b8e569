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
    // Offered each press, move and release before the view handles it; true takes the event.
    std::function<bool(QMouseEvent& event)> onMousePress;
    std::function<bool(QMouseEvent& event)> onMouseMove;
    std::function<bool(QMouseEvent& event)> onMouseRelease;
    // Offered the context menu request first; true when it showed its own menu.
    std::function<bool(QContextMenuEvent& event)> onContextMenu;
    // A hover link for a cell the engine finds no link at (a file path).
    std::function<std::optional<TermEngine::TerminalLink>(std::int64_t column, std::int64_t row)>
        pathLink;
    // Offered each copy of the selection first (the keys and the Copy command); true took it.
    std::function<bool()> onCopy;
    // After each presented frame, with its sticky command.
    std::function<void(const std::optional<TermEngine::StickyCommand>&)> onPresentFrame;

    void paste(const std::string& text, const std::function<bool()>& confirm) override;
    void copySelection() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool handleTypedText(const QKeyEvent& event, const std::optional<std::string>& text,
                         TermEngine::Modifiers modifiers) override;
    void inputDidReset() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    std::optional<TermEngine::TerminalLink> link(std::int64_t column, std::int64_t row) override;
    void didPresentFrame(const std::optional<TermEngine::StickyCommand>& stickyCommand) override;
};

}  // namespace Ombry
