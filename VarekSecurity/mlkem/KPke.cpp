/*
 * Implements the public-key encryption inside ML-KEM: key generation, encryption and decryption
 * over vectors of polynomials. The encryption key holds the vector t followed by the matrix seed
 * ρ, from which encryption rebuilds the same matrix; the decryption key holds the secret vector.
 * Both vectors are stored in NTT form and used without another transform. The caller supplies the
 * seed and the randomness, so equal inputs give equal outputs.
 */
#include "VarekSecurity/mlkem/KPke.h"

#include "platform/crypto/SecretBytes.h"
#include "platform/crypto/Sha3.h"
#include "VarekSecurity/mlkem/PolynomialCoding.h"
#include "VarekSecurity/mlkem/PolynomialSampling.h"

namespace VarekSecurity::lattice {

namespace {

constexpr std::size_t rank = KPke::rank;
using Vector = std::array<Polynomial, rank>;
using Matrix = std::array<Vector, rank>;

// Secret polynomials are wiped when they go out of scope.
template <typename Value>
struct Wiped {
    // The wipe covers the object's own bytes, so Value must hold its contents inline, as arrays
    // do. With a std::vector only the pointers would be cleared.
    Value value{};
    ~Wiped() { OmbryCrypto::cleanse(&value, sizeof value); }
};

// Â with Â[i][j] = SampleNTT(ρ ‖ j ‖ i).
Matrix expandMatrix(std::span<const std::uint8_t, 32> rho) {
    Matrix matrix;
    for (std::size_t i = 0; i < rank; ++i) {
        for (std::size_t j = 0; j < rank; ++j) {
            // The column index goes in first. Swapping the two would build the transpose and break
            // agreement with other implementations. The matrix needs no wiping, because ρ is
            // public.
            matrix[i][j] =
                sampleNtt(rho, static_cast<std::uint8_t>(j), static_cast<std::uint8_t>(i));
        }
    }
    return matrix;
}

using Terms = std::array<const Polynomial*, rank>;
static_assert(rank <= maxProductTerms);

// The result points into the vector, which must outlive it and stay in place.
Terms terms(const Vector& vector) {
    Terms result{};
    for (std::size_t i = 0; i < rank; ++i) result[i] = &vector[i];
    return result;
}

// Column i of the matrix: the row of its transpose.
Terms column(const Matrix& matrix, std::size_t i) {
    Terms result{};
    for (std::size_t j = 0; j < rank; ++j) result[j] = &matrix[j][i];
    return result;
}

void sampleVector(Vector& vector, std::span<const std::uint8_t, 32> seed, std::uint8_t& nonce) {
    // The nonce is advanced in the caller, so consecutive vectors never share one. With a rank of
    // 3, the first vector would use 0 to 2 and the second 3 to 5.
    for (auto& polynomial : vector) polynomial = sampleNoise(seed, nonce++);
}

void encodeVector(const Vector& vector, unsigned bits, std::span<std::uint8_t> output) {
    const auto length = encodedLength(bits);
    for (std::size_t i = 0; i < rank; ++i)
        byteEncode(vector[i], bits, output.subspan(i * length, length));
}

void decodeVector(Vector& vector, std::span<const std::uint8_t> input, unsigned bits) {
    const auto length = encodedLength(bits);
    for (std::size_t i = 0; i < rank; ++i)
        vector[i] = byteDecode(input.subspan(i * length, length), bits);
}

}  // namespace

void KPke::generateKeys(std::span<const std::uint8_t, 32> seed,
                        std::span<std::uint8_t, encryptionKeyLength> encryptionKey,
                        std::span<std::uint8_t, decryptionKeyLength> decryptionKey) {
    // The rank is hashed along with the seed, so that the same seed gives unrelated keys at
    // different ranks.
    const std::array<std::uint8_t, 1> rankByte{static_cast<std::uint8_t>(rank)};
    Wiped<std::array<std::uint8_t, 64>> expanded;
    expanded.value = OmbryCrypto::Sha3::sha512({seed, rankByte});
    // The first half of the hash becomes public as part of the encryption key. The second half
    // produces the secret and the error and must not leave this function.
    const std::span<const std::uint8_t, 32> rho(expanded.value.data(), 32);
    const std::span<const std::uint8_t, 32> sigma(expanded.value.data() + 32, 32);

    const auto matrix = expandMatrix(rho);
    Wiped<Vector> secret;
    Wiped<Vector> error;
    std::uint8_t nonce = 0;
    sampleVector(secret.value, sigma, nonce);
    sampleVector(error.value, sigma, nonce);
    for (auto& polynomial : secret.value) ntt(polynomial);
    for (auto& polynomial : error.value) ntt(polynomial);

    const auto secretTerms = terms(secret.value);
    Vector t;
    for (std::size_t i = 0; i < rank; ++i) {
        // The matrix is sampled directly in NTT form, so secret and error are transformed first,
        // and t is left in that form.
        t[i] = multiplySum(terms(matrix[i]), secretTerms);
        add(t[i], error.value[i]);
    }
    // The encoded t is as long as the decryption key, since both are rank polynomials at 12 bits
    // per coefficient. At 256 coefficients that is 384 bytes each.
    encodeVector(t, 12, encryptionKey.first(decryptionKeyLength));
    std::copy(rho.begin(), rho.end(), encryptionKey.begin() + decryptionKeyLength);
    encodeVector(secret.value, 12, decryptionKey);
}

void KPke::encrypt(std::span<const std::uint8_t, encryptionKeyLength> encryptionKey,
                   std::span<const std::uint8_t, messageLength> message,
                   std::span<const std::uint8_t, 32> randomness,
                   std::span<std::uint8_t, ciphertextLength> ciphertext) {
    Vector t;
    decodeVector(t, encryptionKey.first(decryptionKeyLength), 12);
    const auto matrix = expandMatrix(encryptionKey.subspan<decryptionKeyLength, 32>());

    Wiped<Vector> y;
    Wiped<Vector> error1;
    std::uint8_t nonce = 0;
    sampleVector(y.value, randomness, nonce);
    sampleVector(error1.value, randomness, nonce);
    Wiped<Polynomial> error2;
    // The nonce has moved past both vectors and now equals twice the rank. Drawing in another
    // order would change the ciphertext for the same randomness.
    error2.value = sampleNoise(randomness, nonce);
    for (auto& polynomial : y.value) ntt(polynomial);

    const auto yTerms = terms(y.value);
    Wiped<Vector> u;
    for (std::size_t i = 0; i < rank; ++i) {
        // Uses the transposed matrix, which lets the products cancel in decryption. The errors
        // were never transformed, so the inverse NTT must come before they are added; lossy
        // compression comes last.
        u.value[i] = multiplySum(column(matrix, i), yTerms);
        inverseNtt(u.value[i]);
        add(u.value[i], error1.value[i]);
        compress(u.value[i], uBits);
    }
    Wiped<Polynomial> v;
    v.value = multiplySum(terms(t), yTerms);
    inverseNtt(v.value);
    add(v.value, error2.value);
    Wiped<Polynomial> mu;
    // Each message bit becomes one coefficient: 0 stays 0 and 1 becomes 1665, about half of the
    // modulus 3329. That distance lets the bit survive the added noise.
    mu.value = byteDecode(message, 1);
    decompress(mu.value, 1);
    add(v.value, mu.value);
    compress(v.value, vBits);

    encodeVector(u.value, uBits, ciphertext.first(rank * encodedLength(uBits)));
    byteEncode(v.value, vBits, ciphertext.subspan(rank * encodedLength(uBits)));
}

void KPke::decrypt(std::span<const std::uint8_t, decryptionKeyLength> decryptionKey,
                   std::span<const std::uint8_t, ciphertextLength> ciphertext,
                   std::span<std::uint8_t, messageLength> message) {
    Vector u;
    decodeVector(u, ciphertext.first(rank * encodedLength(uBits)), uBits);
    Polynomial v = byteDecode(ciphertext.subspan(rank * encodedLength(uBits)), vBits);
    decompress(v, vBits);
    Wiped<Vector> secret;
    decodeVector(secret.value, decryptionKey, 12);

    for (auto& polynomial : u) {
        decompress(polynomial, uBits);
        ntt(polynomial);
    }
    Wiped<Polynomial> w;
    w.value = multiplySum(terms(secret.value), terms(u));
    inverseNtt(w.value);
    // Removing the secret product leaves the message coefficients plus small noise.
    subtract(v, w.value);
    // Rounds each coefficient to a bit: 833 to 2496 give 1 and the others 0. So 1600 reads as 1,
    // and 3300, close to the modulus, as 0.
    compress(v, 1);
    byteEncode(v, 1, message);
    // By now v holds the decrypted message, although it began as public ciphertext, so it is wiped
    // by hand.
    OmbryCrypto::cleanse(&v, sizeof v);
}

}  // namespace VarekSecurity::lattice
