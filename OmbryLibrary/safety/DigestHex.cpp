/*
 * Formats each byte with zero padding, so 0x0A gives "0a" and a digest gives 32 strings.
 */
#include "OmbryLibrary/safety/DigestHex.h"

#include <fmt/format.h>

namespace OmbryLibrary {

std::vector<std::string> digestHexBytes(const OmbryCrypto::Sha256::Digest& digest) {
    std::vector<std::string> bytes;
    bytes.reserve(digest.size());
    for (const auto byte : digest) bytes.push_back(fmt::format("{:02x}", byte));
    return bytes;
}

}  // namespace OmbryLibrary
