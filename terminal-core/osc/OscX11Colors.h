// The X11 colour database (names as distributed by X.Org), generated into OscX11Colors.cpp.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "osc/OscColor.h"

namespace zaririrovi {

inline constexpr std::size_t kX11ColorNameMinLength = 3;
inline constexpr std::size_t kX11ColorNameMaxLength = 22;
extern const std::size_t kX11ColorNameCount;

// The colour of a name; ASCII letters match regardless of case, every other byte exactly.
std::optional<ColorRgb> lookupX11Color(std::string_view name);

}  // namespace zaririrovi
