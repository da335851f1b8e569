// Quoting one word for a remote POSIX shell.
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary::RemoteQuote {

// The text in single quotes, each single quote in it written as '\''; every other character
// passes unchanged. The empty text becomes ''.
std::string singleQuoted(std::string_view text);

}  // namespace OmbryLibrary::RemoteQuote
