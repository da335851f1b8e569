// The key table of the terminal window's commands.
#include "app/window/WindowShortcuts.h"

namespace Ombry {

// Builds one fixed table that pairs each WindowCommand with a title and a key sequence, and hands
// out a const reference to it. The rows follow the order of the enum, with one row per command.
// Nothing ties the two together when compiling, so a new enumerator needs its own row here.
const std::vector<WindowShortcut>& windowShortcuts() {
    // Pairs of related commands share a letter and differ only by Alt: Ctrl+Shift+D splits right
    // and Ctrl+Shift+Alt+D splits down.
    constexpr auto command = Qt::CTRL | Qt::SHIFT;
    constexpr auto option = Qt::ALT;
    // Filled on the first call and reused afterwards. The alwaysOnTop row holds an empty
    // QKeySequence, so callers must accept a command without keys.
    static const std::vector<WindowShortcut> table = {
        {WindowCommand::newWindow, QStringLiteral("New Window"), QKeySequence(command | Qt::Key_N)},
        {WindowCommand::newTab, QStringLiteral("New Tab"), QKeySequence(command | Qt::Key_T)},
        {WindowCommand::closeTab, QStringLiteral("Close Tab"),
         QKeySequence(command | option | Qt::Key_W)},
        {WindowCommand::splitRight, QStringLiteral("Split Right"),
         QKeySequence(command | Qt::Key_D)},
        {WindowCommand::splitDown, QStringLiteral("Split Down"),
         QKeySequence(command | option | Qt::Key_D)},
        {WindowCommand::closePane, QStringLiteral("Close Pane"), QKeySequence(command | Qt::Key_W)},
        {WindowCommand::focusLeft, QStringLiteral("Focus Left"),
         QKeySequence(command | option | Qt::Key_Left)},
        {WindowCommand::focusRight, QStringLiteral("Focus Right"),
         QKeySequence(command | option | Qt::Key_Right)},
        {WindowCommand::focusUp, QStringLiteral("Focus Up"),
         QKeySequence(command | option | Qt::Key_Up)},
        {WindowCommand::focusDown, QStringLiteral("Focus Down"),
         QKeySequence(command | option | Qt::Key_Down)},
        {WindowCommand::zoom, QStringLiteral("Zoom Pane"), QKeySequence(command | Qt::Key_Return)},
        {WindowCommand::equalize, QStringLiteral("Equalize Panes"),
         QKeySequence(command | Qt::Key_Equal)},
        {WindowCommand::alwaysOnTop, QStringLiteral("Always on Top"), QKeySequence()},
        // The scrollback from the keyboard, on the keys every Linux terminal uses.
        {WindowCommand::scrollPageUp, QStringLiteral("Scroll Page Up"),
         QKeySequence(Qt::SHIFT | Qt::Key_PageUp)},
        {WindowCommand::scrollPageDown, QStringLiteral("Scroll Page Down"),
         QKeySequence(Qt::SHIFT | Qt::Key_PageDown)},
        {WindowCommand::scrollToTop, QStringLiteral("Scroll to Top"),
         QKeySequence(Qt::SHIFT | Qt::Key_Home)},
        {WindowCommand::scrollToBottom, QStringLiteral("Scroll to Bottom"),
         QKeySequence(Qt::SHIFT | Qt::Key_End)},
    };
    // The vector is static and const, so references to its rows stay valid until the program's
    // static objects are destroyed.
    return table;
}

}  // namespace Ombry
