#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace OmbryCrypto {

// The legacy SHA-1, only for identifiers that are defined by it (git object ids), never for
// security. Fed piece by piece; finish ends the hasher (a later call throws
// CryptoFailure(providerError)).
class Sha1Hasher final {
  public:
    static constexpr std::size_t digestLength = 20;
    using Digest = std::array<std::uint8_t, digestLength>;

    Sha1Hasher();
    void update(std::span<const std::uint8_t> bytes);
    Digest finish();

  private:
    std::unique_ptr<void, void (*)(void*)> context_;
    bool finished_ = false;
};

}  // namespace OmbryCrypto
