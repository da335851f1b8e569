/*
 * Computes SHA-3 digests and SHAKE output through OpenSSL's EVP interface. The one-shot functions
 * and ShakeStream both start in absorb, which feeds the input parts into a fresh context. The
 * one-shot functions finalise that context directly, while the stream keeps it open and finalises
 * copies. Failed library calls pass through require and surface as CryptoFailure.
 */
#include "platform/crypto/Sha3.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/crypto/CryptoFailure.h"

namespace OmbryCrypto {

namespace {

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

void require(bool succeeded) {
    if (!succeeded) throw CryptoFailure(CryptoFailure::Case::providerError);
}

// The provider's digests, fetched once each.
const EVP_MD* digest(const char* name) {
    // The reference is not released, because the callers keep the pointer in a static. If this
    // throws, that static stays uninitialised and the next call tries the fetch again.
    EVP_MD* const found = EVP_MD_fetch(nullptr, name, nullptr);
    require(found != nullptr);
    return found;
}
const EVP_MD* sha3_256() {
    static const EVP_MD* const md = digest("SHA3-256");
    return md;
}
const EVP_MD* sha3_512() {
    static const EVP_MD* const md = digest("SHA3-512");
    return md;
}
const EVP_MD* shake(ShakeStream::Strength strength) {
    // Both strengths are fetched on the first call, whichever is asked for, so a provider lacking
    // one fails requests for either.
    static const EVP_MD* const md128 = digest("SHAKE128");
    static const EVP_MD* const md256 = digest("SHAKE256");
    return strength == ShakeStream::Strength::shake128 ? md128 : md256;
}

DigestContext absorb(const EVP_MD* md, ByteParts input) {
    DigestContext context(EVP_MD_CTX_new());
    require(context != nullptr && EVP_DigestInit_ex2(context.get(), md, nullptr) == 1);
    for (const auto part : input) {
        require(EVP_DigestUpdate(context.get(), part.data(), part.size()) == 1);
    }
    return context;
}

template <std::size_t length>
std::array<std::uint8_t, length> fixedDigest(const EVP_MD* md, ByteParts input) {
    const auto context = absorb(md, input);
    std::array<std::uint8_t, length> output{};
    unsigned int written = 0;
    // A digest whose size differs from the array's counts as a failure, so a partly filled array
    // is not returned.
    require(EVP_DigestFinal_ex(context.get(), output.data(), &written) == 1 && written == length);
    return output;
}

}  // namespace

std::array<std::uint8_t, 32> Sha3::sha256(ByteParts input) {
    return fixedDigest<32>(sha3_256(), input);
}

std::array<std::uint8_t, 64> Sha3::sha512(ByteParts input) {
    return fixedDigest<64>(sha3_512(), input);
}

void Sha3::shake256(ByteParts input, std::span<std::uint8_t> output) {
    const auto context = absorb(shake(ShakeStream::Strength::shake256), input);
    require(EVP_DigestFinalXOF(context.get(), output.data(), output.size()) == 1);
}

// The provider of this system finalises an extendable output once; a later piece of the stream
// comes from a copy of the absorbed state finalised to a longer length (the output of SHAKE is a
// prefix of every longer output). Pieces are produced a block at a time, so the copy is rare.
struct ShakeStream::Absorbed {
    DigestContext context;
    Strength strength;
};

ShakeStream::ShakeStream(Strength strength, ByteParts input)
    : absorbed_(std::make_unique<Absorbed>(Absorbed{absorb(shake(strength), input), strength})) {}

// Defined here because destroying the unique_ptr needs the complete Absorbed, which the header
// just declares.
ShakeStream::~ShakeStream() = default;

void ShakeStream::squeeze(std::span<std::uint8_t> output) {
    while (pending_.size() < output.size()) {
        const auto block = blockLength(absorbed_->strength);
        const auto missing = output.size() - pending_.size();
        // Rounds the shortfall up to whole blocks: with SHAKE128, 1 missing byte grows the stream
        // by 168 and 169 missing bytes by 336. Since grow covers all that is missing, the loop
        // body runs at most once per call.
        const auto grow = (missing + block - 1) / block * block;
        // Holds the stream from its very start, since a finalised copy begins at byte 0; just the
        // tail after produced_ is new.
        SecretBytes stream(produced_ + grow);
        DigestContext copy(EVP_MD_CTX_new());
        require(copy != nullptr && EVP_MD_CTX_copy_ex(copy.get(), absorbed_->context.get()) == 1);
        require(EVP_DigestFinalXOF(copy.get(), stream.data(), stream.size()) == 1);
        pending_.insert(pending_.end(), stream.begin() + static_cast<std::ptrdiff_t>(produced_),
                        stream.end());
        produced_ += grow;
    }
    std::copy_n(pending_.begin(), output.size(), output.begin());
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(output.size()));
}

}  // namespace OmbryCrypto
