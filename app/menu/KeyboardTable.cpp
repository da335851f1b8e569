// The keyboard table's rows and their keys.
#include "app/menu/KeyboardTable.h"

#include <QStringList>
#include <variant>
#include <vector>

#include "app/menu/MainMenu.h"
#include "app/menu/MenuKeys.h"

namespace Ombry::KeyboardTable {
namespace {

// The keys of a menu row's action, its second keys after them.
struct MenuRow {
    // Must equal the action in the main menu's table, colon included; a name found nowhere there
    // adds no main label.
    const char* action;
};
// Keys that are no menu row's, as the person presses them.
struct Written {
    // Shown as written: UTF-8, not translated, and not checked against the code that handles the
    // keys. One string may name several keys, separated by commas.
    const char* keys;
};
using Keys = std::variant<MenuRow, Written>;

// One line of the table. The keys may mix both kinds, and what must not be empty, because
// keysOffTheMenus upper-cases its first letter.
struct Row {
    std::vector<Keys> keys;
    const char* what;
};

// Written keys give one label. A menu action gives its main label, if it has one, followed by its
// second keys, so the list can also be empty.
QStringList labels(const Keys& keys) {
    if (const auto* written = std::get_if<Written>(&keys)) return {QString::fromUtf8(written->keys)};
    // Looked up by action name alone, so a row needs an action that no other menu item shares;
    // "show:" or "toggle:" would find whichever item comes first.
    const char* action = std::get<MenuRow>(keys).action;
    QStringList all;
    if (const QString label = MainMenu::shortcutLabelOf(action); !label.isEmpty()) all << label;
    all << linuxSecondKeyLabels(action);
    return all;
}

const std::vector<Row>& rows() {
    // Built on the first call and kept, so the references handed out stay valid.
    static const std::vector<Row> table = {
        {{MenuRow{"newWindow:"}}, "new window"},
        {{MenuRow{"newWindowForTab:"}}, "new tab"},
        {{MenuRow{"performClose:"}}, "close the tab"},
        {{MenuRow{"selectNextTab:"}}, "next tab"},
        {{MenuRow{"selectPreviousTab:"}}, "previous tab"},
        {{MenuRow{"splitRight:"}}, "split right"},
        {{MenuRow{"splitDown:"}}, "split down"},
        {{MenuRow{"closePane:"}}, "close the pane"},
        {{Written{"Ctrl+Alt+Shift+arrow"}}, "focus the pane in that direction"},
        {{MenuRow{"toggleZoom:"}}, "zoom the pane (again: back)"},
        {{MenuRow{"equalizePanes:"}}, "make the panes equal"},
        {{MenuRow{"biggerFont:"}, MenuRow{"smallerFont:"}, MenuRow{"actualFontSize:"}},
         "font bigger, smaller, back to 13 pt"},
        {{MenuRow{"copy:"}, MenuRow{"paste:"}}, "copy the selection, paste"},
        {{MenuRow{"selectAll:"}}, "select all of the pane's text"},
        {{MenuRow{"toggleScreenshotMode:"}}, "screenshot mode (Escape leaves it)"},
        {{MenuRow{"toggleFullScreen:"}}, "full screen (again: back)"},
        {{Written{"Ctrl+Super+T, anywhere on the desktop"}},
         "shows or hides the quick terminal, once turned on in the Shell menu"},
        {{Written{"Ctrl+Shift, held alone"}}, "shows the keyboard shortcuts"},
        {{Written{"Shift+Page Up, Shift+Page Down"}}, "scroll the scrollback a page"},
        {{Written{"Shift+Home, Shift+End"}},
         "scroll to the top of the scrollback, back to the bottom"},
        {{MenuRow{"showFind:"}},
         "find in the scrollback (Return: older match, Shift+Return: newer, Esc: close)"},
        {{MenuRow{"findNextMatch:"}, MenuRow{"findPreviousMatch:"}},
         "next (older) match, previous (newer) match"},
        {{MenuRow{"toggleBroadcast:"}},
         "type into every pane of the tab at once (a password prompt's keys reach only other "
         "password prompts)"},
        {{Written{"Ctrl+Shift+Left/Right, Alt+Left/Right"}},
         "at a local shell's prompt: to the line's start or end, a word left or right"},
        {{Written{"Ctrl+Shift+Backspace, Alt+Backspace"}},
         "at the prompt: delete to the line's start, the word before the cursor"},
        {{Written{"Ctrl+Shift+Z, Ctrl+Shift+Super+Z"}}, "at the prompt: undo; redo (zsh)"},
    };
    return table;
}

}  // namespace

// Takes just the written keys of a row. In a row that mixed both kinds the menu keys would be left
// out, as the menus' own groups show them.
std::vector<ShortcutEntry> keysOffTheMenus() {
    std::vector<ShortcutEntry> entries;
    for (const auto& row : rows()) {
        QStringList keys;
        for (const auto& each : row.keys)
            if (std::holds_alternative<Written>(each)) keys << labels(each);
        // A row made up of menu keys has nothing to add here.
        if (keys.isEmpty()) continue;
        QString what = QString::fromUtf8(row.what);
        // "focus the pane in that direction" becomes "Focus the pane in that direction"; markdown
        // keeps the lower case.
        what[0] = what[0].toUpper();
        // The identifier is new on each call, so entries from two calls cannot be matched by it.
        entries.push_back({QUuid::createUuid(), what, keys.join(QStringLiteral(", ")), {}});
    }
    return entries;
}

// A row comes out as "| Ctrl+Alt+Shift+arrow | focus the pane in that direction |". Nothing is
// escaped, so a vertical bar in a row's text would split its cell.
std::string markdown() {
    std::string table = "| keys | what they do |\n| --- | --- |\n";
    for (const auto& row : rows()) {
        QStringList keys;
        // Each menu key makes shortcutLabelOf build the whole main menu again, so this suits
        // occasional use rather than frequent calls.
        for (const auto& each : row.keys) keys << labels(each);
        table += "| " + keys.join(QStringLiteral(", ")).toStdString() + " | " + row.what + " |\n";
    }
    return table;
}

}  // namespace Ombry::KeyboardTable
