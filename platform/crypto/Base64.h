#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace OmbryCrypto {

// Standard Base64 with padding (RFC 4648), as JSON coders write byte strings.
struct Base64 {
    static std::string encode(std::span<const std::uint8_t> bytes);
    // Nothing unless the text is canonical padded Base64.
    static std::optional<std::vector<std::uint8_t>> decode(std::string_view text);
};

}  // namespace OmbryCrypto
