#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/crypto/ByteParts.h"
#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

// SHA3-256, SHA3-512 and SHAKE256 (FIPS 202) of byte strings taken as if joined.
// Throws CryptoFailure(providerError) when the provider fails.
struct Sha3 {
    static std::array<std::uint8_t, 32> sha256(ByteParts input);
    static std::array<std::uint8_t, 64> sha512(ByteParts input);
    static void shake256(ByteParts input, std::span<std::uint8_t> output);
};

// A SHAKE128 or SHAKE256 reader: absorbs its input once, then hands out the output stream in
// pieces, each continuing where the last one ended.
class ShakeStream {
  public:
    enum class Strength : std::uint8_t { shake128, shake256 };
    // How many bytes one permutation adds to the stream.
    static constexpr std::size_t blockLength(Strength strength) {
        return strength == Strength::shake128 ? 168 : 136;
    }

    ShakeStream(Strength strength, ByteParts input);
    ~ShakeStream();
    ShakeStream(const ShakeStream&) = delete;
    ShakeStream& operator=(const ShakeStream&) = delete;

    // The next output.size() bytes of the stream.
    void squeeze(std::span<std::uint8_t> output);

  private:
    struct Absorbed;
    std::unique_ptr<Absorbed> absorbed_;
    // Bytes of the stream produced so far and not yet handed out.
    SecretBytes pending_;
    std::size_t produced_ = 0;
};

}  // namespace OmbryCrypto
