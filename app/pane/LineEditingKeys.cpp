// The line-editing keys: classes, the byte table, and the checks that decline a key.
#include "app/pane/LineEditingKeys.h"

#include <QKeyEvent>
#include <QPointer>
#include <filesystem>

#include "TermSession/session/TerminalLaunch.h"
#include "TermView/view/TerminalSurfaceView.h"
#include "app/menu/MenuKeys.h"
#include "app/pane/PaneView.h"

namespace Ombry {
namespace {

constexpr std::uint32_t command = MenuModifier::command;
constexpr std::uint32_t option = MenuModifier::option;
constexpr std::uint32_t shift = MenuModifier::shift;
constexpr std::uint32_t control = MenuModifier::control;

// One row of the table: the private sequence's number for an integrated zsh and the emacs key
// map's bytes for every other shell (empty: not sent without zsh integration).
struct Row {
    int code;
    const char* fallback;
};

constexpr Row lineStart{9001, "\x01"};
constexpr Row lineEnd{9002, "\x05"};
// The literal is split because a hex escape takes in all hex digits that follow: written in one
// piece, the "b" would become part of the escape.
constexpr Row wordLeft{9003,
                       "\x1b"
                       "b"};
constexpr Row wordRight{9004,
                        "\x1b"
                        "f"};
constexpr Row killToLineStart{9005, "\x15"};
constexpr Row killWordBefore{9006, "\x1b\x7f"};
constexpr Row undo{9007, "\x1f"};
constexpr Row redo{9008, ""};

// bytes() calls this with exactly one of Command and Option held, so "not Command" means Option
// here: Command+Left gives lineStart and Option+Left gives wordLeft.
std::optional<Row> rowFor(LineEditingKeys::KeyClass keyClass, std::uint32_t mask, bool zsh) {
    using KeyClass = LineEditingKeys::KeyClass;
    const bool withCommand = mask & command;
    const bool withShift = mask & shift;
    switch (keyClass) {
        case KeyClass::lineLeft:
            if (withShift) return std::nullopt;
            return withCommand ? lineStart : wordLeft;
        case KeyClass::lineRight:
            if (withShift) return std::nullopt;
            return withCommand ? lineEnd : wordRight;
        case KeyClass::erase:
            if (withShift) return std::nullopt;
            return withCommand ? killToLineStart : killWordBefore;
        case KeyClass::undo:
            if (!withCommand) return std::nullopt;
            if (!withShift) return undo;
            // Redo is chosen only with zsh integration, so its empty fallback is not returned as
            // bytes to send.
            if (zsh) return redo;
            return std::nullopt;
        case KeyClass::other:
            return std::nullopt;
    }
    return std::nullopt;
}

TermView::TerminalSurfaceView* surfaceOf(PaneView& pane) {
    return qobject_cast<TermView::TerminalSurfaceView*>(pane.surface());
}

}  // namespace

// Z counts only with Command, so it is tested before the switch. The other classes ignore the
// modifiers: a plain Left is lineLeft too, and bytes() declines it later.
LineEditingKeys::KeyClass LineEditingKeys::classify(int key, std::optional<std::uint32_t> mask) {
    if (mask && (*mask & command) && key == Qt::Key_Z) return KeyClass::undo;
    switch (key) {
        case Qt::Key_Left:
            return KeyClass::lineLeft;
        case Qt::Key_Right:
            return KeyClass::lineRight;
        case Qt::Key_Backspace:
            return KeyClass::erase;
        default:
            return KeyClass::other;
    }
}

// Command+Left gives code 9001, sent to an integrated zsh as ESC, "[9001~"; another shell gets the
// row's fallback bytes instead. None means the key is not a line-editing key.
std::optional<std::string> LineEditingKeys::bytes(KeyClass keyClass, std::uint32_t mask,
                                                  bool zshIntegration) {
    if (mask & control) return std::nullopt;
    const bool withCommand = mask & command;
    const bool withOption = mask & option;
    // Equal means both held or neither, and both cases are declined.
    if (withCommand == withOption) return std::nullopt;
    const auto row = rowFor(keyClass, mask, zshIntegration);
    if (!row) return std::nullopt;
    if (zshIntegration) return "\x1b[" + std::to_string(row->code) + "~";
    return std::string(row->fallback);
}

bool LineEditingKeys::zshIntegration(const TermSession::TerminalLaunch& launch) {
    // The file name must match exactly: "/bin/zsh" does, "zsh-static" does not. A zsh started
    // without integration gets the fallback bytes.
    return launch.integrated &&
           std::filesystem::path(launch.executable).filename().string() == "zsh";
}

// Returns false for a key it declines. The tests come first and the steps with effects last, so a
// declined key neither disturbs the abbreviation being typed nor writes to the shell.
bool LineEditingKeys::handle(PaneView& pane, const QKeyEvent& event) {
    const auto mask = menuModifiers(event.modifiers());
    const KeyClass keyClass = classify(event.key(), mask);
    // An empty mask ends here, which is what allows the dereference of mask further down.
    if (keyClass == KeyClass::other || !mask) return false;
    auto* surface = surfaceOf(pane);
    auto* session = pane.surfaceSession();
    if (!surface || !session || !pane.model().atPrompt) return false;
    if (session->isAlternateScreenActive() || surface->hasComposition()) return false;
    if (session->screenshotModeOn() || pane.session().remote()) return false;
    // Without a local pseudo-terminal (a daemon-backed or stream pane) the key goes on to the
    // ordinary path, which sends it through the session's transport.
    const TermSession::TerminalLaunch* launch = session->localLaunch();
    if (!launch) return false;
    const auto sent = bytes(keyClass, *mask, zshIntegration(*launch));
    if (!sent) return false;
    if (!surface->admitUserInput()) return false;
    // Ends any abbreviation being typed.
    pane.feedExpander({TypedInput::Kind::other, {}});
    return session->writeToLocalProcess(*sent);
}

void LineEditingKeys::install(PaneView& pane) {
    // The hook is stored in the pane itself; the weak pointer makes a call after the pane's end
    // answer false.
    QPointer<PaneView> weak(&pane);
    pane.lineEditingKeys = [weak](QKeyEvent& event) { return weak && handle(*weak, event); };
}

}  // namespace Ombry
