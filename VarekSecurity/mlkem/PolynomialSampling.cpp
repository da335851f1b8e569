/*
 * Expands 32-byte seeds through SHAKE into polynomials, either uniform ones by rejection or small
 * ones by subtracting bit counts. The uniform sampler handles public data, so its running time may
 * depend on the values; the noise sampler handles secrets, reads a fixed amount and does not
 * branch on them. Both are deterministic, which lets a repeated encryption with the same
 * randomness give the same ciphertext. Under one seed, distinct polynomials need distinct index or
 * nonce bytes.
 */
#include "VarekSecurity/mlkem/PolynomialSampling.h"

#include <array>

#include "platform/crypto/SecretBytes.h"
#include "platform/crypto/Sha3.h"

namespace VarekSecurity::lattice {

namespace {

// η = 2 for both noise distributions of ML-KEM-768: 64 × η bytes per polynomial.
constexpr unsigned noiseEta = 2;
// 128 bytes are 1024 bits, four for each of the 256 coefficients.
constexpr std::size_t noiseLength = 64 * noiseEta;
// Three blocks of SHAKE128 give enough values almost always; more are read when not.
constexpr std::size_t firstSampleBlocks = 3;

}  // namespace

Polynomial sampleNtt(std::span<const std::uint8_t, 32> seed, std::uint8_t first,
                     std::uint8_t second) {
    using OmbryCrypto::ShakeStream;
    // The order matters: swapping the two indices gives a different polynomial.
    const std::array<std::uint8_t, 2> indices{first, second};
    ShakeStream stream(ShakeStream::Strength::shake128, {seed, indices});
    constexpr auto block = ShakeStream::blockLength(ShakeStream::Strength::shake128);
    // A SHAKE128 block has 168 bytes, so three give 504 bytes or 336 candidates. About 81% of them
    // (3329 of 4096) pass, some 273 on average for the 256 needed.
    std::array<std::uint8_t, block * firstSampleBlocks> bytes{};
    std::span<std::uint8_t> available(bytes);
    stream.squeeze(available);

    Polynomial polynomial;
    std::size_t count = 0;
    std::size_t offset = 0;
    while (count < coefficientCount) {
        // 504 and 168 are both multiples of 3, so no group straddles two reads and no stream byte
        // is skipped, which would change the result. The refill reuses the front of the array.
        if (offset + 3 > available.size()) {
            available = std::span<std::uint8_t>(bytes).first(block);
            stream.squeeze(available);
            offset = 0;
        }
        const unsigned d1 = available[offset] | (available[offset + 1] & 0x0f) << 8;
        const unsigned d2 = available[offset + 1] >> 4 | available[offset + 2] << 4;
        offset += 3;
        // The matrix is public: rejection may branch.
        if (d1 < modulus) polynomial.coefficients[count++] = static_cast<std::uint16_t>(d1);
        // d1 may just have filled the last place; without the second test d2 would be written past
        // the end.
        if (d2 < modulus && count < coefficientCount) {
            polynomial.coefficients[count++] = static_cast<std::uint16_t>(d2);
        }
    }
    return polynomial;
}

Polynomial sampleNoise(std::span<const std::uint8_t, 32> seed, std::uint8_t nonce) {
    const std::array<std::uint8_t, 1> nonceByte{nonce};
    OmbryCrypto::SecretBytes bytes(noiseLength);
    OmbryCrypto::Sha3::shake256({seed, nonceByte}, bytes);
    Polynomial polynomial;
    for (std::size_t word = 0; word < noiseLength / 4; ++word) {
        // Assembling the word byte by byte gives the same result on any host byte order.
        const std::uint32_t bits = static_cast<std::uint32_t>(bytes[4 * word]) |
                                   static_cast<std::uint32_t>(bytes[4 * word + 1]) << 8 |
                                   static_cast<std::uint32_t>(bytes[4 * word + 2]) << 16 |
                                   static_cast<std::uint32_t>(bytes[4 * word + 3]) << 24;
        // Each pair of bits summed in place; a coefficient is its first pair minus its second.
        const std::uint32_t pairSums = (bits & 0x55555555u) + (bits >> 1 & 0x55555555u);
        // Every two-bit field of pairSums holds 0 to 2, so x - y lies in -2 ... 2, and adding q
        // keeps it in the range reduceOnce takes. Bits 0111 give 2 - 1 = 1; bits 1100 give 0 - 2,
        // stored as 3327.
        for (std::size_t nibble = 0; nibble < 8; ++nibble) {
            const auto x = static_cast<std::int32_t>(pairSums >> (4 * nibble) & 0x3);
            const auto y = static_cast<std::int32_t>(pairSums >> (4 * nibble + 2) & 0x3);
            polynomial.coefficients[8 * word + nibble] = reduceOnce(x - y + modulus);
        }
    }
    return polynomial;
}

}  // namespace VarekSecurity::lattice
