/*
 * Fills a buffer from getrandom, which may deliver fewer bytes than asked, so the loop requests
 * the rest from where it stopped.
 */
#include "platform/crypto/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace OmbryCrypto {

std::int32_t SystemRandom::fill(std::span<std::uint8_t> buffer) noexcept {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const auto count = ::getrandom(buffer.data() + filled, buffer.size() - filled, 0);
        if (count < 0) {
            // A signal interrupted the call before it delivered bytes, so the same request is
            // repeated.
            if (errno == EINTR) continue;
            return errno;
        }
        filled += static_cast<std::size_t>(count);
    }
    return 0;
}

}  // namespace OmbryCrypto
