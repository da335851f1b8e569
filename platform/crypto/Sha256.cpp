/*
 * Feeds the parts in order to one Hasher, so their boundaries don't affect the digest.
 */
#include "platform/crypto/Sha256.h"

namespace OmbryCrypto {

Sha256::Digest Sha256::digest(ByteParts input) {
    Hasher hasher;
    for (const auto& part : input) hasher.update(part);
    return hasher.finish();
}

}  // namespace OmbryCrypto
