// Bytes read as UTF-8 with every invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace OmbryLibrary {

std::string replacedUTF8(std::string_view bytes);

}  // namespace OmbryLibrary
