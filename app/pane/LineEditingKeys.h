// Line and word movement, deletion, undo and redo at a local shell's prompt: Command and Option
// (Ctrl+Shift and Alt here, the menu's key table) with the arrows and Backspace, and Command-Z,
// become the bytes the shell's line editor understands, written straight to the pane's
// pseudo-terminal. An integrated zsh gets private sequences its key script binds; every other
// shell the emacs key map's control bytes. A key that is not one of these, or a pane that is not
// a local shell at its prompt, is declined and goes on to the terminal as usual. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

namespace TermSession {
struct TerminalLaunch;
}

namespace Ombry {

class PaneView;

class LineEditingKeys final {
  public:
    enum class KeyClass { lineLeft, lineRight, erase, undo, other };

    // The class of a key (Qt's key) pressed with a menu modifier mask (none: not a combination of
    // the key table). Arrows and Backspace go by key, undo by its character with Command.
    static KeyClass classify(int key, std::optional<std::uint32_t> menuMask);
    // The bytes for a class pressed with a menu modifier mask; none declines.
    static std::optional<std::string> bytes(KeyClass keyClass, std::uint32_t menuMask,
                                            bool zshIntegration);
    // An integrated launch of zsh (by the executable's last path component).
    static bool zshIntegration(const TermSession::TerminalLaunch& launch);

    // The whole decision for a key press in a pane; true when the bytes were written.
    static bool handle(PaneView& pane, const QKeyEvent& event);
    // Fills the pane's line-editing hook.
    static void install(PaneView& pane);
};

}  // namespace Ombry
