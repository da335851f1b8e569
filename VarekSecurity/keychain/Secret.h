#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/SecretBytes.h"
#include "platform/crypto/SymmetricKey.h"

namespace VarekSecurity {

// A small secret in memory: its bytes are wiped when released, it prints only
// "Secret(<redacted>)" and compares in constant time (different lengths are unequal at once).
class Secret {
  public:
    Secret() = default;
    // The text's UTF-8 bytes.
    explicit Secret(std::string_view text);
    explicit Secret(std::span<const std::uint8_t> bytes);
    explicit Secret(OmbryCrypto::SecretBytes bytes) : storage_(std::move(bytes)) {}

    std::size_t byteCount() const { return storage_.size(); }
    // A copy of the bytes.
    std::vector<std::uint8_t> data() const { return {storage_.begin(), storage_.end()}; }
    // The bytes as UTF-8 text; nothing when they are not valid UTF-8.
    std::optional<std::string> string() const;
    // A copy of the bytes as a symmetric key.
    OmbryCrypto::SymmetricKey symmetricKey() const { return OmbryCrypto::SymmetricKey(storage_); }
    // Lends the bytes to the body for its duration.
    template <typename Body>
    decltype(auto) withUnsafeBytes(Body&& body) const {
        return body(std::span<const std::uint8_t>(storage_));
    }

    const char* description() const { return "Secret(<redacted>)"; }
    bool operator==(const Secret& other) const;

  private:
    OmbryCrypto::SecretBytes storage_;
};

std::ostream& operator<<(std::ostream& out, const Secret& secret);

}  // namespace VarekSecurity
