#pragma once

#include "platform/crypto/EvpHashing.h"

namespace OmbryCrypto {

// The legacy SHA-1, only for identifiers defined by it (git object ids), never for security.
using Sha1Hasher = EvpHasher<EvpAlgorithm::sha1, 20>;

}  // namespace OmbryCrypto
