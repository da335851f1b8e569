// Scene identities.
#include "VarekSecurity/applock/AppLockScene.h"

#include <algorithm>

#include "VarekSecurity/random/SecureRandom.h"

namespace VarekSecurity {

AppLockSceneID AppLockSceneID::random() {
    AppLockSceneID id;
    const auto bytes = SecureRandom::bytes(static_cast<std::int64_t>(id.bytes.size()));
    std::copy(bytes.begin(), bytes.end(), id.bytes.begin());
    // A version 4, variant 1 UUID.
    id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0f) | 0x40);
    id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3f) | 0x80);
    return id;
}

}  // namespace VarekSecurity
