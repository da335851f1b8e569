/*
 * Converts SHA-256 digests to and from hexadecimal text and computes them over a descriptor's
 * bytes with OpenSSL. Both ways of making a digest return nothing on failure, so a partly filled
 * one never reaches the caller. Text is written and read with the high half of a byte first, which
 * lets hex() and fromHex() undo each other.
 */
#include "platform/codesign/CodeDigest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace OmbryCodeSign {

namespace {

std::optional<std::uint8_t> hexValue(char digit) {
    if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<CodeDigest> CodeDigest::fromHex(std::string_view text) {
    // The exact length keeps the indexes below in range: the last pair is 62 and 63.
    if (text.size() != 2 * length) return std::nullopt;
    CodeDigest digest;
    for (std::size_t index = 0; index < length; ++index) {
        const auto high = hexValue(text[2 * index]);
        const auto low = hexValue(text[2 * index + 1]);
        if (!high || !low) return std::nullopt;
        // For "ba" the halves are 11 and 10, giving 11 << 4 | 10 = 186.
        digest.bytes[index] = static_cast<std::uint8_t>(*high << 4 | *low);
    }
    return digest;
}

std::optional<CodeDigest> CodeDigest::ofDescriptor(int descriptor) {
    std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    // Takes 64 KiB of the calling thread's stack.
    std::array<std::uint8_t, 65'536> buffer;
    for (;;) {
        // Moves the descriptor's offset to the end, so a second call on the same file needs a
        // rewind first.
        const auto count = ::read(descriptor, buffer.data(), buffer.size());
        // A signal arrived before any byte was read; nothing is lost by reading again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1) {
            return std::nullopt;
        }
    }
    CodeDigest digest;
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.bytes.data(), &written) != 1 ||
        written != length) {
        return std::nullopt;
    }
    return digest;
}

std::string CodeDigest::hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (const auto byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

}  // namespace OmbryCodeSign
