#include "VarekSecurity/derivation/KeyDerivation.h"

#include "platform/crypto/HkdfSha256.h"
#include "platform/crypto/HmacSha256.h"
#include "VarekSecurity/derivation/LabeledInfo.h"

namespace VarekSecurity {

const char* KeyDerivation::Failure::what() const noexcept {
    return "A key of that length cannot be derived.";
}

SymmetricKey KeyDerivation::deriveKey(const SymmetricKey& key, std::string_view info,
                                      std::span<const std::uint8_t> salt,
                                      std::int64_t outputByteCount) {
    if (outputByteCount < 1 || outputByteCount > maxOutputByteCount) {
        throw Failure::invalidOutputByteCount(outputByteCount);
    }
    return SymmetricKey(OmbryCrypto::HkdfSha256::derive(key.bytes(), salt, textBytes(info),
                                                        static_cast<std::size_t>(outputByteCount)));
}

std::string KeyDerivation::fingerprint(std::span<const std::uint8_t> bytes, const SymmetricKey& key,
                                       std::string_view context) {
    const auto fingerprintKey =
        OmbryCrypto::HkdfSha256::derive(key.bytes(), {}, labeledInfo(fingerprintLabel, context),
                                        OmbryCrypto::HkdfSha256::digestLength);
    auto code = OmbryCrypto::HmacSha256::code(fingerprintKey, bytes);
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(fingerprintLength);
    for (const auto byte : code) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    OmbryCrypto::cleanse(code.data(), code.size());
    return text;
}

}  // namespace VarekSecurity
