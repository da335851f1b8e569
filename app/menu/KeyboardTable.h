// The keyboard table a person reads in the README: the keys, then what they do. A row's menu
// keys are read from the main menu's rows (and their second keys), so the table says what the
// program does; the keys that are no menu row's (scrolling, the quick terminal's hot key, the
// prompt's editing keys) are written out.
#pragma once

#include <string>

namespace Ombry::KeyboardTable {

// The Markdown table, its header row first, one line per row, each ending in a line feed.
std::string markdown();

}  // namespace Ombry::KeyboardTable
