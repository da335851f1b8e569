#pragma once

#include <cstddef>
#include <string_view>

#include "base/ReplySink.h"

namespace zaririrovi {

inline constexpr std::string_view defaultXtversionName = "zaririrovi";
inline constexpr size_t xtversionBufferSize = 288;

// XTVERSION: ESC "P>|" name ESC "\", the core's own name when the host gives none; nothing
// when the name does not fit the answer's buffer.
void writeXtversion(const ReplySink& reply, std::string_view hostName) noexcept;

}  // namespace zaririrovi
