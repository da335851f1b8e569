// The keyboard table a person reads in the README: the keys, then what they do. A row's menu
// keys are read from the main menu's rows (and their second keys), so the table says what the
// program does; the keys that are no menu row's (scrolling, the quick terminal's hot key, the
// prompt's editing keys) are written out.
#pragma once

#include <string>
#include <vector>

#include "app/menu/ShortcutGroups.h"

namespace Ombry::KeyboardTable {

// The rows whose keys are no menu row's, as the table writes them: title the row's text (its
// first letter upper-case), keys the written keys. The shortcuts sheet shows them under the
// menus' groups, so it lists every key of the table.
std::vector<ShortcutEntry> keysOffTheMenus();

// The Markdown table, its header row first, one line per row, each ending in a line feed.
std::string markdown();

}  // namespace Ombry::KeyboardTable
