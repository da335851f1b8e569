#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "VarekSecurity/mlkem/Polynomial.h"

namespace VarekSecurity::lattice {

// K-PKE of FIPS 203 (algorithms 13 to 15) with the parameters of ML-KEM-768: the public-key
// encryption scheme the KEM is built on. Inputs are trusted: the KEM checks lengths and keys.
struct KPke {
    static constexpr std::size_t rank = 3;
    static constexpr unsigned uBits = 10;  // d_u
    static constexpr unsigned vBits = 4;   // d_v
    static constexpr std::size_t polynomialBytes = 384;
    static constexpr std::size_t encryptionKeyLength = rank * polynomialBytes + 32;  // 1184
    static constexpr std::size_t decryptionKeyLength = rank * polynomialBytes;       // 1152
    static constexpr std::size_t ciphertextLength = 32 * (uBits * rank + vBits);     // 1088
    static constexpr std::size_t messageLength = 32;

    static void generateKeys(std::span<const std::uint8_t, 32> seed,
                             std::span<std::uint8_t, encryptionKeyLength> encryptionKey,
                             std::span<std::uint8_t, decryptionKeyLength> decryptionKey);
    static void encrypt(std::span<const std::uint8_t, encryptionKeyLength> encryptionKey,
                        std::span<const std::uint8_t, messageLength> message,
                        std::span<const std::uint8_t, 32> randomness,
                        std::span<std::uint8_t, ciphertextLength> ciphertext);
    static void decrypt(std::span<const std::uint8_t, decryptionKeyLength> decryptionKey,
                        std::span<const std::uint8_t, ciphertextLength> ciphertext,
                        std::span<std::uint8_t, messageLength> message);
};

}  // namespace VarekSecurity::lattice
