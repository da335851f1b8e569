#pragma once

#include <string_view>

namespace VarekAICore {

// A placeholder is "⟦" + label + "_" + number + "⟧", numbered from 1 per label. The two brackets
// are reserved: text on its way to a model has them replaced by "[" and "]".
namespace AIPlaceholder {

inline constexpr std::string_view opening = "\u27E6";
inline constexpr std::string_view closing = "\u27E7";

}  // namespace AIPlaceholder

}  // namespace VarekAICore
