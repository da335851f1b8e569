/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL's EVP interface. Both directions take the
 * same path: start checks the key and feeds the associated data, transform streams the text, and
 * the final call completes or checks the tag. That order is fixed, since GCM takes associated data
 * before any text. Each call makes its own context, so calls share only the fetched cipher.
 */
#include "platform/crypto/AesGcm256.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/crypto/CryptoFailure.h"
#include "platform/crypto/SecretBytes.h"

namespace OmbryCrypto {

namespace {

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// The provider's cipher, fetched once.
const EVP_CIPHER* cipher() {
    // The static keeps a failed fetch too: after one null result each later call throws.
    static EVP_CIPHER* const aes = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    if (aes == nullptr) throw CryptoFailure(CryptoFailure::Case::providerError);
    return aes;
}

void require(bool succeeded) {
    if (!succeeded) throw CryptoFailure(CryptoFailure::Case::providerError);
}

// One update call takes an int length; longer inputs go in slices.
constexpr std::size_t maxUpdateLength = INT_MAX / 2;

// Gives a context ready for text. Parts are fed without separators, so parts of 2 and 1 bytes
// yield the same tag as parts of 1 and 2 bytes with the same joined content.
CipherContext start(bool encrypting, std::span<const std::uint8_t> key,
                    std::span<const std::uint8_t, AesGcm256::nonceLength> nonce,
                    AesGcm256::AssociatedData associatedData) {
    // The init call reads 32 bytes from a bare pointer, so the size has to be checked first.
    if (key.size() != AesGcm256::keyLength) throw CryptoFailure(CryptoFailure::Case::invalidLength);
    CipherContext context(EVP_CIPHER_CTX_new());
    require(context != nullptr);
    require(EVP_CipherInit_ex2(context.get(), cipher(), key.data(), nonce.data(),
                               encrypting ? 1 : 0, nullptr) == 1);
    for (const auto part : associatedData) {
        for (std::size_t offset = 0; offset < part.size(); offset += maxUpdateLength) {
            const auto length = std::min(maxUpdateLength, part.size() - offset);
            int written = 0;
            // The null output is what marks these bytes as associated data.
            require(EVP_CipherUpdate(context.get(), nullptr, &written, part.data() + offset,
                                     static_cast<int>(length)) == 1);
        }
    }
    return context;
}

void transform(EVP_CIPHER_CTX* context, std::span<const std::uint8_t> input,
               std::span<std::uint8_t> output) {
    if (output.size() != input.size()) throw CryptoFailure(CryptoFailure::Case::invalidLength);
    // An input of 2,000,000,000 bytes goes in as 1,073,741,823 and then 926,258,177. GCM works as
    // a stream, so a slice need not end on a block boundary and gives back as many bytes as it
    // took.
    for (std::size_t offset = 0; offset < input.size(); offset += maxUpdateLength) {
        const auto length = std::min(maxUpdateLength, input.size() - offset);
        int written = 0;
        require(EVP_CipherUpdate(context, output.data() + offset, &written, input.data() + offset,
                                 static_cast<int>(length)) == 1 &&
                static_cast<std::size_t>(written) == length);
    }
}

}  // namespace

void AesGcm256::drawNonce(std::span<std::uint8_t, nonceLength> nonce) {
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        throw CryptoFailure(CryptoFailure::Case::randomFailure);
    }
}

// The caller must not repeat a nonce under one key, which would break GCM; seal does not check for
// it.
void AesGcm256::seal(std::span<const std::uint8_t> key,
                     std::span<const std::uint8_t, nonceLength> nonce,
                     AssociatedData associatedData, std::span<const std::uint8_t> plaintext,
                     std::span<std::uint8_t> ciphertext, std::span<std::uint8_t, tagLength> tag) {
    const auto context = start(true, key, nonce, associatedData);
    transform(context.get(), plaintext, ciphertext);
    int written = 0;
    require(EVP_CipherFinal_ex(context.get(), nullptr, &written) == 1);
    require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tagLength),
                                tag.data()) == 1);
}

bool AesGcm256::open(std::span<const std::uint8_t> key,
                     std::span<const std::uint8_t, nonceLength> nonce,
                     AssociatedData associatedData, std::span<const std::uint8_t> ciphertext,
                     std::span<const std::uint8_t, tagLength> tag,
                     std::span<std::uint8_t> plaintext) {
    const auto context = start(false, key, nonce, associatedData);
    try {
        transform(context.get(), ciphertext, plaintext);
        require(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG,
                                    static_cast<int>(tagLength),
                                    const_cast<std::uint8_t*>(tag.data())) == 1);
    } catch (...) {
        // Text is written out before the tag is checked, so a failure halfway must not leave
        // unverified bytes behind.
        cleanse(plaintext.data(), plaintext.size());
        throw;
    }
    int written = 0;
    // When decrypting, the final call compares the tag, which must be set by then. A mismatch
    // gives false instead of an exception.
    if (EVP_CipherFinal_ex(context.get(), nullptr, &written) != 1) {
        cleanse(plaintext.data(), plaintext.size());
        return false;
    }
    return true;
}

}  // namespace OmbryCrypto
