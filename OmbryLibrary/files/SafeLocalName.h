// Whether a name that came from a host may become the name of a local file: a safe entry name
// (not empty, not "." or "..", no slash, backslash or NUL) that is valid UTF-8 and holds no
// control character (C0, DEL or C1), which could disguise it in a file manager or a terminal, nor
// the replacement character that stands for bytes of the host's name that were not UTF-8.
#pragma once

#include <string_view>

namespace OmbryLibrary {

bool isSafeLocalName(std::string_view name);

}  // namespace OmbryLibrary
