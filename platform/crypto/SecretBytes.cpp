/*
 * Wipes memory through OPENSSL_cleanse; a null pointer or zero length is a no-op.
 */
#include "platform/crypto/SecretBytes.h"

#include <openssl/crypto.h>

namespace OmbryCrypto {

void cleanse(void* memory, std::size_t length) noexcept {
    if (memory != nullptr && length > 0) OPENSSL_cleanse(memory, length);
}

}  // namespace OmbryCrypto
