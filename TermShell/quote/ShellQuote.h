// Words that a POSIX-style shell reads back as exactly the given text, for typing paths and
// arguments at the prompt on the user's behalf.
#pragma once

#include <string>
#include <string_view>

namespace TermShell::ShellQuote {

// ASCII letters, digits and "-_./+@%:," never need quoting.
inline constexpr std::string_view safeMarks = "-_./+@%:,";

// True when the text is non-empty and holds a character outside the safe set.
bool needsQuoting(std::string_view text);

// The text itself when it needs no quoting, else the text in single quotes with every "'"
// written as '\''. The empty string becomes ''.
std::string quote(std::string_view text);

// The path abbreviated with "~" when it is the home folder or lies inside it, else quote(path).
std::string quotePath(std::string_view path, std::string_view home);

}  // namespace TermShell::ShellQuote
