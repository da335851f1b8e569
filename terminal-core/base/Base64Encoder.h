#pragma once

#include <cstddef>
#include <cstdint>

namespace zaririrovi {

// Standard-alphabet Base64 with "=" padding (RFC 4648).
constexpr size_t base64EncodedLength(size_t length) noexcept {
    return (length + 2) / 3 * 4;
}

// Writes base64EncodedLength(length) characters to `out`.
void base64Encode(const uint8_t* bytes, size_t length, char* out) noexcept;

}  // namespace zaririrovi
