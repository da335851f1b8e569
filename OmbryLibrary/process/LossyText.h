// Bytes from outside (a program's output, a file name) as UTF-8 text: each invalid sequence
// becomes U+FFFD, valid text is kept as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace OmbryLibrary {

std::string lossyUTF8(std::string_view bytes);

inline std::string lossyUTF8(std::span<const std::uint8_t> bytes) {
    return lossyUTF8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace OmbryLibrary
