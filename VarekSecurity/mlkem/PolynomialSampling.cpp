#include "mlkem/PolynomialSampling.h"

#include <array>

#include "SecretBytes.h"
#include "Sha3.h"

namespace VarekSecurity::lattice {

namespace {

// η = 2 for both noise distributions of ML-KEM-768: 64 × η bytes per polynomial.
constexpr unsigned noiseEta = 2;
constexpr std::size_t noiseLength = 64 * noiseEta;
// Three blocks of SHAKE128 give enough values almost always; more are read when not.
constexpr std::size_t firstSampleBlocks = 3;

}  // namespace

Polynomial sampleNtt(std::span<const std::uint8_t, 32> seed, std::uint8_t first, std::uint8_t second) {
    using OmbryCrypto::ShakeStream;
    const std::array<std::uint8_t, 2> indices{first, second};
    ShakeStream stream(ShakeStream::Strength::shake128, {seed, indices});
    constexpr auto block = ShakeStream::blockLength(ShakeStream::Strength::shake128);
    std::array<std::uint8_t, block * firstSampleBlocks> bytes{};
    std::span<std::uint8_t> available(bytes);
    stream.squeeze(available);

    Polynomial polynomial;
    std::size_t count = 0;
    std::size_t offset = 0;
    while (count < coefficientCount) {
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
    for (std::size_t i = 0; i < coefficientCount; ++i) {
        // Four bits per coefficient: the first two summed minus the last two summed.
        const unsigned bits = bytes[i / 2] >> (4 * (i % 2));
        const int x = static_cast<int>((bits & 1) + (bits >> 1 & 1));
        const int y = static_cast<int>((bits >> 2 & 1) + (bits >> 3 & 1));
        polynomial.coefficients[i] = reduceOnce(x - y + modulus);
    }
    return polynomial;
}

}  // namespace VarekSecurity::lattice
