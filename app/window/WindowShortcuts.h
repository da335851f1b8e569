// The terminal window's commands and their keys. Command is Ctrl+Shift (so Ctrl alone stays
// with the program in the pane) and Option is Alt; Shift+Command adds Alt where Ctrl+Shift is
// already taken by the plain Command key.
#pragma once

#include <QKeySequence>
#include <QString>
#include <vector>

namespace Ombry {

enum class WindowCommand {
    newWindow,
    newTab,
    closeTab,
    splitRight,
    splitDown,
    closePane,
    focusLeft,
    focusRight,
    focusUp,
    focusDown,
    zoom,
    equalize,
    alwaysOnTop,
    scrollPageUp,
    scrollPageDown,
    scrollToTop,
    scrollToBottom,
};

struct WindowShortcut {
    WindowCommand command;
    QString title;
    QKeySequence keys;
};

const std::vector<WindowShortcut>& windowShortcuts();

}  // namespace Ombry
