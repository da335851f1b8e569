#include "platform/crypto/ThreadState.h"

#include <openssl/crypto.h>

namespace OmbryCrypto {
namespace {

// The library's own clean-up at exit frees its random generators and tables while background
// queues (a history write, a keyring read) may still be sealing: those threads outlive main, so
// the library is left standing until the process is gone. Runs before main, before any use.
const bool libraryKeptUntilExit = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

}  // namespace

void releaseThreadState() noexcept {
    (void)libraryKeptUntilExit;
    OPENSSL_thread_stop();
}

}  // namespace OmbryCrypto
