#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

// A symmetric key of any size. Its bytes are wiped when the key is released; it never prints
// them.
class SymmetricKey {
  public:
    explicit SymmetricKey(std::span<const std::uint8_t> bytes)
        : bytes_(bytes.begin(), bytes.end()) {}
    explicit SymmetricKey(SecretBytes bytes) : bytes_(std::move(bytes)) {}

    std::size_t byteCount() const { return bytes_.size(); }
    std::size_t bitCount() const { return bytes_.size() * 8; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

  private:
    SecretBytes bytes_;
};

}  // namespace OmbryCrypto
