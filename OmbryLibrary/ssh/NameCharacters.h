// Character checks for names that reach remote commands or remote file systems.
#pragma once

#include <string_view>

namespace OmbryLibrary {

// True when the text holds a scalar other than an ASCII letter, an ASCII digit, "-" or "_"
// (tmux session names, key labels).
bool containsInvalidNameCharacter(std::string_view text);

// True when the text holds "/", "\" or NUL anywhere, the last byte included; false for the empty
// text. In UTF-8 those bytes stand for those three scalars only, so look-alikes do not count.
bool containsInvalidFileNameCharacter(std::string_view text);

}  // namespace OmbryLibrary
