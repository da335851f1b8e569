#include "platform/crypto/ThreadState.h"

#include <openssl/crypto.h>

namespace OmbryCrypto {

void releaseThreadState() noexcept { OPENSSL_thread_stop(); }

}  // namespace OmbryCrypto
