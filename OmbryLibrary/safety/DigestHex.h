#pragma once

#include <string>
#include <vector>

#include "platform/crypto/Sha256.h"

namespace OmbryLibrary {

// Each byte of a SHA-256 digest as two lowercase hexadecimal digits, in order.
std::vector<std::string> digestHexBytes(const OmbryCrypto::Sha256::Digest& digest);

}  // namespace OmbryLibrary
