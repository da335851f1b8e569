// Ports written as text in a host profile (forwards and jump hosts): decimal digits only,
// leading zeros allowed, within 1-65535.
#pragma once

#include <string_view>

namespace OmbryLibrary {

bool isDecimalPort(std::string_view text);

}  // namespace OmbryLibrary
